// The FMC data import: replaces WPS with the entries of airdata.fmc and
// navdata.fmc from the Flight Simulator folder.
#pragma once

#include "Backup.h"
#include "Find98.h"
#include "FmcLine.h"
#include "HostDb.h"
#include "Conversation.h"
#include "WpsInserter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace pilvane {

inline constexpr const char* kFmcWarning =
    "Important! If you are adding entries from the Halvard Simulations database all previous entries will be "
    "removed. Are you sure you want to continue?";
inline constexpr const char* kFmcProceedMessage =
    "We are about to proceed with the database update. This can take a few minutes. Please do not disturb the "
    "Pilvane screen during this process.";
inline constexpr const char* kFmcErrorMessage = "Error adding to database.";
inline constexpr const char* kFmcDoneMessage = "Database has been updated!";
// The Group of every row the import writes.
inline constexpr const char* kFmcGroup = "Halvard";

// A failure that ends the import; the table is left as it was.
class FmcImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The rows of WPS for one line of airdata.fmc (Type "A") and of
// navdata.fmc (Type: the type letter, "I" written as "W").
WpsRow FmcAirportRow(const FmcEntry& entry);
WpsRow FmcNavaidRow(const FmcEntry& entry);

// Adds FMC rows to WPS through an open database, inside the caller's
// transaction. A row the table refuses (a duplicate key or any other
// refusal of the row) is dropped quietly; FmcImportError is raised only when
// the engine has dropped the whole transaction, since going on would then
// write rows outside it.
class FmcRowWriter {
public:
    explicit FmcRowWriter(Database& db);

    void AddFmcAirport(const FmcEntry& entry); // Type "A"
    void AddFmcNavaid(const FmcEntry& entry);  // Type: the type letter, "I" written as "W"

    int64_t added() const { return added_; }
    int64_t refused() const { return refused_; }

private:
    void store(const WpsRow& row);

    Database& db_;
    WpsInserter inserter_;
    int64_t added_ = 0;
    int64_t refused_ = 0;
};

struct FmcReplaceResult {
    bool ok = false;
    std::string detail; // what went wrong
    int64_t added = 0, refused = 0, passedOver = 0;
};

// The database work of the import in one transaction: deletes every row of
// WPS, then adds a row for every usable line of airdata.fmc and navdata.fmc.
// Any failure (a database or data file that will not open, a malformed line,
// a field that is not a number) rolls everything back, so the table is left
// exactly as it was. Shows nothing. Waits for other programs' locks as long
// as the budget allows (the usual timeout when none is given).
FmcReplaceResult ReplaceWithFmcData(const std::filesystem::path& hostDb, const SimFolder& folder,
                                    std::shared_ptr<LockWaitBudget> budget = nullptr);

// How the command finds the folder; it shows its own message on failure.
using SimFolderLookup = std::function<SimFolder(Conversation&)>;

using FmcImportOutcome = CommandOutcome;

// The whole command: warning, backup offer, notice, busy pointer, lookup,
// replacement, compaction, closing message. A backup copy that the user
// asked for and that failed ends the command before the database is touched.
// The outcome's detail says why the command or its compaction failed.
FmcImportOutcome RunFmcImport(Conversation& ui, const std::filesystem::path& hostDb, const SimFolderLookup& lookup);

// The whole "Add to Database" command, with the folder looked up.
CommandResult ImportFmcData(Conversation& ui, const std::filesystem::path& hostDb);

} // namespace pilvane
