// The backup offer before, and the repair and compaction after, every bulk
// change of the navaid table.
#pragma once

#include "UserDialog.h"

#include <filesystem>
#include <string>

namespace pilvane {

inline constexpr const char* kBackupQuestion =
    "Would you like Pilvane to automatically make a backup of the Corvath database before it is updated? If yes, "
    "the database will be copied to Kvfdb.bak.";
inline constexpr const char* kCompactErrorMessage =
    "Error compacting database. However, the database may still function properly.";

// kvfdb.bak and kvfnew.mdb, beside the host database.
std::filesystem::path BackupPathFor(const std::filesystem::path& hostDb);
std::filesystem::path WorkFilePathFor(const std::filesystem::path& hostDb);

// Asks whether to back up; on Yes copies the host database over the backup.
// Returns false, with error filled, when the copy the user asked for failed;
// the caller then ends with its own failure message.
bool OfferBackup(UserDialog& ui, const std::filesystem::path& hostDb, std::string* error = nullptr);

// Checks and compacts the host database through the work file, then puts the
// work file in its place. Shows its own message on failure and never throws;
// the result is for callers that report to a terminal.
bool CompactHostDatabase(UserDialog& ui, const std::filesystem::path& hostDb);

// The same with the final replace step given, so tests can make it fail.
using FileReplacer = bool (*)(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);
bool CompactHostDatabase(UserDialog& ui, const std::filesystem::path& hostDb, FileReplacer replace);

// Busy pointer on for the life of the object, also when a step throws.
class BusyPointer {
public:
    explicit BusyPointer(UserDialog& ui) : ui_(ui) { ui_.setBusy(true); }
    ~BusyPointer() { restore(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    void restore()
    {
        if (on_)
            ui_.setBusy(false);
        on_ = false;
    }

private:
    UserDialog& ui_;
    bool on_ = true;
};

} // namespace pilvane
