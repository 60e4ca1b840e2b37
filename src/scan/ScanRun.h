// The scan run: every file of the list through the BGL reader into WPS.
#pragma once

#include "NavaidWriter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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

struct ReadAheadLimits; // ReadAhead.h
struct FileBatch;

// ScanFiles with the read-ahead's limits given (tests use small ones).
ScanOutcome ScanFilesReadingAhead(Conversation& ui, const ScanRequest& request, ScanCounters& counters,
                                  const ReadAheadLimits& limits);

// The per-file results of a run and their hand-over: a file's counters
// count only once a commit holds its rows. The counters only grow between
// commits, so the state a commit saved lies between some file's start and end.
class ScanFileResults {
public:
    explicit ScanFileResults(const ScanRequest& request) : request_(request) {}

    void reserve(size_t n);
    // A file begins with the counters at now.
    void begin(const ScanCounters& now);
    // The last file began and has no outcome yet.
    bool pending() const { return pending_; }
    void settle(FileOutcome how, std::string reason, const ScanCounters& reached);
    // Hands on the settled files whose rows the table now holds.
    void committed(const ScanCounters& held);
    // The run is over and held is what the table keeps: rows a failed
    // commit took back are no file's, and every entry is handed on.
    std::vector<FileResult> close(const ScanCounters& held);

private:
    const ScanRequest& request_;
    std::vector<FileResult> results_;
    std::vector<ScanCounters> starts_; // the counters when each file began
    size_t handedOn_ = 0;
    bool pending_ = false; // the last result waits for its outcome
};

// One scan run, from opening the database to the closing message. The files
// come in batches (ReadAhead); every way the run ends goes through one exit
// that stores what was counted, settles the file in hand and tells the user.
class ScanRun {
public:
    ScanRun(Conversation& ui, const ScanRequest& request, ScanCounters& counters);
    ScanRun(const ScanRun&) = delete;
    ScanRun& operator=(const ScanRun&) = delete;

    ScanOutcome run(const ReadAheadLimits& limits);

private:
    struct Ending; // how the run ended and what it tells

    std::optional<Ending> begin();
    Ending readFiles(const ReadAheadLimits& limits);
    void fileComing(size_t index);
    bool take(FileBatch&& batch);
    bool fileStarts(const FileBatch& batch);
    void write(const FileBatch& batch);
    void fileEnded(const FileBatch& batch);
    Ending failed(const std::exception& e) const;
    void closeDatabase();
    ScanOutcome end(Ending how);

    Conversation& ui_;
    const ScanRequest& request_;
    ScanCounters& counters_;
    Database db_;
    std::optional<NavaidWriter> writer_;
    std::optional<ScanCounters> lostFrom_; // the counters before a failed commit took rows back
    ScanFileResults results_;              // what each entry gave, for a per-file report
    int16_t filesScanned_ = 0;
    int refused_ = 0;
    std::optional<size_t> writing_; // the file whose rows are being written
    size_t done_ = 0;               // files written to their end
    bool missing_ = false;          // the run stopped at a missing file
    std::string currentEntry_;      // the file being read, for messages
    std::filesystem::path current_;
};

} // namespace pilvane
