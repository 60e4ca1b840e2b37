// The few operating-system calls the core needs, kept in one place so the
// rest of the core stays portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pilvane {

// The folder that holds the running executable.
std::filesystem::path ProgramFolder();

// A hidden or system entry as the platform counts it: on Windows by its
// attributes, elsewhere by a name that begins with a dot. Nothing when
// Windows cannot read the attributes.
std::optional<bool> IsHidden(const std::filesystem::path& path);

// A regular file that is neither hidden nor a system file (see IsHidden).
// Folders and missing paths are not found.
bool IsPlainFile(const std::filesystem::path& path);

// The entry of folder named name (UTF-8) with letter case ignored (see
// NamesEqualNoCase) that accept takes (any entry when accept is empty): the
// exact spelling wins, else the first in name order. A folder that cannot
// be listed still gives the exact spelling.
std::optional<std::filesystem::path> FindNameNoCase(
    const std::filesystem::path& folder, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& accept = {});

// A file opened for positioned reads; every read is one system call.
class RandomAccessFile {
public:
    RandomAccessFile() = default;
    RandomAccessFile(RandomAccessFile&& other) noexcept;
    RandomAccessFile& operator=(RandomAccessFile&& other) noexcept;
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;
    ~RandomAccessFile();

    // Returns false and fills error when the file cannot be opened.
    bool open(const std::filesystem::path& path, std::string& error);
    bool isOpen() const noexcept;
    void close() noexcept;
    // Size in bytes at open time.
    uint64_t size() const noexcept { return size_; }
    // Reads up to n bytes at offset; returns the count read (short at the end
    // of the file), or -1 when the system refuses the read.
    int64_t readAt(uint64_t offset, void* buffer, size_t n) const noexcept;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    uint64_t size_ = 0;
};

} // namespace pilvane

namespace pilvane {

// The separator of the paths the user sees.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Paths travel through the program as UTF-8 text.
std::filesystem::path PathFromUtf8(const std::string& text);
std::string PathToUtf8(const std::filesystem::path& path);

// Paths as text files such as list files hold them, in the system's 8-bit
// code page: Windows-1252 on Windows, the bytes of the path (UTF-8)
// elsewhere. The way back fails for a path the code page cannot hold.
std::string LocalBytesToUtf8(std::string bytes);
std::optional<std::string> Utf8ToLocalBytes(const std::string& text);

} // namespace pilvane

namespace pilvane {

// Windows keeps settings in its registry; elsewhere a Wine prefix stands in.
#ifdef _WIN32
inline constexpr bool kHasRegistry = true;
#else
inline constexpr bool kHasRegistry = false;
#endif

// A text value under HKEY_LOCAL_MACHINE as a 32-bit program reads it (the
// 32-bit view of the registry) with the "A" call into a buffer of
// bufferBytes: without its terminating NUL, converted from the system code
// page to UTF-8. Nothing, with detail filled, when the key or value is
// missing, does not fit, is empty or holds a NUL, and always where there is
// no registry.
std::optional<std::string> ReadMachineRegistryText(const std::string& key, const std::string& valueName,
                                                   size_t bufferBytes, std::string& detail);

// The folder Windows keeps every user's application data in (the common
// application-data folder), as a UTF-8 path. Nothing, with detail filled,
// where it cannot be told, and always where there is no registry.
std::optional<std::string> CommonAppDataFolder(std::string& detail);

// The Wine prefix Windows programs run in: WINEPREFIX when set, else
// ~/.wine. Nothing, with detail filled, when neither can be told.
std::optional<std::filesystem::path> DefaultWinePrefix(std::string& detail);

} // namespace pilvane

namespace pilvane {

// The folder that temporary files go to, and the environment variable that
// sets it: on Windows GetTempPath's (TMP, then TEMP, then the profile
// folder); elsewhere the first writable folder of firstVariable (when given),
// TMPDIR, /var/tmp, /usr/tmp and /tmp. variable names the one that was set,
// or when none was, the one that would set it (TMP, TMPDIR).
struct TempFolder {
    std::filesystem::path path;
    std::string variable;
};
TempFolder SystemTempFolder(const char* firstVariable = nullptr);

// Forces a file's content to disk.
bool FlushFileToDisk(const std::filesystem::path& path, std::string& error);

// Gives `to` the permissions of `from`, and its owner and group when the
// program runs as root (elsewhere the owner cannot be given away). Windows:
// nothing to do, the new file takes the folder's inherited access rules.
bool CopyFileOwnerAndMode(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

// Puts `from` in the place of `to` in one step: at every instant `to` names
// either the old file or the new one, never nothing.
bool ReplaceFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

// A file written in full before it takes the place of its target: it is
// created new beside the target (never over a file that exists), flushed to
// disk and moved into place in one step by commit(). Until then, and on
// every failure, the target keeps its old content; a file that was not
// committed is removed when the object goes.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    bool create(const std::filesystem::path& target, std::string& error);
    // Buffered; the first failure is kept and returned by commit().
    void write(std::string_view bytes);
    bool commit(std::string& error);
    // The temporary file's path, while there is one.
    const std::filesystem::path& path() const noexcept { return temp_; }

private:
    bool flushBuffer();
    void discard() noexcept;

    std::filesystem::path target_, temp_;
    std::string buffer_;
    std::string error_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

} // namespace pilvane

namespace pilvane {

// The program's arguments as UTF-8 (on Windows read again from the wide
// command line, since argv holds them in the ANSI code page).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

} // namespace pilvane
