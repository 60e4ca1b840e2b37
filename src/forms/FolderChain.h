// The browser's folder list: the drive's root, the folders from it down to
// the open one, then the open folder's subfolders, each row indented by its
// depth. The views draw the rows; which rows there are is decided here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pilvane::forms {

// How a system writes paths: its separator, and whether letter case tells
// two names apart.
struct PathStyle {
    char separator;
    bool caseSensitive;
};
inline constexpr PathStyle kWindowsPaths{'\\', false};
inline constexpr PathStyle kPosixPaths{'/', true};

// The root of path's drive: "C:\" (a lone "\" without a drive letter), or "/".
std::string RootOf(const std::string& path, PathStyle style);
// True when path is root or lies below it.
bool IsBelow(const std::string& path, const std::string& root, PathStyle style);

struct FolderRow {
    int depth = 0;
    std::string name;  // what the row shows
    std::string path;  // the folder the row opens
    bool open = false; // the root and the folders down to the open one

    bool operator==(const FolderRow&) const = default;
};

struct FolderChain {
    std::string root; // where the rows start
    std::vector<FolderRow> rows;
    size_t current = 0; // the open folder's row
};

// The rows for path, open below root (the drive shown; empty for path's own
// root, which also stands in for a root that path does not lie below), with
// path's subfolders. Paths as the view shows them: the style's separator, a
// trailing one only at a root.
FolderChain ChainOfFolders(const std::string& path, const std::string& root, const std::vector<std::string>& subFolders,
                           PathStyle style);

} // namespace pilvane::forms
