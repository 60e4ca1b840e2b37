// Files and paths: hidden files, names in any letter case, positioned
// reads, paths as UTF-8 and as the code page's bytes, the temporary folder,
// flushing, and the atomic replace.
#include "Platform.h"

#include "PlatformError.h"
#include "Text.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pilvane {

std::optional<bool> IsHidden(const std::filesystem::path& path)
{
#ifdef _WIN32
    const DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return (attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
    const std::string name = path.filename().native();
    return !name.empty() && name[0] == '.';
#endif
}

bool IsPlainFile(const std::filesystem::path& path)
{
#ifdef _WIN32
    const DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY))
        return false;
#else
    struct stat st{};
    // stat follows links, so a link to a regular file passes here, while the dot test below looks
    // at the link's own name.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
#endif
    // An empty optional does not equal false, so a file whose attributes cannot be read is not
    // plain either.
    return IsHidden(path) == false;
}

std::optional<std::filesystem::path> FindNameNoCase(const std::filesystem::path& folder, std::string_view name,
                                                    const std::function<bool(const std::filesystem::path&)>& accept)
{
    namespace fs = std::filesystem;
    const auto accepted = [&](const fs::path& p) { return !accept || accept(p); };
    std::optional<std::string> best;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // An error while listing ends the loop and keeps the best name found so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string entry = PathToUtf8(it->path().filename());
        // An exact spelling that accept refuses is passed over here and cannot become best, so
        // another spelling may still win.
        if (entry == name) {
            if (accepted(it->path()))
                return it->path();
        } else if ((!best || entry < *best) && NamesEqualNoCase(entry, name) && accepted(it->path())) {
            // The smallest name in byte order wins, whatever order the folder lists them in: asked
            // for "scenery", "SCENERY" beats "Scenery" because 'C' sorts before 'c'.
            best = entry;
        }
    }
    if (best)
        return folder / PathFromUtf8(*best);
    // A folder that can be searched but not listed.
    const fs::path exact = folder / PathFromUtf8(std::string(name));
    // symlink_status does not follow a link, so a dangling one counts as existing and accept has
    // the last word.
    if (fs::exists(fs::symlink_status(exact, ec)) && accepted(exact))
        return exact;
    return std::nullopt;
}

// The source gives up its handle, so one object alone closes it. Its size_ stays behind; isOpen()
// is what tells that it holds no file.
RandomAccessFile::RandomAccessFile(RandomAccessFile&& other) noexcept
#ifdef _WIN32
    : handle_(std::exchange(other.handle_, nullptr)),
#else
    : fd_(std::exchange(other.fd_, -1)),
#endif
      size_(other.size_)
{
}

RandomAccessFile& RandomAccessFile::operator=(RandomAccessFile&& other) noexcept
{
    // Without this test, moving an object onto itself would close the file it is meant to keep.
    if (this != &other) {
        close();
#ifdef _WIN32
        handle_ = std::exchange(other.handle_, nullptr);
#else
        fd_ = std::exchange(other.fd_, -1);
#endif
        size_ = other.size_;
    }
    return *this;
}

RandomAccessFile::~RandomAccessFile()
{
    close();
}

#ifdef _WIN32

bool RandomAccessFile::open(const std::filesystem::path& path, std::string& error)
{
    // The old file goes first, and the members are set only after every check below, so a failed
    // open leaves the object closed.
    close();
    // Other programs may go on reading and writing the file while it is open here, but cannot
    // delete or rename it.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = WindowsErrorText("cannot open file", GetLastError());
        return false;
    }
    // A pipe or a device could block a read for ever.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        error = "not a regular file";
        CloseHandle(h);
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) {
        // The error code is taken before CloseHandle, which may change it.
        error = WindowsErrorText("cannot read file size", GetLastError());
        CloseHandle(h);
        return false;
    }
    handle_ = h;
    size_ = static_cast<uint64_t>(size.QuadPart);
    return true;
}

bool RandomAccessFile::isOpen() const noexcept
{
    return handle_ != nullptr;
}

void RandomAccessFile::close() noexcept
{
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    size_ = 0;
}

int64_t RandomAccessFile::readAt(uint64_t offset, void* buffer, size_t n) const noexcept
{
    OVERLAPPED ov{};
    // The 64-bit offset travels in two halves: 0x100000002 gives Offset 2 and OffsetHigh 1. The
    // handle was opened without FILE_FLAG_OVERLAPPED, so ReadFile still waits for the data.
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // With an offset given, a read that starts at or past the end fails with ERROR_HANDLE_EOF;
    // that is an ordinary end of file, so it counts as 0 bytes.
    if (!ReadFile(static_cast<HANDLE>(handle_), buffer, static_cast<DWORD>(n), &got, &ov))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

#else

bool RandomAccessFile::open(const std::filesystem::path& path, std::string& error)
{
    close();
    // Without blocking, and judged by the handle opened, so that a FIFO or a
    // device put in the file's place after any earlier check is refused
    // instead of waiting for a writer that never comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        // errno is put into words before close, which may overwrite it.
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

bool RandomAccessFile::isOpen() const noexcept
{
    return fd_ >= 0;
}

void RandomAccessFile::close() noexcept
{
    // Descriptor 0 is a valid one, so -1 stands for no file.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

int64_t RandomAccessFile::readAt(uint64_t offset, void* buffer, size_t n) const noexcept
{
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // pread may give less than asked, so it is called until n bytes are in or it returns 0 at the
    // end. With a 100-byte file, offset 90 and n 20, the first call gives 10, the second 0, and
    // the result is 10. An error after a partial read still returns -1.
    while (done < n) {
        const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

#endif

std::filesystem::path PathFromUtf8(const std::string& text)
{
    // char8_t marks the bytes as UTF-8; from a plain std::string, Windows would read them in its
    // ANSI code page.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string PathToUtf8(const std::filesystem::path& path)
{
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::string LocalBytesToUtf8(std::string bytes)
{
#ifdef _WIN32
    return Cp1252ToUtf8(bytes);
#else
    return bytes;
#endif
}

std::optional<std::string> Utf8ToLocalBytes(const std::string& text)
{
#ifdef _WIN32
    return Utf8ToCp1252(text);
#else
    return text;
#endif
}

#ifdef _WIN32
TempFolder SystemTempFolder(const char*)
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    // GetTempPathW returns 0 when it fails and the size it needs when the buffer is too small;
    // both end as an empty path.
    TempFolder temp{std::filesystem::path(std::wstring(buffer, n <= MAX_PATH ? n : 0)), "TMP"};
    for (const char* name : {"TMP", "TEMP"}) {
        // Asked with no buffer, the call returns the size needed with the NUL, so a variable that
        // is set gives more than 0. TMP comes first, in the order GetTempPathW looks.
        if (GetEnvironmentVariableW(std::filesystem::path(name).c_str(), nullptr, 0) > 0) {
            temp.variable = name;
            break;
        }
    }
    return temp;
}
#else
TempFolder SystemTempFolder(const char* firstVariable)
{
    auto usable = [](const char* folder) {
        struct stat st{};
        // getenv gives null for an unset variable, which is refused like an empty one. Creating a
        // file in a folder takes both write and search permission.
        return folder && *folder && ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode) &&
               ::access(folder, W_OK | X_OK) == 0;
    };
    for (const char* name : {firstVariable, "TMPDIR"}) {
        if (name && usable(std::getenv(name)))
            return {std::getenv(name), name};
    }
    for (const char* folder : {"/var/tmp", "/usr/tmp", "/tmp"}) {
        if (usable(folder))
            return {folder, "TMPDIR"};
    }
    // The last resort is the current folder, which is not tested.
    return {".", "TMPDIR"};
}
#endif

#ifdef _WIN32

bool FlushFileToDisk(const std::filesystem::path& path, std::string& error)
{
    // FlushFileBuffers needs a handle with write access, though nothing is written here.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = WindowsErrorText("cannot open file to flush", GetLastError());
        return false;
    }
    const bool ok = FlushFileBuffers(h) != 0;
    if (!ok)
        error = WindowsErrorText("cannot flush file", GetLastError());
    CloseHandle(h);
    return ok;
}

bool CopyFileOwnerAndMode(const std::filesystem::path&, const std::filesystem::path&, std::string&)
{
    return true;
}

bool ReplaceFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
    // which would not be one step.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = WindowsErrorText("cannot replace file", GetLastError());
        return false;
    }
    return true;
}

#else

bool FlushFileToDisk(const std::filesystem::path& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok)
        error = std::strerror(errno);
    ::close(fd);
    return ok;
}

bool CopyFileOwnerAndMode(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error)
{
    struct stat st{};
    if (::stat(from.c_str(), &st) != 0) {
        error = "cannot read the permissions of " + from.string() + ": " + std::strerror(errno);
        return false;
    }
    // Owner first: chown may clear the set-id bits that chmod then restores.
    if (::geteuid() == 0 && ::chown(to.c_str(), st.st_uid, st.st_gid) != 0) {
        error = "cannot give " + to.string() + " its owner: " + std::strerror(errno);
        return false;
    }
    // The mask keeps the permission, set-id and sticky bits and drops the file type: 0100644
    // becomes 0644.
    if (::chmod(to.c_str(), st.st_mode & 07777) != 0) {
        error = "cannot give " + to.string() + " its permissions: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ReplaceFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error)
{
    // rename works only within one file system; across two it fails and `to` stays as it was.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // Make the new name itself durable.
    const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

#endif

// ---- ReplacementFile ----------------------------------------------------------

namespace {

// A threshold rather than a limit: write() appends first and then compares, so the buffer can grow
// past it by the length of one write.
constexpr size_t kReplacementBuffer = 64 << 10;

} // namespace

ReplacementFile::~ReplacementFile()
{
    discard();
}

void ReplacementFile::write(std::string_view bytes)
{
    // After a failure further bytes are dropped, so error_ keeps the first cause until commit()
    // reports it.
    if (!error_.empty())
        return;
    buffer_.append(bytes);
    if (buffer_.size() >= kReplacementBuffer)
        flushBuffer();
}

bool ReplacementFile::commit(std::string& error)
{
    // The order matters: the last bytes are written, forced to disk, the file is closed, and only
    // then moved. Moved before the flush, the target's name could stand for an incomplete file
    // after a crash.
    bool ok = error_.empty() && flushBuffer();
#ifdef _WIN32
    if (ok && !FlushFileBuffers(static_cast<HANDLE>(handle_))) {
        error_ = WindowsErrorText("cannot flush the file", GetLastError());
        ok = false;
    }
    // The handle is closed even when an earlier step failed, and the test of ok keeps that first
    // error. It must be closed before the move, since create() opened it without sharing.
    if (handle_ && !CloseHandle(static_cast<HANDLE>(handle_)) && ok) {
        error_ = WindowsErrorText("cannot close the file", GetLastError());
        ok = false;
    }
    handle_ = nullptr;
#else
    if (ok && ::fsync(fd_) != 0) {
        error_ = std::strerror(errno);
        ok = false;
    }
    // close can report a write error that came late, so its result counts too, unless an earlier
    // error is already kept.
    if (fd_ >= 0 && ::close(fd_) != 0 && ok) {
        error_ = std::strerror(errno);
        ok = false;
    }
    // Set even after a failed close, so that discard() does not close the same number again, which
    // may belong to another file by then.
    fd_ = -1;
#endif
    if (ok && !ReplaceFileAtomically(temp_, target_, error_))
        ok = false;
    if (!ok) {
        error = error_;
        // Removes the temporary file; the target has not been touched, since the move is the last
        // step that can fail.
        discard();
        return false;
    }
    // The temporary name is given up once the file has moved, so the destructor's discard() has
    // nothing to delete.
    temp_.clear();
    return true;
}

#ifdef _WIN32

bool ReplacementFile::create(const std::filesystem::path& target, std::string& error)
{
    // A file from an earlier create() that was not committed is closed and removed first.
    discard();
    target_ = target;
    error_.clear();
    for (int n = 0; n < 100; ++n) {
        std::wstring suffix = L".part";
        if (n > 0)
            suffix += std::to_wstring(n);
        std::filesystem::path temp = target;
        temp += suffix;
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            temp_ = temp;
            return true;
        }
        const DWORD code = GetLastError();
        // Only a name already taken is worth another try; any other error, such as a missing
        // folder, would come back for every suffix.
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            error = WindowsErrorText("cannot create " + PathToUtf8(temp), code);
            return false;
        }
    }
    error = "cannot create a temporary file beside " + PathToUtf8(target);
    return false;
}

bool ReplacementFile::flushBuffer()
{
    if (!error_.empty())
        return false;
    size_t done = 0;
    while (done < buffer_.size()) {
        DWORD wrote = 0;
        // Pieces of at most 1 MiB keep the count within a DWORD, however large a single write()
        // was.
        const DWORD n = static_cast<DWORD>(std::min<size_t>(buffer_.size() - done, 1 << 20));
        // A write that takes no bytes counts as a failure, or the loop would never end.
        if (!WriteFile(static_cast<HANDLE>(handle_), buffer_.data() + done, n, &wrote, nullptr) || wrote == 0) {
            error_ = WindowsErrorText("cannot write " + PathToUtf8(temp_), GetLastError());
            return false;
        }
        done += wrote;
    }
    buffer_.clear();
    return true;
}

void ReplacementFile::discard() noexcept
{
    // The file was opened without sharing, so it has to be closed before it can be deleted.
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    if (!temp_.empty())
        DeleteFileW(temp_.c_str());
    temp_.clear();
    buffer_.clear();
}

#else

bool ReplacementFile::create(const std::filesystem::path& target, std::string& error)
{
    discard();
    target_ = target;
    error_.clear();
    // For a.cfg the names tried are a.cfg.part, then a.cfg.part1 up to a.cfg.part99. They lie in
    // the target's own folder, so the final rename normally stays within one file system.
    for (int n = 0; n < 100; ++n) {
        std::string suffix = ".part";
        if (n > 0)
            suffix += std::to_string(n);
        std::filesystem::path temp = target;
        temp += suffix;
        // O_EXCL makes the test for an existing name and the creation one step, and refuses a link
        // of that name as well. The mode 0666 is cut down by the umask.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = temp;
            return true;
        }
        if (errno != EEXIST) {
            error = "cannot create " + PathToUtf8(temp) + ": " + std::strerror(errno);
            return false;
        }
    }
    error = "cannot create a temporary file beside " + PathToUtf8(target);
    return false;
}

bool ReplacementFile::flushBuffer()
{
    if (!error_.empty())
        return false;
    size_t done = 0;
    // write may take only part of the buffer, so done moves on by what was taken; a call broken
    // off by a signal is made again.
    while (done < buffer_.size()) {
        const ssize_t wrote = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            error_ = "cannot write " + PathToUtf8(temp_) + ": " + std::strerror(wrote < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    buffer_.clear();
    return true;
}

void ReplacementFile::discard() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    // temp_ is set only once create() has made the file, so a file that already had the name is
    // not deleted.
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    buffer_.clear();
}

#endif

} // namespace pilvane
