#include "ListFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pilvane {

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
        out << entry << "\r\n";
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
