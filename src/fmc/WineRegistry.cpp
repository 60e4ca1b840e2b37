#include "WineRegistry.h"

#include "Platform.h"
#include "Text.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace pilvane {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRegistryHeader = "WINE REGISTRY Version 2";
// Longer lines are passed over; no value this program reads comes near.
constexpr size_t kMaxLineBytes = 1024 * 1024;
// Hex data beyond this is cut off; the caller's limit is far lower.
constexpr size_t kMaxValueBytes = 128 * 1024;
constexpr size_t kChunk = 64 * 1024;

constexpr uint32_t kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4, kRegMultiSz = 7;

// ---- UTF-8 ----------------------------------------------------------------

constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code point at text[i], advancing i; kInvalid (one byte consumed) for
// a byte that does not start a well-formed sequence.
char32_t decodeUtf8(std::string_view text, size_t& i)
{
    const auto b = static_cast<unsigned char>(text[i]);
    size_t len = 0;
    char32_t cp = 0, min = 0;
    if (b < 0x80) {
        ++i;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        ++i;
        return kInvalid;
    }
    if (i + len > text.size()) {
        ++i;
        return kInvalid;
    }
    for (size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return kInvalid;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kInvalid;
    }
    i += len;
    return cp;
}

// Lower case as Windows folds file and key names, for the letters the
// simulator's world uses.
char32_t foldCase(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c == 0x178)
        return 0xFF;
    // Latin Extended-A pairs: upper case even below U+0138 and from U+014A,
    // odd in between and from U+0179.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c + 1 : c;
    return c;
}

std::u32string foldedName(std::string_view utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const size_t at = i;
        const char32_t cp = decodeUtf8(utf8, i);
        // A stray byte only equals the same stray byte.
        out += cp == kInvalid ? 0x110000 + static_cast<unsigned char>(utf8[at]) : foldCase(cp);
    }
    return out;
}

std::vector<std::string> splitKeyPath(std::string_view path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool sameKeyPath(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!NamesEqualNoCase(a[i], b[i]))
            return false;
    return true;
}

// ---- the registry file ----------------------------------------------------

// Lines of at most kMaxLineBytes, read through a fixed buffer; never more
// than the byte budget in all.
class LineReader {
public:
    bool open(const fs::path& path) { return file_.open(path, std::ios::in | std::ios::binary) != nullptr; }

    // False at the end. A longer line comes back cut, with tooLong set.
    bool next(std::string& line, bool& tooLong)
    {
        line.clear();
        tooLong = false;
        bool any = false;
        for (;;) {
            if (pos_ == end_ && !refill())
                break;
            any = true;
            const char* start = buffer_ + pos_;
            const void* nl = std::memchr(start, '\n', end_ - pos_);
            const size_t n = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : end_ - pos_;
            const size_t room = kMaxLineBytes - std::min(kMaxLineBytes, line.size());
            if (n > room)
                tooLong = true;
            line.append(start, std::min(n, room));
            pos_ += n;
            if (nl) {
                ++pos_;
                break;
            }
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return any;
    }
    bool overBudget() const { return overBudget_; }

private:
    bool refill()
    {
        if (total_ >= kMaxRegistryFileBytes) {
            overBudget_ = true;
            return false;
        }
        const std::streamsize got = file_.sgetn(buffer_, sizeof buffer_);
        if (got <= 0)
            return false;
        pos_ = 0;
        end_ = static_cast<size_t>(got);
        total_ += end_;
        return true;
    }

    std::filebuf file_;
    char buffer_[kChunk];
    size_t pos_ = 0, end_ = 0;
    std::uintmax_t total_ = 0;
    bool overBudget_ = false;
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// An escaped Wine string from text[i] up to the unescaped delimiter, as
// UTF-16 units; i ends behind the delimiter. False when it never comes.
bool parseEscaped(std::string_view text, size_t& i, char delimiter, std::u16string& out)
{
    out.clear();
    while (i < text.size() && text[i] != delimiter) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char e = text[++i];
            const char* simple = std::strchr("abefnrtv", e);
            if (e != '\0' && simple) {
                static constexpr char16_t kValues[] = {7, 8, 27, 12, 10, 13, 9, 11};
                out += kValues[simple - "abefnrtv"];
                ++i;
                continue;
            }
            if (e == 'x') {
                ++i;
                char16_t v = 0;
                int digits = 0;
                while (digits < 4 && i < text.size() && hexDigit(text[i]) >= 0) {
                    v = static_cast<char16_t>(v * 16 + hexDigit(text[i++]));
                    ++digits;
                }
                out += digits ? v : u'x';
                continue;
            }
            if (e >= '0' && e <= '7') {
                char16_t v = 0;
                for (int digits = 0; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits)
                    v = static_cast<char16_t>(v * 8 + (text[i++] - '0'));
                out += v;
                continue;
            }
            // Any other escaped character stands for itself.
        }
        const char32_t cp = decodeUtf8(text, i);
        if (cp == kInvalid)
            continue; // Wine drops it too
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    if (i >= text.size())
        return false;
    ++i;
    return true;
}

std::u32string fromUtf16(std::u16string_view units)
{
    std::u32string out;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out += 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        } else {
            out += (u >= 0xD800 && u <= 0xDFFF) ? U'?' : char32_t(u);
        }
    }
    return out;
}

std::u32string fromBytes(std::string_view bytes)
{
    std::u32string out;
    const std::string utf8 = Cp1252ToUtf8(bytes);
    for (size_t i = 0; i < utf8.size();)
        out += decodeUtf8(utf8, i);
    return out;
}

bool isStringType(uint32_t type)
{
    return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

// Comma-separated hex bytes from text[i]; false on a malformed byte.
bool parseHexBytes(std::string_view text, size_t& i, std::string& out)
{
    const auto space = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    while (i < text.size() && hexDigit(text[i]) >= 0) {
        unsigned value = 0;
        int digits = 0;
        while (i < text.size() && hexDigit(text[i]) >= 0) {
            value = value * 16 + static_cast<unsigned>(hexDigit(text[i++]));
            if (++digits > 2)
                return false;
        }
        if (out.size() < kMaxValueBytes)
            out += static_cast<char>(value);
        space();
        if (i < text.size() && text[i] == ',')
            ++i;
        space();
    }
    return true;
}

struct ValueLine {
    bool malformed = false;
    uint32_t type = 0;
    std::u16string text; // string forms
    std::string bytes;   // hex and dword forms
};

} // namespace

std::string ToUtf8(std::u32string_view text)
{
    std::string out;
    for (const char32_t c : text)
        AppendUtf8(out, c);
    return out;
}

bool NamesEqualNoCase(std::string_view a, std::string_view b)
{
    return a == b || foldedName(a) == foldedName(b);
}

std::optional<std::filesystem::path> FindNameNoCase(const std::filesystem::path& folder, std::string_view name)
{
    std::error_code ec;
    const fs::path exact = folder / PathFromUtf8(std::string(name));
    if (fs::exists(fs::symlink_status(exact, ec)))
        return exact;
    const std::u32string wanted = foldedName(name);
    std::optional<std::string> best;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string entry = PathToUtf8(it->path().filename());
        if ((!best || entry < *best) && foldedName(entry) == wanted)
            best = entry;
    }
    if (!best)
        return std::nullopt;
    return folder / PathFromUtf8(*best);
}

std::optional<std::filesystem::path> ResolveWinePath(const std::filesystem::path& prefix, std::string_view windowsPath)
{
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (windowsPath.size() < 3 || windowsPath[1] != ':' || !separator(windowsPath[2]))
        return std::nullopt;
    char drive = windowsPath[0];
    if (drive >= 'A' && drive <= 'Z')
        drive = static_cast<char>(drive - 'A' + 'a');
    if (drive < 'a' || drive > 'z')
        return std::nullopt;

    // Windows drops trailing dots and blanks from a name and folds "." and "..".
    std::vector<std::string> names;
    size_t start = 3;
    while (start <= windowsPath.size()) {
        size_t end = start;
        while (end < windowsPath.size() && !separator(windowsPath[end]))
            ++end;
        std::string name(windowsPath.substr(start, end - start));
        start = end + 1;
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
            continue;
        }
        while (!name.empty() && (name.back() == '.' || name.back() == ' '))
            name.pop_back();
        if (name.empty())
            continue;
        for (const char c : name)
            if (static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"|?*", c))
                return std::nullopt;
        names.push_back(std::move(name));
    }

    fs::path at = prefix / "dosdevices" / std::string{drive, ':'};
    std::error_code ec;
    if (!fs::is_directory(at, ec))
        return std::nullopt;
    for (const std::string& name : names) {
        const std::optional<fs::path> found = FindNameNoCase(at, name);
        if (!found)
            return std::nullopt;
        at = *found;
    }
    return at;
}

std::optional<std::u32string> ReadWineRegistryValue(const std::filesystem::path& file,
                                                    const std::vector<std::string>& keys,
                                                    std::string_view valueName, std::string* detail)
{
    const auto fail = [&](std::string why) -> std::optional<std::u32string> {
        if (detail)
            *detail = std::move(why);
        return std::nullopt;
    };
    const std::string where = PathToUtf8(file);
    std::error_code ec;
    // Not a FIFO or a device: those could block or never end.
    if (!fs::is_regular_file(file, ec))
        return fail(where + " is missing or not a regular file");
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxRegistryFileBytes)
        return fail(where + " is too large to be a registry file");

    LineReader reader;
    if (!reader.open(file))
        return fail("cannot open " + where);
    std::string line;
    bool tooLong = false;
    if (!reader.next(line, tooLong) || tooLong || line != kRegistryHeader)
        return fail(where + " is not a Wine registry file");

    std::vector<std::vector<std::string>> wanted;
    for (const std::string& key : keys)
        wanted.push_back(splitKeyPath(key));
    std::vector<std::optional<ValueLine>> found(keys.size());
    int current = -1; // index of the wanted key the lines belong to, or -1
    std::u16string scratch;

    while (reader.next(line, tooLong)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos)
            continue;
        const char lead = line[i];
        if (lead == '[') {
            current = -1;
            ++i;
            if (tooLong || !parseEscaped(line, i, ']', scratch))
                continue; // a damaged key: its values belong to no key
            const std::vector<std::string> path = splitKeyPath(ToUtf8(fromUtf16(scratch)));
            for (size_t k = 0; k < wanted.size(); ++k)
                if (sameKeyPath(path, wanted[k]))
                    current = static_cast<int>(k);
            continue;
        }
        if (current < 0 || (lead != '"' && lead != '@'))
            continue;

        // A value line of a wanted key: "name"=data or @=data.
        std::string name;
        if (lead == '@') {
            ++i;
        } else {
            ++i;
            if (!parseEscaped(line, i, '"', scratch))
                continue;
            name = ToUtf8(fromUtf16(scratch));
        }
        if (!NamesEqualNoCase(name, valueName))
            continue;
        ValueLine value;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::string_view rest = std::string_view(line).substr(i);
        size_t at = 0;
        if (tooLong || rest.empty() || rest[0] != '=') {
            value.malformed = true;
        } else {
            at = rest.find_first_not_of(" \t", 1);
            if (at == std::string_view::npos)
                at = rest.size();
            const std::string_view data = rest.substr(at);
            struct Tag {
                std::string_view text;
                uint32_t type;
                bool string;
            };
            static constexpr Tag kTags[] = {{"\"", kRegSz, true},         {"str:\"", kRegSz, true},
                                            {"str(2):\"", kRegExpandSz, true}, {"str(7):\"", kRegMultiSz, true},
                                            {"hex:", kRegBinary, false},  {"dword:", kRegDword, false}};
            const Tag* tag = nullptr;
            for (const Tag& t : kTags)
                if (data.starts_with(t.text))
                    tag = &t;
            size_t pos = 0;
            if (tag) {
                value.type = tag->type;
                pos = tag->text.size();
            } else if (data.starts_with("hex(")) {
                // hex(type): the type in hex digits.
                pos = 4;
                uint32_t type = 0;
                int digits = 0;
                while (pos < data.size() && hexDigit(data[pos]) >= 0 && digits < 8) {
                    type = type * 16 + static_cast<uint32_t>(hexDigit(data[pos++]));
                    ++digits;
                }
                if (digits == 0 || !data.substr(pos).starts_with("):"))
                    value.malformed = true;
                value.type = type;
                pos += 2;
            } else {
                value.malformed = true;
            }

            if (!value.malformed && tag && tag->string) {
                if (!parseEscaped(data, pos, '"', value.text))
                    value.malformed = true;
                else
                    value.text += u'\0';
            } else if (!value.malformed && tag && tag->type == kRegDword) {
                uint32_t v = 0;
                for (int digits = 0; pos < data.size() && hexDigit(data[pos]) >= 0 && digits < 8; ++digits)
                    v = v * 16 + static_cast<uint32_t>(hexDigit(data[pos++]));
                for (int b = 0; b < 4; ++b)
                    value.bytes += static_cast<char>((v >> (8 * b)) & 0xFF);
            } else if (!value.malformed) {
                // Hex bytes, continued on the next line after a backslash.
                std::string_view part = data;
                std::string next;
                for (;;) {
                    if (!parseHexBytes(part, pos, value.bytes)) {
                        value.malformed = true;
                        break;
                    }
                    while (pos < part.size() && (part[pos] == ' ' || part[pos] == '\t'))
                        ++pos;
                    if (pos == part.size())
                        break;
                    if (part[pos] != '\\' || !reader.next(next, tooLong)) {
                        value.malformed = true;
                        break;
                    }
                    line.swap(next);
                    part = line;
                    pos = 0;
                    while (pos < part.size() && (part[pos] == ' ' || part[pos] == '\t'))
                        ++pos;
                }
            }
        }
        // Wine keeps a malformed value as one without data.
        if (value.malformed) {
            value.text.clear();
            value.bytes.clear();
        }
        found[static_cast<size_t>(current)] = std::move(value);
    }
    if (reader.overBudget())
        return fail(where + " is too large to be a registry file");

    for (size_t k = 0; k < found.size(); ++k) {
        if (!found[k])
            continue;
        const ValueLine& v = *found[k];
        if (v.malformed)
            return std::u32string();
        if (!v.text.empty())
            return fromUtf16(v.text);
        if (isStringType(v.type)) {
            // Hex data of a string type holds UTF-16 units.
            std::u16string units;
            for (size_t b = 0; b + 1 < v.bytes.size(); b += 2)
                units += static_cast<char16_t>(static_cast<unsigned char>(v.bytes[b]) |
                                               (static_cast<unsigned char>(v.bytes[b + 1]) << 8));
            return fromUtf16(units);
        }
        return fromBytes(v.bytes);
    }
    std::string names;
    for (const std::string& key : keys)
        names += (names.empty() ? "" : " or ") + key;
    return fail("no value \"" + std::string(valueName) + "\" under " + names + " in " + where);
}

} // namespace pilvane
