#include "ClearTable.h"

#include "HostDb.h"
#include "WpsInserter.h"

#include <memory>

namespace pilvane {

CommandOutcome RunClearNavaidTable(Conversation& ui, const std::filesystem::path& hostDb, ClearMode mode)
{
    const bool yes = mode == ClearMode::Entire
                         ? ui.question(Question::ClearEntire, kClearAllWarning)
                         : ui.question(Question::ClearKeepIntersections, kClearKeepIntersectionsWarning);
    if (!yes)
        return {CommandResult::Declined, {}, false};
    // Nothing touches the database after a backup the user asked for failed.
    std::string backupError;
    if (!OfferBackup(ui, hostDb, &backupError)) {
        ui.message(kClearErrorMessage);
        return {CommandResult::Failed, "the backup copy failed: " + backupError, false};
    }

    BusyPointer busy(ui);
    // One wait for other programs' locks for the whole command, compaction included.
    const auto budget = std::make_shared<LockWaitBudget>();
    try {
        Database db = Database::open(hostDb, budget);
        try {
            // The table must take the rows the scan and the import write.
            WpsInserter probe(db);
        } catch (const DbError& e) {
            throw DbError(e.kind(), e.engineCode(), std::string("the database has no usable WPS table: ") + e.what());
        }
        // One statement in one transaction: all rows go, or none.
        Transaction transaction(db);
        if (mode == ClearMode::Entire)
            db.exec("DELETE FROM WPS");
        else
            // Exact comparison: "w" goes, a row without a Type stays.
            db.exec(db.deleteAllButIntersectionsSql().c_str());
        transaction.commit();
        db.close();
    } catch (const DbError& e) {
        busy.restore();
        ui.message(kClearErrorMessage);
        return {CommandResult::Failed, DescribeDbError(e), false};
    }

    CompactOptions compact;
    compact.budget = budget;
    const CompactResult compacted = CompactHostDatabase(ui, hostDb, compact);
    busy.restore();
    ui.message(kClearDoneMessage);
    return {CommandResult::Completed, compacted.detail, compacted.ok};
}

CommandResult ClearNavaidTable(Conversation& ui, const std::filesystem::path& hostDb, ClearMode mode)
{
    return RunClearNavaidTable(ui, hostDb, mode).result;
}

} // namespace pilvane
