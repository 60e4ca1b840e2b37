// Reads a folder entry by entry in the order the file system returns them,
// with what the browser and the folder search need to know of each entry.
// Names and paths are UTF-8.
#pragma once

#include "Platform.h"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace pilvane::forms {

struct FolderEntry {
    std::string name;
    bool hidden = false; // hidden or system entry
    bool folder = false; // a folder, also behind a symbolic link
    bool file = false;   // a regular file, also behind a symbolic link
    bool link = false;   // the entry itself is a symbolic link
};

class FolderReader {
public:
    // False, with the reason in error, when the folder cannot be listed.
    bool open(const std::string& folder, std::string& error);
    // The next entry; false at the end or, with error set, when reading fails.
    bool next(FolderEntry& entry, std::string& error);

private:
    std::filesystem::directory_iterator it_;
    std::string pendingError_;
};

// "*" followed by a literal, matched without regard to letter case; other
// patterns use the usual wildcards "*" and "?".
class NamePattern {
public:
    explicit NamePattern(std::string pattern);
    bool matches(std::string_view name) const;

private:
    std::string pattern_;
    bool suffixOnly_ = false;
};


// The folder's visible subfolders, or its visible files that match pattern,
// in name order; false, with the reason, when the folder cannot be read.
bool ListSubFolders(const std::string& folder, std::vector<std::string>& names, std::string& error);
bool ListFiles(const std::string& folder, const NamePattern& pattern, std::vector<std::string>& names,
               std::string& error);

// The mount points of the kernel's pseudo file systems (processes, devices,
// kernel objects, run-time state), which a folder search treats as system
// folders and does not enter. Told apart by the mount's file-system type,
// from a mount table in the form of /proc/self/mountinfo.
class SystemFolders {
public:
    // Nothing when the table cannot be read (so nothing is left out).
    static SystemFolders Read(const std::string& mountTable = "/proc/self/mountinfo");
    static SystemFolders Parse(std::string_view mountTable);
    static bool IsSystemMount(std::string_view type, std::string_view mountPoint);
    // folder with or without a trailing separator.
    bool contains(std::string_view folder) const;
    const std::set<std::string, std::less<>>& mountPoints() const { return mounts_; }

private:
    std::set<std::string, std::less<>> mounts_;
};

// The system's text for an error.
std::string ErrorText(const std::error_code& ec);

} // namespace pilvane::forms
