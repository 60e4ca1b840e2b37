#include "Platform.h"

#include "Text.h"

#include <cstdlib>
#include <cstring>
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
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
#endif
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
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string entry = PathToUtf8(it->path().filename());
        if (entry == name) {
            if (accepted(it->path()))
                return it->path();
        } else if ((!best || entry < *best) && NamesEqualNoCase(entry, name) && accepted(it->path())) {
            best = entry;
        }
    }
    if (best)
        return folder / PathFromUtf8(*best);
    // A folder that can be searched but not listed.
    const fs::path exact = folder / PathFromUtf8(std::string(name));
    if (fs::exists(fs::symlink_status(exact, ec)) && accepted(exact))
        return exact;
    return std::nullopt;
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

} // namespace pilvane

namespace pilvane {

#ifdef _WIN32
TempFolder SystemTempFolder(const char*)
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    TempFolder temp{std::filesystem::path(std::wstring(buffer, n <= MAX_PATH ? n : 0)), "TMP"};
    for (const char* name : {"TMP", "TEMP"}) {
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
    return {".", "TMPDIR"};
}
#endif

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

namespace pilvane {

#ifdef _WIN32

namespace {

std::string ansiToUtf8(const std::string& ansi)
{
    if (ansi.empty())
        return {};
    const int wide = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    if (wide <= 0)
        return {};
    std::wstring text(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), text.data(), wide);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

} // namespace

std::optional<std::string> ReadMachineRegistryText(const std::string& key, const std::string& valueName,
                                                   size_t bufferBytes, std::string& detail)
{
    const auto windowsError = [&](const std::string& what, LONG code) {
        return what + " HKEY_LOCAL_MACHINE\\" + key + " (Windows error " + std::to_string(code) + ")";
    };
    const std::string quoted = "the value \"" + valueName + "\"";
    HKEY opened = nullptr;
    // KEY_WOW64_32KEY: where a 32-bit program keeps its key on 64-bit
    // Windows (the flag is ignored on 32-bit Windows).
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &opened);
    if (rc != ERROR_SUCCESS) {
        detail = windowsError("cannot open", rc);
        return std::nullopt;
    }
    std::string buffer(bufferBytes, '\0');
    DWORD type = REG_SZ;
    DWORD size = static_cast<DWORD>(buffer.size());
    rc = RegQueryValueExA(opened, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    RegCloseKey(opened);
    if (rc == ERROR_MORE_DATA) {
        detail = quoted + " is longer than " + std::to_string(bufferBytes - 1) + " characters";
        return std::nullopt;
    }
    if (rc != ERROR_SUCCESS) {
        detail = windowsError("cannot read " + quoted + " of", rc);
        return std::nullopt;
    }
    if (size <= 1 || size > buffer.size()) {
        detail = quoted + " is empty";
        return std::nullopt;
    }
    const std::string ansi = buffer.substr(0, size - 1);
    // No folder name holds a NUL; the file calls would stop at it.
    if (ansi.find('\0') != std::string::npos) {
        detail = quoted + " holds a NUL character";
        return std::nullopt;
    }
    return ansiToUtf8(ansi);
}

#else

std::optional<std::string> ReadMachineRegistryText(const std::string&, const std::string&, size_t,
                                                   std::string& detail)
{
    detail = "this system has no registry";
    return std::nullopt;
}

#endif

std::optional<std::filesystem::path> DefaultWinePrefix(std::string& detail)
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return PathFromUtf8(prefix);
    if (const char* home = std::getenv("HOME"); home && *home)
        return PathFromUtf8(home) / ".wine";
    detail = "neither WINEPREFIX nor HOME is set, so there is no Wine prefix to look in";
    return std::nullopt;
}

} // namespace pilvane
