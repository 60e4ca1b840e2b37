// The drive and folder lists of the main window over plain Win32 controls:
// a drop-down list of the drives, and a list box of folders in the classic
// indented form (the open folders from the root down, then the subfolders
// of the last one). They draw what they are told; the form logic decides.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace pilvane::win32 {

// Paths as the user sees them: backslashes, a trailing one only at a root.
std::string NativePath(std::string path);

class DriveList {
public:
    void attach(HWND combo) { combo_ = combo; }

    // The drive roots ("C:\") the system has.
    static std::vector<std::string> LogicalDrives();
    void setDrives(const std::vector<std::string>& roots);
    std::string drive() const { return current_; }
    // Shows the drive holding path, without a change.
    void showDriveOf(const std::string& path);
    // The user picked another drive: returns whether it differs.
    bool selectionChanged();
    // Back to the drive shown before the last change.
    void revert();

private:
    void select(const std::string& root);

    HWND combo_ = nullptr;
    std::vector<std::string> roots_;
    std::string current_, previous_;
};

class FolderList {
public:
    void attach(HWND list) { list_ = list; }

    std::string path() const { return path_; }
    std::string root() const { return root_; }
    // Opens path below root; false, with the reason, when it cannot be read
    // (the list then stays as it was). changed tells whether the open
    // folder is another one now.
    bool setPath(const std::string& path, const std::string& root, std::string& error, bool& changed);
    // The folder of a row, as a double-click opens it.
    std::string rowPath(int row) const;

private:
    HWND list_ = nullptr;
    std::vector<std::string> rowPaths_;
    std::string path_, root_;
};

} // namespace pilvane::win32
