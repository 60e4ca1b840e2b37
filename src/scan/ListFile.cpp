#include "ListFile.h"

#include "Text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <string_view>
#include <optional>

namespace pilvane {

namespace {

// List files hold paths in the system's 8-bit code page: Windows-1252 on
// Windows, UTF-8 (the bytes of the path) elsewhere. Inside, paths are UTF-8.
std::string fromListBytes(std::string line)
{
#ifdef _WIN32
    return Cp1252ToUtf8(line);
#else
    return line;
#endif
}

std::optional<std::string> toListBytes(const std::string& text)
{
#ifdef _WIN32
    return Utf8ToCp1252(text);
#else
    return text;
#endif
}

} // namespace

namespace {

// Splits list bytes into lines as they arrive, so a huge file costs no more
// than the lines kept.
class LineSplitter {
public:
    explicit LineSplitter(size_t maxLines) : maxLines_(maxLines) {}

    // False once the list is full and more text follows.
    bool feed(std::string_view bytes)
    {
        for (size_t i = 0; i < bytes.size();) {
            if (skipLf_) {
                skipLf_ = false;
                if (bytes[i] == '\n') {
                    ++i;
                    continue;
                }
            }
            if (lines_.size() >= maxLines_)
                return false;
            const size_t cr = bytes.find('\r', i);
            if (cr == std::string_view::npos) {
                line_.append(bytes.substr(i));
                open_ = true;
                break;
            }
            line_.append(bytes.substr(i, cr - i));
            lines_.push_back(std::move(line_));
            line_.clear();
            open_ = false;
            skipLf_ = true;
            i = cr + 1;
        }
        return true;
    }

    std::vector<std::string> finish()
    {
        if (open_)
            lines_.push_back(std::move(line_));
        open_ = false;
        return std::move(lines_);
    }

private:
    size_t maxLines_;
    std::vector<std::string> lines_;
    std::string line_;
    bool open_ = false;  // a line has begun and has no end yet
    bool skipLf_ = false;
};

} // namespace

std::vector<std::string> ParseListText(const std::string& bytes)
{
    LineSplitter splitter(std::numeric_limits<size_t>::max());
    splitter.feed(bytes);
    return splitter.finish();
}

ListFileResult ReadListFile(const std::filesystem::path& path)
{
    ListFileResult result;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        result.ok = false;
        result.error = "it is a folder, not a list file";
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.ok = false;
        result.error = std::strerror(errno);
        return result;
    }
    LineSplitter splitter(kMaxListEntries);
    bool full = false;
    try {
        std::string chunk(64 * 1024, '\0');
        while (!full && in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            full = !splitter.feed(std::string_view(chunk.data(), static_cast<size_t>(in.gcount())));
        }
    } catch (const std::ios_base::failure&) {
        in.setstate(std::ios::badbit);
    }
    result.entries = splitter.finish();
    for (std::string& entry : result.entries)
        entry = fromListBytes(std::move(entry));
    if (in.bad()) {
        result.ok = false;
        result.error = "the file could not be read to its end";
    } else if (full) {
        result.ok = false;
        result.error = "the list is full (32,767 entries)";
    }
    return result;
}

bool WriteListFile(const std::filesystem::path& path, const std::vector<std::string>& entries, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = std::strerror(errno);
        return false;
    }
    for (const std::string& entry : entries) {
        const std::optional<std::string> line = toListBytes(entry);
        if (!line) {
            error = "the path " + entry + " has characters a list file cannot hold";
            return false;
        }
        out << *line << "\r\n";
        if (!out) {
            error = "write error";
            return false;
        }
    }
    out.close();
    if (!out) {
        error = "write error";
        return false;
    }
    return true;
}

} // namespace pilvane
