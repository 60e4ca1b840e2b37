#include "Platform.h"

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

std::filesystem::path ProgramFolder()
{
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::filesystem::path(buffer).parent_path();
#else
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec);
    return exe.parent_path();
#endif
}

bool IsPlainFile(const std::filesystem::path& path)
{
#ifdef _WIN32
    const DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES)
        return false;
    return (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
#else
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::string name = path.filename().string();
    return name.empty() || name[0] != '.';
#endif
}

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
    close();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = "cannot open file (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) {
        error = "cannot read file size (Windows error " + std::to_string(GetLastError()) + ")";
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
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), buffer, static_cast<DWORD>(n), &got, &ov))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

#else

bool RandomAccessFile::open(const std::filesystem::path& path, std::string& error)
{
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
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
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

int64_t RandomAccessFile::readAt(uint64_t offset, void* buffer, size_t n) const noexcept
{
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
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

} // namespace pilvane

namespace pilvane {

std::filesystem::path PathFromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string PathToUtf8(const std::filesystem::path& path)
{
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

} // namespace pilvane

namespace pilvane {

#ifdef _WIN32

namespace {
std::string windowsError(const char* what)
{
    return std::string(what) + " (Windows error " + std::to_string(GetLastError()) + ")";
}
} // namespace

bool FlushFileToDisk(const std::filesystem::path& path, std::string& error)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = windowsError("cannot open file to flush");
        return false;
    }
    const bool ok = FlushFileBuffers(h) != 0;
    if (!ok)
        error = windowsError("cannot flush file");
    CloseHandle(h);
    return ok;
}

bool CopyFileOwnerAndMode(const std::filesystem::path&, const std::filesystem::path&, std::string&)
{
    return true;
}

bool ReplaceFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error)
{
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = windowsError("cannot replace file");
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
    if (::chmod(to.c_str(), st.st_mode & 07777) != 0) {
        error = "cannot give " + to.string() + " its permissions: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ReplaceFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error)
{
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

} // namespace pilvane

#ifdef _WIN32
#include <shellapi.h>
#endif

namespace pilvane {

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
#ifdef _WIN32
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.push_back(PathToUtf8(std::filesystem::path(wide[i])));
        LocalFree(wide);
        return out;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace pilvane
