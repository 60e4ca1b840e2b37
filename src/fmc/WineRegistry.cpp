#include "WineRegistry.h"

#include "Platform.h"
#include "Text.h"

#include <algorithm>
#include <cstring>

namespace pilvane {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRegistryHeader = "WINE REGISTRY Version 2";
// Longer lines are passed over; no value this program reads comes near.
constexpr size_t kMaxLineBytes = 1024 * 1024;

std::vector<std::string> splitKeyPath(std::string_view path)
{
    const std::vector<std::string_view> parts = Split(path, "\\", EmptyPieces::Drop);
    return {parts.begin(), parts.end()};
}

bool sameKeyPath(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return NamesEqualNoCase(x, y); });
}

// Lines of at most kMaxLineBytes (a longer one comes back cut, with tooLong
// set), never more than kMaxRegistryFileBytes in all, so a file that grows
// while it is read still ends.
class LineReader {
public:
    // Judged by the handle opened: a FIFO or a device put in the file's
    // place is refused, never waited on.
    bool open(const fs::path& path, std::string& error) { return file_.open(path, error); }

    // False at the end.
    bool next(std::string& line, bool& tooLong)
    {
        line.clear();
        tooLong = false;
        bool any = false;
        for (int c; (c = bump()) != -1;) {
            if (++total_ > kMaxRegistryFileBytes) {
                overBudget_ = true;
                return false;
            }
            any = true;
            if (c == '\n')
                break;
            if (line.size() < kMaxLineBytes)
                line += static_cast<char>(c);
            else
                tooLong = true;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return any;
    }
    bool overBudget() const { return overBudget_; }

private:
    // The next byte, or -1 at the end (or when the system refuses a read).
    int bump()
    {
        if (pos_ == end_) {
            const int64_t got = file_.readAt(offset_, buffer_, sizeof buffer_);
            if (got <= 0)
                return -1;
            offset_ += static_cast<uint64_t>(got);
            pos_ = 0;
            end_ = static_cast<size_t>(got);
        }
        return static_cast<unsigned char>(buffer_[pos_++]);
    }

    RandomAccessFile file_;
    char buffer_[64 << 10];
    size_t pos_ = 0, end_ = 0;
    uint64_t offset_ = 0;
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

// A text as Wine writes it from text[i] up to the unescaped delimiter: UTF-8,
// with escapes for what is not printable ASCII (\x and up to four hex
// digits, or up to three octal digits, each a UTF-16 unit). i ends behind
// the delimiter. Nothing when the delimiter never comes.
std::optional<std::u32string> parseEscaped(std::string_view text, size_t& i, char delimiter)
{
    std::u16string units;
    while (i < text.size() && text[i] != delimiter) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char e = text[++i];
            const char* simple = std::strchr("abefnrtv", e);
            if (e != '\0' && simple) {
                static constexpr char16_t kValues[] = {7, 8, 27, 12, 10, 13, 9, 11};
                units += kValues[simple - "abefnrtv"];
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
                units += digits ? v : u'x';
                continue;
            }
            if (e >= '0' && e <= '7') {
                char16_t v = 0;
                for (int digits = 0; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits)
                    v = static_cast<char16_t>(v * 8 + (text[i++] - '0'));
                units += v;
                continue;
            }
            // Any other escaped character stands for itself.
        }
        const Utf8Char c = DecodeUtf8(text.substr(i));
        if (!c.length) {
            ++i; // Wine drops a byte that is not UTF-8 too
            continue;
        }
        i += c.length;
        AppendUtf16(units, c.cp);
    }
    if (i >= text.size())
        return std::nullopt;
    ++i;
    // Pairs of surrogate escapes make one character; a lone one has no
    // character and reads as '?', as Windows converts it.
    return Utf16ToUtf32(units, U'?');
}

} // namespace

std::optional<std::filesystem::path> ResolveWinePath(const std::filesystem::path& prefix, std::string_view windowsPath)
{
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (windowsPath.size() < 3 || windowsPath[1] != ':' || !separator(windowsPath[2]))
        return std::nullopt;
    const char drive = AsciiLower(windowsPath[0]);
    if (drive < 'a' || drive > 'z')
        return std::nullopt;

    // Windows drops trailing dots and blanks from a name and folds "." and "..".
    std::vector<std::string> names;
    for (const std::string_view piece : Split(windowsPath.substr(3), "\\/")) {
        std::string name(piece);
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
    std::string openError;
    if (!reader.open(file, openError))
        return fail("cannot open " + where + ": " + openError);
    std::string line;
    bool tooLong = false;
    if (!reader.next(line, tooLong) || tooLong || line != kRegistryHeader)
        return fail(where + " is not a Wine registry file");

    std::vector<std::vector<std::string>> wanted;
    for (const std::string& key : keys)
        wanted.push_back(splitKeyPath(key));
    // Per wanted key: nothing while no value line was seen; then the text,
    // or an empty optional when the value is no text (Wine keeps a damaged
    // value as one without data, and so does this reader).
    std::vector<std::optional<std::optional<std::u32string>>> found(keys.size());
    int current = -1; // index of the wanted key the lines belong to, or -1

    while (reader.next(line, tooLong)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos)
            continue;
        if (line[i] == '[') {
            current = -1;
            ++i;
            const std::optional<std::u32string> key = tooLong ? std::nullopt : parseEscaped(line, i, ']');
            if (!key)
                continue; // a damaged key: its values belong to no key
            const std::vector<std::string> path = splitKeyPath(ToUtf8(*key));
            for (size_t k = 0; k < wanted.size(); ++k)
                if (sameKeyPath(path, wanted[k]))
                    current = static_cast<int>(k);
            continue;
        }
        // A value line of a wanted key: "name"=data.
        if (current < 0 || line[i] != '"')
            continue;
        ++i;
        const std::optional<std::u32string> name = parseEscaped(line, i, '"');
        if (!name || !NamesEqualNoCase(ToUtf8(*name), valueName))
            continue;
        std::optional<std::u32string> text;
        const size_t equals = line.find_first_not_of(" \t", i);
        if (!tooLong && equals != std::string::npos && line[equals] == '=') {
            // A text is written "...", or str:"..." and str(2):"..." (one to expand).
            std::string_view data = std::string_view(line).substr(equals + 1);
            data.remove_prefix(std::min(data.size(), data.find_first_not_of(" \t")));
            for (const std::string_view form : {"\"", "str:\"", "str(2):\""}) {
                if (data.starts_with(form)) {
                    size_t at = form.size();
                    text = parseEscaped(data, at, '"');
                    break;
                }
            }
        }
        found[static_cast<size_t>(current)] = std::move(text);
    }
    if (reader.overBudget())
        return fail(where + " is too large to be a registry file");

    for (const auto& value : found) {
        if (!value)
            continue;
        if (!*value)
            return fail("the value \"" + std::string(valueName) + "\" in " + where + " is not a text");
        return **value;
    }
    std::string names;
    for (const std::string& key : keys)
        names += (names.empty() ? "" : " or ") + key;
    return fail("no value \"" + std::string(valueName) + "\" under " + names + " in " + where);
}

} // namespace pilvane
