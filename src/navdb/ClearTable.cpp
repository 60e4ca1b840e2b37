#include "ClearTable.h"

#include "BulkCommand.h"
#include "HostDb.h"
#include "WpsInserter.h"

#include <memory>

namespace pilvane {

CommandOutcome RunClearNavaidTable(Conversation& ui, const std::filesystem::path& hostDb, ClearMode mode)
{
    BulkCommand command;
    const bool entire = mode == ClearMode::Entire;
    command.question = entire ? Question::ClearEntire : Question::ClearKeepIntersections;
    command.warning = entire ? kClearAllWarning : kClearKeepIntersectionsWarning;
    command.failureMessage = kClearErrorMessage;
    command.doneMessage = kClearDoneMessage;
    command.pointerBackBeforeFailureMessage = true;
    command.work = [&](const std::shared_ptr<LockWaitBudget>& budget) -> std::optional<std::string> {
        try {
            Database db = Database::open(hostDb, budget);
            try {
                // The table must take the rows the scan and the import write.
                WpsInserter probe(db);
            } catch (const DbError& e) {
                throw DbError(e.kind(), e.engineCode(),
                              std::string("the database has no usable WPS table: ") + e.what(), e.sqlState());
            }
            // One statement in one transaction: all rows go, or none.
            Transaction transaction(db);
            if (entire)
                db.exec("DELETE FROM WPS");
            else
                // Exact comparison: "w" goes, a row without a Type stays.
                db.exec(db.deleteAllButIntersectionsSql().c_str());
            transaction.commit();
            db.close();
        } catch (const DbError& e) {
            return DescribeDbError(e);
        }
        return std::nullopt;
    };
    return RunBulkCommand(ui, hostDb, command);
}

CommandResult ClearNavaidTable(Conversation& ui, const std::filesystem::path& hostDb, ClearMode mode)
{
    return RunClearNavaidTable(ui, hostDb, mode).result;
}

} // namespace pilvane
