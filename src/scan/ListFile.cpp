#include "ListFile.h"

#include "Text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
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

std::vector<std::string> ParseListText(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t cr = bytes.find('\r', start);
        if (cr == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, cr - start));
        start = cr + 1;
        if (start < bytes.size() && bytes[start] == '\n')
            ++start;
    }
    return lines;
}

ListFileResult ReadListFile(const std::filesystem::path& path)
{
    ListFileResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.ok = false;
        result.error = std::strerror(errno);
        return result;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        result.ok = false;
        result.error = "read error";
        return result;
    }
    result.entries = ParseListText(bytes);
    for (std::string& entry : result.entries)
        entry = fromListBytes(std::move(entry));
    if (result.entries.size() > kMaxListEntries) {
        result.entries.resize(kMaxListEntries);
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
