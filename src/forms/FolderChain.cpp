/*
 * Turns an open path into the flat list of rows a folder browser shows. The root is settled first,
 * then the rest of the path is cut at the separators into one deeper row per folder, and the
 * subfolders follow one level below. It works on strings alone, without touching the disk, and
 * takes the separator and the case rule from the PathStyle.
 */
#include "FolderChain.h"

#include "Text.h"

namespace pilvane::forms {

namespace {

char folded(char c, PathStyle style)
{
    return style.caseSensitive ? c : AsciiLower(c);
}

bool samePrefix(const std::string& text, const std::string& prefix, PathStyle style)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (folded(text[i], style) != folded(prefix[i], style))
            return false;
    return true;
}

} // namespace

std::string RootOf(const std::string& path, PathStyle style)
{
    if (style.separator == '\\' && path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2) + "\\";
    return std::string(1, style.separator);
}

bool IsBelow(const std::string& path, const std::string& root, PathStyle style)
{
    if (path.size() == root.size() && samePrefix(path, root, style))
        return true;
    std::string prefix = root;
    // The separator makes the prefix end on a name boundary: without it "C:\FS98" would count as
    // below "C:\FS". A drive root already ends in one.
    if (prefix.empty() || prefix.back() != style.separator)
        prefix += style.separator;
    return samePrefix(path, prefix, style);
}

FolderChain ChainOfFolders(const std::string& path, const std::string& root, const std::vector<std::string>& subFolders,
                           PathStyle style)
{
    FolderChain chain;
    chain.root = root.empty() ? RootOf(path, style) : root;
    if (!IsBelow(path, chain.root, style))
        chain.root = RootOf(path, style);
    const char sep = style.separator;
    auto below = [sep](std::string folder, const std::string& name) {
        if (folder.empty() || folder.back() != sep)
            folder += sep;
        return folder + name;
    };

    chain.rows.push_back({0, chain.root, chain.root, true});
    std::string at = chain.root;
    int depth = 0;
    const std::string rest = path.size() > chain.root.size() ? path.substr(chain.root.size()) : std::string();
    for (size_t start = 0; start < rest.size();) {
        size_t end = rest.find(sep, start);
        if (end == std::string::npos)
            end = rest.size();
        // With root "C:\FS" the rest of "C:\FS\Maps" is "\Maps", whose empty first piece adds no
        // row. With the drive as root it is "FS\Maps", giving FS at depth 1 and Maps at depth 2.
        if (end > start) {
            const std::string part = rest.substr(start, end - start);
            at = below(at, part);
            chain.rows.push_back({++depth, part, at, true});
        }
        start = end + 1;
    }
    // Taken before the subfolders are added, while the last row is still the open folder's.
    chain.current = chain.rows.size() - 1;
    for (const std::string& name : subFolders)
        chain.rows.push_back({depth + 1, name, below(path, name), false});
    return chain;
}

} // namespace pilvane::forms
