// The few operating-system calls the core needs, kept in one place so the
// rest of the core stays portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pilvane {

// The folder that holds the running executable.
std::filesystem::path ProgramFolder();

// A regular file that is neither hidden nor a system file (hidden on POSIX:
// the name begins with a dot). Folders and missing paths are not found.
bool IsPlainFile(const std::filesystem::path& path);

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

// Paths travel through the program as UTF-8 text.
std::filesystem::path PathFromUtf8(const std::string& text);
std::string PathToUtf8(const std::filesystem::path& path);

} // namespace pilvane

namespace pilvane {

// Forces a file's content to disk.
bool FlushFileToDisk(const std::filesystem::path& path, std::string& error);

// Gives `to` the permissions of `from`, and its owner and group when the
// program runs as root (elsewhere the owner cannot be given away). Windows:
// nothing to do, the new file takes the folder's inherited access rules.
bool CopyFileOwnerAndMode(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

// Puts `from` in the place of `to` in one step: at every instant `to` names
// either the old file or the new one, never nothing.
bool ReplaceFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

} // namespace pilvane

namespace pilvane {

// The program's arguments as UTF-8 (on Windows read again from the wide
// command line, since argv holds them in the ANSI code page).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

} // namespace pilvane
