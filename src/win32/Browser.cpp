/*
 * Fills a drive drop-down and a folder list box and keeps beside each what its rows stand for:
 * roots_ for the drives, rowPaths_ for the folders. Row i of a control is read back as entry i, so
 * rows and entries must be added together and neither control may sort. DriveList also remembers
 * the drive before the current one, so that revert() can go back after selectionChanged() has
 * reported a new choice.
 */
#include "Browser.h"

#include "Controls.h"
#include "FolderChain.h"
#include "FolderReader.h"

#include <algorithm>

namespace pilvane::win32 {

namespace {

std::string rootOf(const std::string& path)
{
    return forms::RootOf(path, forms::kWindowsPaths);
}

// What the drop-down shows for a drive: "c: [LABEL]", the label when the
// drive has one and can be asked without waiting on a removable medium.
std::wstring driveCaption(const std::string& root)
{
    std::wstring caption = Utf8ToWide(AsciiLower(root.substr(0, 2)));
    const std::wstring wroot = Utf8ToWide(root);
    const UINT type = GetDriveTypeW(wroot.c_str());
    if (type == DRIVE_FIXED || type == DRIVE_REMOTE || type == DRIVE_RAMDISK) {
        wchar_t label[MAX_PATH + 1] = L"";
        if (GetVolumeInformationW(wroot.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0) &&
            label[0])
            caption += L" [" + std::wstring(label) + L"]";
    }
    return caption;
}

} // namespace

// "C:/Data/" becomes "C:\Data", and "C:" becomes "C:\", since Windows takes a bare drive letter as
// that drive's current folder.
std::string NativePath(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    while (path.size() > 1 && path.back() == '\\' && path != rootOf(path))
        path.pop_back();
    if (path.size() == 2 && path[1] == ':')
        path += '\\';
    return path;
}

// ---- drives -------------------------------------------------------------

std::vector<std::string> DriveList::LogicalDrives()
{
    std::vector<std::string> roots;
    wchar_t buffer[512] = L"";
    // The strings lie one after another, each ended by a null, with an empty one last. The call
    // returns 0 when it fails and the size needed when the buffer is too small; both give an empty
    // list.
    const DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(buffer)), buffer);
    for (const wchar_t* p = buffer; n > 0 && n < std::size(buffer) && *p; p += wcslen(p) + 1)
        roots.push_back(WideToUtf8(p));
    return roots;
}

void DriveList::setDrives(const std::vector<std::string>& roots)
{
    roots_ = roots;
    SendMessageW(combo_, CB_RESETCONTENT, 0, 0);
    for (const std::string& root : roots_)
        SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(driveCaption(root).c_str()));
    if (!roots_.empty())
        select(roots_.front());
    previous_ = current_;
}

// A root that is not in roots_ changes nothing. CB_SETCURSEL sends no CBN_SELCHANGE, so this does
// not come back as a user's choice.
void DriveList::select(const std::string& root)
{
    const auto it = std::find(roots_.begin(), roots_.end(), root);
    if (it == roots_.end())
        return;
    SendMessageW(combo_, CB_SETCURSEL, static_cast<WPARAM>(it - roots_.begin()), 0);
    current_ = root;
}

// The longest root above the path wins, so a nested root is preferred to the one that holds it. A
// path under none of them gets its own root added as a new row.
void DriveList::showDriveOf(const std::string& path)
{
    const std::string p = NativePath(path);
    const std::string* best = nullptr;
    for (const std::string& root : roots_)
        if (forms::IsBelow(p, root, forms::kWindowsPaths) && (!best || root.size() > best->size()))
            best = &root;
    if (!best) {
        roots_.push_back(rootOf(p));
        SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(driveCaption(roots_.back()).c_str()));
        best = &roots_.back();
    }
    select(*best);
    previous_ = current_;
}

// With nothing selected the row is CB_ERR, which is -1. Picking the current drive again reports no
// change and leaves previous_ alone.
bool DriveList::selectionChanged()
{
    const LRESULT row = SendMessageW(combo_, CB_GETCURSEL, 0, 0);
    if (row < 0 || static_cast<size_t>(row) >= roots_.size() || roots_[static_cast<size_t>(row)] == current_)
        return false;
    previous_ = current_;
    current_ = roots_[static_cast<size_t>(row)];
    return true;
}

void DriveList::revert()
{
    select(previous_);
}

// ---- folders ------------------------------------------------------------

bool FolderList::setPath(const std::string& path, const std::string& root, std::string& error, bool& changed)
{
    changed = false;
    const std::string p = NativePath(path);
    std::vector<std::string> subFolders;
    // Read before the list box is touched: on failure the old rows, path_ and root_ stay as they
    // were.
    if (!forms::ListSubFolders(p, subFolders, error))
        return false;
    const forms::FolderChain chain = forms::ChainOfFolders(p, NativePath(root), subFolders, forms::kWindowsPaths);

    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    rowPaths_.clear();
    for (const forms::FolderRow& row : chain.rows) {
        const std::wstring text = std::wstring(static_cast<size_t>(row.depth) * 2, L' ') + Utf8ToWide(row.name);
        SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        rowPaths_.push_back(row.path);
    }
    SendMessageW(list_, LB_SETCURSEL, chain.current, 0);
    SendMessageW(list_, LB_SETTOPINDEX, chain.current, 0);
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    // Drawing was off while the rows were replaced, so the list has to be repainted as a whole.
    InvalidateRect(list_, nullptr, TRUE);

    changed = p != path_;
    path_ = p;
    root_ = chain.root;
    return true;
}

// A row out of range, such as the -1 of an empty selection, gives an empty string.
std::string FolderList::rowPath(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= rowPaths_.size())
        return {};
    return rowPaths_[static_cast<size_t>(row)];
}

} // namespace pilvane::win32
