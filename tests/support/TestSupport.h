// Shared helpers for the core tests: temporary folders, host databases built
// in place, and windows that record what the core shows.
#pragma once

#include "HostDb.h"
#include "HostSchema.h"
#include "NavaidWriter.h"
#include "Platform.h"
#include "Text.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace pilvane::test {

class TempDir {
public:
    TempDir()
    {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = base / ("pilvane-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(path_))
                return;
        }
        throw std::runtime_error("cannot make a temporary folder");
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Hidden as the platform counts it: a dot name on POSIX, the attribute on Windows.
inline void MakeHidden(const std::filesystem::path& path)
{
#ifdef _WIN32
    SetFileAttributesW(path.c_str(), GetFileAttributesW(path.c_str()) | FILE_ATTRIBUTE_HIDDEN);
#else
    (void)path;
#endif
}

// What Add Dir finds below a folder, by the plainest means: a pre-order
// walk in the file system's own listing order, a folder's *.bgl files (any
// letter case) before its subfolders, dot names and links to folders left
// out. Appends the paths to out.
// prefix, n and suffix as one name. Appended piece by piece: GCC 12's
// MinGW build at -O3 warns falsely about a short literal + std::to_string.
inline std::string Numbered(const char* prefix, long long n, const char* suffix)
{
    std::string name = prefix;
    name += std::to_string(n);
    name += suffix;
    return name;
}

inline void WalkBglFiles(const std::filesystem::path& folder, std::vector<std::string>& out)
{
    auto endsWithBgl = [](const std::string& name) {
        if (name.size() < 4)
            return false;
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return tail == ".bgl";
    };
    // Each folder in the order Windows lists it.
    std::vector<std::string> subFolders, files;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = PathToUtf8(e.path().filename());
        if (name.starts_with("."))
            continue;
        if (e.is_directory() && !e.is_symlink())
            subFolders.push_back(name);
        else if (e.is_regular_file() && endsWithBgl(name))
            files.push_back(name);
    }
    const auto byName = [](const std::string& a, const std::string& b) { return FileNameLess(a, b); };
    std::sort(files.begin(), files.end(), byName);
    std::sort(subFolders.begin(), subFolders.end(), byName);
    for (const std::string& name : files)
        out.push_back(PathToUtf8(folder / PathFromUtf8(name)));
    for (const std::string& sub : subFolders)
        WalkBglFiles(folder / PathFromUtf8(sub), out);
}

// A file or folder its user cannot write, as a user meets it: without
// write permission (the read-only attribute on Windows). Permissions do not
// bind root, so there it is made immutable, where the file system allows
// it. Undone when the guard ends. why() says when it could still be
// written: the test then has nothing to check.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::filesystem::path path) : path_(std::move(path))
    {
        namespace fs = std::filesystem;
        constexpr auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        std::error_code ec;
        fs::permissions(path_, write, fs::perm_options::remove, ec);
#ifndef _WIN32
        if (geteuid() == 0)
            immutable_ = setImmutable(true);
#endif
        if (fs::is_directory(path_)) {
            const fs::path probe = path_ / "write-probe";
            if (std::FILE* f = std::fopen(probe.string().c_str(), "wb")) {
                std::fclose(f);
                fs::remove(probe, ec);
                why_ = "the folder stays writable here (root, and no immutable flag on this file system)";
            }
            return;
        }
        if (std::FILE* f = std::fopen(path_.string().c_str(), "r+b")) {
            std::fclose(f);
            why_ = "the file stays writable here (root, and no immutable flag on this file system)";
        }
    }
    ~ReadOnlyFile()
    {
#ifndef _WIN32
        if (immutable_)
            setImmutable(false);
#endif
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                     ec);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    const std::string& why() const { return why_; }

private:
#ifndef _WIN32
    bool setImmutable(bool on) const
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    bool immutable_ = false;
#endif
    std::filesystem::path path_;
    std::string why_;
};

// The start of a Jet or ACE file: a page header with the format's name at
// offset 4 and the Jet version at 0x14 (0 for Jet 3, 1 for Jet 4).
inline std::string JetFileBytes(const char* name = "Standard Jet DB", char version = 1, size_t size = 0x800)
{
    std::string bytes(size, '\0');
    bytes[1] = '\x01';
    const std::string text = name;
    bytes.replace(4, text.size(), text);
    bytes[0x14] = version;
    return bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An empty host database; extraSql may add constraints to provoke failures.
inline std::filesystem::path MakeHostDb(const std::filesystem::path& path, const char* schema = kHostSchema)
{
    Database db = Database::create(path);
    db.exec(schema);
    db.close();
    return path;
}

// A row of WPS as read back; Frequency may be NULL in a table other programs wrote.
struct StoredRow {
    std::string Name, Group, Type;
    int64_t NS = 0, WE = 0;
    std::string Lat, Lon;
    std::optional<double> Frequency;
    bool operator==(const StoredRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const StoredRow& r)
{
    os << "{" << r.Name << "|" << r.Group << "|" << r.Type << "|" << r.NS << "|" << r.WE << "|" << r.Lat << "|" << r.Lon
       << "|";
    if (r.Frequency)
        os << *r.Frequency;
    else
        os << "NULL";
    return os << "}";
}

inline std::vector<StoredRow> ReadRows(const std::filesystem::path& dbPath)
{
    Database db = Database::open(dbPath);
    Statement st = db.prepare("SELECT Name, \"Group\", Type, NS, WE, Lat, Lon, Frequency FROM WPS ORDER BY ID");
    std::vector<StoredRow> rows;
    while (st.step()) {
        StoredRow r{st.columnText(0), st.columnText(1), st.columnText(2), st.columnInt(3), st.columnInt(4),
                 st.columnText(5), st.columnText(6), std::nullopt};
        if (!st.columnIsNull(7))
            r.Frequency = st.columnDouble(7);
        rows.push_back(r);
    }
    return rows;
}

inline int64_t CountRows(const std::filesystem::path& dbPath)
{
    Database db = Database::open(dbPath);
    Statement st = db.prepare("SELECT count(*) FROM WPS");
    st.step();
    return st.columnInt(0);
}

} // namespace pilvane::test
