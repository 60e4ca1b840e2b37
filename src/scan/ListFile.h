// List files (*.lst): one file-list entry a line, every line ended by CR LF.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pilvane {

inline constexpr size_t kMaxListEntries = 32767;
// Windows allows no longer path; a longer line is no entry but a damaged or
// wrong file, and holding it would cost memory for nothing.
inline constexpr size_t kMaxListLineBytes = 32767;

// What the window and pilvane-cli say of a list file with such a line.
inline constexpr const char* kListLineTooLong =
    "The list file has a line longer than 32,767 characters, which no path can be. The list stops before it.";

struct ListFileResult {
    std::vector<std::string> entries; // the lines read so far
    bool ok = true;                   // false: the file could not be read, the list is full, or a line too long
    bool full = false;                // the file holds more entries than the list; reading stopped at the limit
    std::string error;
    size_t longLine = 0; // the number (from 1) of a line over kMaxListLineBytes; reading stopped there
};

// A line ends at a carriage return (a line feed right after it is skipped)
// or at the end of the file; a lone line feed belongs to the line. Entries
// come back as UTF-8; on Windows the file's bytes are Windows-1252. Only a
// regular file is read, and only up to the size it had when opened.
ListFileResult ReadListFile(const std::filesystem::path& path);
std::vector<std::string> ParseListText(const std::string& bytes);

// Writes every entry followed by CR LF; an empty list makes an empty file.
// On Windows a path that Windows-1252 cannot hold fails the write. The list
// is written beside the file, flushed, and then takes the file's place in
// one step with its permissions: a failure leaves the old file whole, and
// error says why in the user's words. Through a link, the file the link
// names is replaced. A folder, a device or a file that may not be written
// is refused.
bool WriteListFile(const std::filesystem::path& path, const std::vector<std::string>& entries, std::string& error);

} // namespace pilvane
