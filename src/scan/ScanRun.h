// The scan run: every file of the list through the BGL reader into WPS.
#pragma once

#include "NavaidWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pilvane {

inline constexpr const char* kScanMissingFileMessage = "File error. Path to file not correct. Scan will be aborted.";
inline constexpr const char* kScanErrorMessage =
    "There was an error processing the *.bgl file listed. Please make sure all .bgl files exist in the specified path.";
inline constexpr const char* kScanUnknownErrorPrefix = "Uknown error on ";
inline constexpr const char* kScanCompleteStatus = "Scan complete!";
inline constexpr const char* kScanCompleteMessage =
    "Scan complete! NAVAIDs in your selected BGLs have been added to your database.";
// Follows the count of files of the newer format that a run passed over.
inline constexpr const char* kNewerFormatSuffix =
    " files are in the newer scenery format (FS2004 and later), which Pilvane does not read.";

// The line that counts them ("N files are in ...").
std::string NewerFormatLine(int files);

struct ScanRequest {
    std::vector<std::string> files; // the file list, UTF-8 paths
    int16_t fileTotal = 0;          // ScanFileTotal, shown in the progress text
    ExcludeFilters filters;
    std::filesystem::path databasePath;  // the host database
    std::filesystem::path programFolder; // entries that are not full paths are read from here
};

enum class ScanResult { Completed, MissingFile, Failed, DatabaseUnavailable };

// How one list entry fared. NotRead: the run stopped before it, or at it
// for a reason that lies not in the file (the database).
enum class FileOutcome { NotRead, Read, NewerFormat, Damaged, Missing };

struct FileResult {
    FileOutcome outcome = FileOutcome::NotRead;
    std::string reason;    // Damaged: what was wrong with the file
    ScanCounters counters; // what the file added to the run's counters
};

struct ScanOutcome {
    ScanResult result = ScanResult::Completed;
    std::string detail; // what went wrong, for a log or a terminal
    int refusedRows = 0; // rows the table refused for other reasons than a duplicate
    int newerFormatFiles = 0; // files passed over as of the newer format
    std::vector<FileResult> files; // the entries the run reached, in list order
};

ScanOutcome ScanFiles(Conversation& ui, const ScanRequest& request, ScanCounters& counters);

} // namespace pilvane
