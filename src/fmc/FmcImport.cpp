/*
 * Swaps the contents of the WPS table for the airports and navaids of two data files, inside one
 * transaction. ReplaceWithFmcData opens the database, deletes the old rows and runs readDataFile
 * once per file; a usable line becomes an FmcEntry, then a WpsRow, which FmcRowWriter inserts and
 * counts. Trouble on that path travels as an exception up to ReplaceWithFmcData, which turns it
 * into a result with ok false and a detail. RunFmcImport hands lookup and replacement to
 * RunBulkCommand as its work step.
 */
#include "FmcImport.h"

#include "Backup.h"
#include "BulkCommand.h"
#include "Platform.h"
#include "Text.h"
#include "WpsRow.h"

#include <cmath>

namespace pilvane {

namespace {

namespace fs = std::filesystem;

// Reads one data file line by line; parse decides what each line is.
template <class Parse, class Add>
void readDataFile(const fs::path& path, FmcReplaceResult& result, Parse parse, Add add)
{
    const std::string where = PathToUtf8(path);
    FmcLineReader reader;
    std::string error;
    if (!reader.open(path, error))
        throw FmcImportError("cannot open " + where + ": " + error);
    // One entry serves the whole file. A failed parse can leave it half written, so add sees it
    // only after Usable.
    FmcEntry entry;
    std::string_view line;
    int64_t number = 0;
    const auto nextLine = [&] {
        try {
            return reader.next(line);
        } catch (const std::runtime_error& e) {
            throw FmcImportError("cannot read " + where + ": " + e.what());
        }
    };
    while (nextLine()) {
        // Passed-over lines count too, so an error names the line's real position in the file,
        // starting at 1.
        ++number;
        const FmcParse parsed = parse(line, entry);
        if (parsed == FmcParse::PassedOver) {
            ++result.passedOver;
            continue;
        }
        // One malformed line ends the import. An empty line is malformed as well, since its first
        // field has no blank behind it.
        if (parsed != FmcParse::Usable)
            throw FmcImportError(where + ", line " + std::to_string(number) + ": " + FmcParseText(parsed));
        add(entry);
    }
}

WpsRow fmcRow(const FmcEntry& entry, std::string_view type)
{
    WpsRow row;
    row.Name = Cp1252ToUtf8(Trimmed(entry.name));
    row.Group = kFmcGroup;
    row.Type = Cp1252ToUtf8(type);
    // The hemisphere lives in these two flags, so Lat and Lon below take magnitudes only: "S" 33.5
    // is stored as NS 0 with 33.5, and "W" 122.3 as WE -1 with 122.3.
    row.NS = entry.latHemisphere == "S" ? 0 : -1;
    row.WE = entry.lonHemisphere == "W" ? -1 : 0;
    row.Lat = FormatCoordinate(std::fabs(entry.latitude), 2);
    row.Lon = FormatCoordinate(std::fabs(entry.longitude), 3);
    return row;
}

} // namespace

WpsRow FmcAirportRow(const FmcEntry& entry)
{
    return fmcRow(entry, "A");
}

WpsRow FmcNavaidRow(const FmcEntry& entry)
{
    return fmcRow(entry, entry.typeLetter == "I" ? std::string_view("W") : std::string_view(entry.typeLetter));
}

FmcRowWriter::FmcRowWriter(Database& db) : db_(db), inserter_(db) {}

void FmcRowWriter::AddFmcAirport(const FmcEntry& entry)
{
    store(FmcAirportRow(entry));
}

void FmcRowWriter::AddFmcNavaid(const FmcEntry& entry)
{
    store(FmcNavaidRow(entry));
}

void FmcRowWriter::store(const WpsRow& row)
{
    const WpsInsertOutcome outcome = inserter_.insert(row);
    if (outcome.result == WpsInsertResult::Added) {
        ++added_;
        return;
    }
    // Disk full and I/O errors can make the engine roll the whole
    // transaction back; the rows before are gone, so the import must end.
    if (outcome.result == WpsInsertResult::Failed && !db_.inTransaction())
        throw FmcImportError("the database dropped the import: " + DescribeDbError(*outcome.error));
    // A failed insert that left the transaction open is counted here too, not just duplicates.
    ++refused_;
}

FmcReplaceResult ReplaceWithFmcData(const std::filesystem::path& hostDb, const SimFolder& folder,
                                    std::shared_ptr<LockWaitBudget> budget)
{
    FmcReplaceResult result;
    try {
        if (folder.empty())
            throw FmcImportError("no Flight Simulator folder");
        Database db = Database::open(hostDb, std::move(budget));
        db.setCacheSize(kWpsPageCacheKiB);
        {
            // One transaction for the deletion and every row: a failure
            // anywhere leaves the old table in place.
            Transaction transaction(db);
            // With the old rows gone first, a duplicate key can only clash with a row added
            // earlier in this import.
            db.exec("DELETE FROM WPS");
            FmcRowWriter writer(db);
            readDataFile(folder.airdata, result, ParseFmcAirport,
                         [&](const FmcEntry& entry) { writer.AddFmcAirport(entry); });
            readDataFile(folder.navdata, result, ParseFmcNavaid,
                         [&](const FmcEntry& entry) { writer.AddFmcNavaid(entry); });
            transaction.commit();
            // The writer ends with this block, so its totals are taken now; readDataFile counted
            // passedOver straight into result.
            result.added = writer.added();
            result.refused = writer.refused();
        }
        db.close();
        result.ok = true;
    } catch (const DbError& e) {
        // Drops the counts gathered before the failure, which describe rows that were rolled back.
        result = FmcReplaceResult{};
        result.detail = DescribeDbError(e);
    } catch (const std::exception& e) {
        result = FmcReplaceResult{};
        result.detail = e.what();
    }
    return result;
}

FmcImportOutcome RunFmcImport(Conversation& ui, const std::filesystem::path& hostDb, const SimFolderLookup& lookup)
{
    BulkCommand command;
    command.question = Question::ImportFmc;
    command.warning = kFmcWarning;
    command.notice = BulkCommand::Shown{Notice::FmcProceed, kFmcProceedMessage};
    command.failureMessage = kFmcErrorMessage;
    command.doneMessage = kFmcDoneMessage;
    // On failure the files and the database are already closed and the
    // work rolled back.
    command.work = [&](const std::shared_ptr<LockWaitBudget>& budget) -> std::optional<std::string> {
        // An empty optional means success and a string means failure, so each failing path
        // replaces an empty detail with a fallback text.
        try {
            const SimFolder folder = lookup(ui);
            if (folder.empty())
                return folder.detail.empty() ? "no Flight Simulator folder" : folder.detail;
            const FmcReplaceResult replaced = ReplaceWithFmcData(hostDb, folder, budget);
            if (!replaced.ok)
                return replaced.detail.empty() ? "unknown failure" : replaced.detail;
        } catch (const std::exception& e) {
            const std::string what = e.what();
            return what.empty() ? "unknown failure" : what;
        }
        return std::nullopt;
    };
    // The work closure borrows ui, hostDb and lookup by reference, so it must not be kept beyond
    // this call.
    return RunBulkCommand(ui, hostDb, command);
}

CommandResult ImportFmcData(Conversation& ui, const std::filesystem::path& hostDb)
{
    return RunFmcImport(ui, hostDb, [](Conversation& dialog) { return FindSimFolder(dialog); }).result;
}

} // namespace pilvane
