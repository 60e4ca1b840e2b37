#include "ConnectionString.h"

#include "Text.h"

#include <algorithm>

namespace pilvane {

namespace {

BlanksBeforeBrace otherReading(BlanksBeforeBrace blanks)
{
    return blanks == BlanksBeforeBrace::Plain ? BlanksBeforeBrace::Braced : BlanksBeforeBrace::Plain;
}

// One pass over the parts as one reading takes them: a password's value,
// as far as either reading takes it, becomes "***"; everything else stays.
std::string maskedOnce(std::string_view connection, BlanksBeforeBrace blanks)
{
    std::string out;
    out.reserve(connection.size());
    for (size_t at = 0; at < connection.size();) {
        const ConnectionPart part = ReadConnectionPart(connection, at, blanks);
        size_t end = part.end;
        if (part.attribute() && IsPasswordKey(part.key)) {
            end = std::max(end, ReadConnectionPart(connection, at, otherReading(blanks)).end);
            out.append(connection.substr(at, part.equals + 1 - at)).append("***");
        } else {
            out.append(connection.substr(at, end - at));
        }
        if (end < connection.size())
            out += ';';
        at = end + 1;
    }
    return out;
}

} // namespace

ConnectionPart ReadConnectionPart(std::string_view connection, size_t at, BlanksBeforeBrace blanks)
{
    const auto endAt = [&](size_t from) { return std::min(connection.find(';', from), connection.size()); };
    ConnectionPart part;
    const size_t equals = connection.find('=', at);
    part.end = endAt(at);
    if (equals >= part.end)
        return part;
    part.equals = equals;
    part.key = Trimmed(connection.substr(at, equals - at));
    size_t start = equals + 1;
    if (blanks == BlanksBeforeBrace::Braced)
        start = std::min(connection.find_first_not_of(' ', start), connection.size());
    if (start < connection.size() && connection[start] == '{') {
        part.braced = true;
        size_t i = start + 1;
        for (; i < connection.size(); ++i) {
            if (connection[i] == '}') {
                if (i + 1 == connection.size() || connection[i + 1] != '}')
                    break;
                ++i;
            }
            part.value += connection[i];
        }
        part.end = endAt(i);
    } else {
        part.value = connection.substr(equals + 1, part.end - equals - 1);
    }
    return part;
}

std::vector<ConnectionPart> ReadConnectionString(std::string_view connection, BlanksBeforeBrace blanks)
{
    std::vector<ConnectionPart> parts;
    for (size_t at = 0; at < connection.size(); at = parts.back().end + 1)
        parts.push_back(ReadConnectionPart(connection, at, blanks));
    return parts;
}

bool IsPasswordKey(std::string_view key)
{
    return EqualNoCaseAscii(key, "pwd") || EqualNoCaseAscii(key, "password");
}

std::optional<std::string> ConnectionAttribute(std::string_view connection, std::string_view name)
{
    for (ConnectionPart& part : ReadConnectionString(connection, BlanksBeforeBrace::Braced)) {
        if (part.attribute() && EqualNoCaseAscii(part.key, name))
            return part.braced ? std::move(part.value) : std::string(Trimmed(part.value));
    }
    return std::nullopt;
}

std::string MaskConnectionPasswords(std::string_view connection)
{
    // A pass by one reading may leave a password the other reading sees
    // (after "X= {a;}", one reader is inside a braced value where the other
    // reads attributes), and masking it may move the braces the first one
    // sees; the passes take turns until neither changes anything. A change
    // takes away a ';' or a brace, or makes one more value "***" where both
    // readings stand as before, so the turns end.
    std::string out(connection);
    for (bool changed = true; changed;) {
        changed = false;
        for (const BlanksBeforeBrace blanks : {BlanksBeforeBrace::Plain, BlanksBeforeBrace::Braced}) {
            std::string next = maskedOnce(out, blanks);
            if (next != out) {
                out = std::move(next);
                changed = true;
            }
        }
    }
    return out;
}

} // namespace pilvane
