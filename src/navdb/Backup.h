// The backup offer before, and the repair and compaction after, every bulk
// change of the navaid table.
#pragma once

#include "HostDb.h"
#include "HostPaths.h"
#include "Platform.h"
#include "Conversation.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace pilvane {

inline constexpr const char* kBackupQuestion =
    "Would you like Pilvane to automatically make a backup of the Corvath database before it is updated? If yes, "
    "the database will be copied to Kvfdb.bak.";
inline constexpr const char* kCompactErrorMessage =
    "Error compacting database. However, the database may still function properly.";

// An ODBC data source is no file: there is nothing to copy or compact.
inline constexpr const char* kBackupSkippedMessage =
    "Backup skipped: the database is an ODBC data source, not a file.";
inline constexpr const char* kCompactSkippedMessage =
    "Compaction skipped: the database is an ODBC data source, not a file.";

// kvfdb.bak and kvfnew.mdb, beside the host database.
std::filesystem::path BackupPathFor(const std::filesystem::path& hostDb);
// A full disk met while the engine compacts: when it is the temporary
// folder's disk that has no room for the copy, the text that names that
// folder and the variable that sets it; nothing otherwise.
std::optional<std::string> FullTempFolderText(const std::filesystem::path& hostDb, const DbError& e);
std::filesystem::path WorkFilePathFor(const std::filesystem::path& hostDb);

// The file-system steps that put a new file in an old one's place. Tests
// swap them to make one fail or to see their order.
struct FileSteps {
    std::function<bool(const std::filesystem::path&, std::string&)> flush = &FlushFileToDisk;
    std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to, std::string&)> replace =
        &ReplaceFileAtomically;
};

// Asks whether to back up; on Yes copies the host database over the backup.
// Returns false, with error filled, when the copy the user asked for failed;
// the caller then ends with its own failure message.
bool OfferBackup(Conversation& ui, const std::filesystem::path& hostDb, std::string* error = nullptr,
                 const FileSteps& steps = {});

// How the compacted database takes the old one's place.
enum class CompactRoute {
    // The engine rebuilds the file where it lies, under its own lock and
    // through its journal: other programs' connections stay valid, and the
    // file keeps its identity, so a link stays a link and owner and
    // permissions stay as they were. The default, for the engine in use.
    InPlace,
    // The engine writes a compacted copy to the work file, which then
    // replaces the database in one step: for engines that cannot compact a
    // file in place.
    WorkFile,
};

struct CompactOptions {
    CompactRoute route = CompactRoute::InPlace;
    FileSteps files; // the work-file route's last steps
    // The calling command's waiting time for locks; a fresh one when empty.
    std::shared_ptr<LockWaitBudget> budget;
    // Called on the work file once the engine has written it, before it is
    // checked: tests change it to see the check at work.
    std::function<void(const std::filesystem::path& workFile)> workFileWritten;
};

struct CompactResult {
    bool ok = false;
    std::string detail; // why it failed
};

// Checks the host database and compacts it. A work file left from an
// earlier compaction stops every compaction, on either route, and is never
// removed here. An engine that cannot compact in place takes the work-file
// route; an ODBC data source is left alone, with a message saying so. Shows its own message on failure and never throws; the
// result is for callers that report to a terminal.
CompactResult CompactHostDatabase(Conversation& ui, const std::filesystem::path& hostDb,
                                  const CompactOptions& options = {});

// How a bulk command ended.
enum class CommandResult {
    Completed, // done; its closing message has been shown
    Declined,  // the user answered No to its warning; nothing changed
    Failed,    // its failure message has been shown
};

// How a bulk command ended, with what a terminal shows beyond the messages.
struct CommandOutcome {
    CommandResult result = CommandResult::Failed;
    std::string detail;     // why the command, or its compaction, failed
    bool compacted = false; // a completed command also compacted the database
};

} // namespace pilvane
