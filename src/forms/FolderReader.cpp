/*
 * Lists folders and tells which mount points belong to the system. FolderReader steps through a
 * directory and sorts each entry into folder, file or link; the two list functions run it to the
 * end through one shared helper that filters, collects and sorts the names. NamePattern supplies
 * the file filter. SystemFolders is separate from these: it parses a mount table once into a set
 * of paths, which is then asked about one folder at a time.
 */
#include "FolderReader.h"

#include "Platform.h"
#include "Text.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pilvane::forms {

namespace fs = std::filesystem;

namespace {

// "*" and "?" over bytes, letter case of ASCII letters aside.
bool wildcardMatch(std::string_view pattern, std::string_view name)
{
    // Instead of recursing, the loop remembers the latest "*" and the place in the name where its
    // run ends. On a mismatch that run grows by one byte and matching restarts behind the "*". For
    // "*.mdl" against "a.b.mdl" the first dot matches, "b" fails against "m", and the run grows
    // until it covers "a.b".
    size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up; what is left of the pattern matches only if it is all "*", which can
    // stand for nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

std::string ErrorText(const std::error_code& ec)
{
    return ec.message();
}

bool FolderReader::open(const std::string& folder, std::string& error)
{
    std::error_code ec;
    it_ = fs::directory_iterator(PathFromUtf8(folder), ec);
    if (ec) {
        error = ErrorText(ec);
        return false;
    }
    return true;
}

// The end of the listing leaves error untouched, so a caller must clear it beforehand to tell the
// end from a failure.
bool FolderReader::next(FolderEntry& entry, std::string& error)
{
    if (!pendingError_.empty()) {
        error = pendingError_;
        pendingError_.clear();
        return false;
    }
    if (it_ == fs::directory_iterator())
        return false;
    // A reference into the iterator: everything needed from e must be taken before the increment
    // below.
    const fs::directory_entry& e = *it_;
    entry = FolderEntry();
    entry.name = PathToUtf8(e.path().filename());
    std::error_code ec;
    const std::optional<bool> hidden = IsHidden(e.path());
    if (!hidden) {
        error = "cannot read the attributes of " + entry.name;
        return false;
    }
    entry.hidden = *hidden;
    // The type comes with the listing; only links cost a look at the target.
    const fs::file_status own = e.symlink_status(ec);
    if (ec) {
        error = entry.name + ": " + ErrorText(ec);
        return false;
    }
    fs::file_type type = own.type();
    if (type == fs::file_type::symlink) {
        entry.link = true;
        // status follows the link. A failure here says something about the target, not the
        // listing, so ec is cleared and the entry is still returned.
        type = e.status(ec).type(); // a dangling link is neither file nor folder
        ec.clear();
    }
    entry.folder = type == fs::file_type::directory;
    entry.file = type == fs::file_type::regular;
    it_.increment(ec);
    if (ec) {
        // The entry in hand is good; the failure shows on the next call.
        pendingError_ = ErrorText(ec);
        // The end iterator makes the call after the one reporting the error finish as a normal
        // end.
        it_ = fs::directory_iterator();
    }
    return true;
}

NamePattern::NamePattern(std::string pattern) : pattern_(std::move(pattern))
{
    // "*.mdl" needs only a comparison of name endings, while "*.m?l" goes through the wildcard
    // matcher. A lone "*" also qualifies: its suffix is empty and fits every name.
    suffixOnly_ = pattern_.starts_with('*') && pattern_.find_first_of("*?[", 1) == std::string::npos;
}

bool NamePattern::matches(std::string_view name) const
{
    if (!suffixOnly_)
        return wildcardMatch(pattern_, name);
    const std::string_view suffix = std::string_view(pattern_).substr(1);
    // Keeps the subtraction below from wrapping round when the name is shorter than the suffix.
    if (name.size() < suffix.size())
        return false;
    return EqualNoCaseAscii(name.substr(name.size() - suffix.size()), suffix);
}

namespace {

template <typename Keep>
bool listSorted(const std::string& folder, Keep keep, std::vector<std::string>& names, std::string& error)
{
    names.clear();
    error.clear(); // the end of the listing is told from a failure by an empty error
    FolderReader reader;
    if (!reader.open(folder, error))
        return false;
    FolderEntry entry;
    while (reader.next(entry, error))
        if (!entry.hidden && keep(entry))
            names.push_back(entry.name);
    // A listing that broke off is dropped whole, so a caller never takes a partial list for the
    // full one.
    if (!error.empty()) {
        names.clear();
        return false;
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return FileNameLess(a, b); });
    return true;
}

} // namespace

bool ListSubFolders(const std::string& folder, std::vector<std::string>& names, std::string& error)
{
    return listSorted(folder, [](const FolderEntry& e) { return e.folder; }, names, error);
}

bool ListFiles(const std::string& folder, const NamePattern& pattern, std::vector<std::string>& names,
               std::string& error)
{
    return listSorted(folder, [&](const FolderEntry& e) { return e.file && pattern.matches(e.name); }, names, error);
}

SystemFolders SystemFolders::Read(const std::string& mountTable)
{
    std::ifstream file(PathFromUtf8(mountTable), std::ios::binary);
    if (!file)
        return {};
    // The kernel makes the table as it is read; its size says nothing.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return Parse(text);
}

namespace {

// Mount points are written with blanks, tabs, line ends and backslashes as
// three octal digits after a backslash.
std::string mountPath(std::string_view field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            int c = 0;
            bool ok = true;
            for (size_t k = 1; k <= 3; ++k) {
                const char d = field[i + k];
                ok = ok && d >= '0' && d <= '7';
                c = c * 8 + (d - '0');
            }
            // "\040" gives 4 * 8 = 32, a blank, and i skips the three digits. A sequence with
            // another character in it, or one above 255 such as "\777" (511), is copied unchanged,
            // backslash first.
            if (ok && c < 256) {
                out += static_cast<char>(c);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

} // namespace

SystemFolders SystemFolders::Parse(std::string_view mountTable)
{
    SystemFolders folders;
    size_t start = 0;
    while (start < mountTable.size()) {
        size_t end = mountTable.find('\n', start);
        if (end == std::string_view::npos)
            end = mountTable.size();
        // id parent major:minor root mount-point options [optional...] - type source options
        std::istringstream line{std::string(mountTable.substr(start, end - start))};
        start = end + 1;
        const std::vector<std::string> fields{std::istream_iterator<std::string>(line),
                                              std::istream_iterator<std::string>()};
        // The number of optional fields varies, so the type is found from the "-" behind them. In
        // "22 1 0:21 / /proc rw shared:5 - proc proc rw" the dash is field 7, the type field 8 and
        // the mount point field 4.
        const auto dashAt = std::find(fields.begin(), fields.end(), "-");
        const auto dash = static_cast<size_t>(dashAt - fields.begin());
        if (fields.size() < 5 || dashAt == fields.end() || dash < 5 || dash + 1 >= fields.size())
            continue;
        // Decoded only after the line was split: a blank inside a mount point would otherwise have
        // cut the field in two.
        std::string point = mountPath(fields[4]);
        if (IsSystemMount(fields[dash + 1], point))
            folders.mounts_.insert(std::move(point));
    }
    return folders;
}

bool SystemFolders::IsSystemMount(std::string_view type, std::string_view mountPoint)
{
    static const std::set<std::string, std::less<>> pseudo = {
        "proc",     "sysfs",     "devtmpfs",  "devpts",   "cgroup",     "cgroup2",     "mqueue",   "debugfs",
        "tracefs",  "securityfs", "pstore",   "bpf",      "configfs",   "fusectl",     "hugetlbfs", "autofs",
        "binfmt_misc", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs",   "nfsd",        "devfs",    "usbfs"};
    if (pseudo.contains(type))
        return true;
    // Memory file systems hold run-time state under /run and the kernel's
    // trees; elsewhere (/tmp, say) they may hold the user's files.
    if (type == "tmpfs" || type == "ramfs") {
        for (const std::string_view root : {"/run", "/dev", "/sys", "/proc"}) {
            // The "/" after the root keeps whole names apart: "/run/user" qualifies, "/running"
            // does not.
            if (mountPoint == root || (mountPoint.starts_with(root) && mountPoint.size() > root.size() &&
                                       mountPoint[root.size()] == '/'))
                return true;
        }
    }
    return false;
}

bool SystemFolders::contains(std::string_view folder) const
{
    // Stops at one character, so "/" itself survives. The lookup is exact: with "/proc" in the
    // set, "/proc/" is found but "/proc/1" is not, so a search has to ask at the mount point
    // before going down.
    while (folder.size() > 1 && (folder.ends_with('/') || folder.ends_with('\\')))
        folder.remove_suffix(1);
    return mounts_.find(folder) != mounts_.end();
}

} // namespace pilvane::forms
