// The scan run: every file of the list through the BGL reader into WPS.
#pragma once

#include "NavaidWriter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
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
enum class ScanResult { Completed, MissingFile, Failed, DatabaseUnavailable, Stopped };

// Thrown by a front end out of yield() when the user stops the run (a
// terminal's interrupt): what was stored stays, and no message blames a file.
class ScanStopped : public std::runtime_error {
public:
    ScanStopped() : std::runtime_error("the scan was stopped") {}
};

// How one list entry fared. NotRead: the run stopped before it, or at it
// for a reason that lies not in the file (the database).
enum class FileOutcome { NotRead, Read, Damaged, Missing };

struct FileResult {
    FileOutcome outcome = FileOutcome::NotRead;
    std::string reason;    // Damaged: what was wrong with the file
    ScanCounters counters; // what the file added to the run's counters, as the table holds them
    bool rowsLost = false; // a failed commit took back rows the file had stored
};

struct ScanRequest {
    std::vector<std::string> files; // the file list, UTF-8 paths
    int16_t fileTotal = 0;          // ScanFileTotal, shown in the progress text
    ExcludeFilters filters;
    std::filesystem::path databasePath;  // the host database
    std::filesystem::path programFolder; // entries that are not full paths are read from here
    // Told each entry's result once, in list order, as soon as it can no
    // longer change: when a commit holds the file's rows, else when the run
    // ends (the entries it did not reach as NotRead). A report written from
    // it says only what the table holds.
    std::function<void(size_t index, const FileResult& result)> onFileFinal;
};

// Where a list entry is read from: an entry that is not a full path counts
// from the program's folder.
std::filesystem::path ResolveListEntry(const ScanRequest& request, const std::string& entry);

struct ScanOutcome {
    ScanResult result = ScanResult::Completed;
    std::string detail; // what went wrong, for a log or a terminal
    int refusedRows = 0;           // rows the table refused for other reasons than a duplicate
    std::vector<FileResult> files; // the entries the run reached, in list order
};

ScanOutcome ScanFiles(Conversation& ui, const ScanRequest& request, ScanCounters& counters);

} // namespace pilvane
