#include "ClearTable.h"

#include "Backup.h"
#include "HostDb.h"

namespace pilvane {

CommandResult ClearNavaidTable(UserDialog& ui, const std::filesystem::path& hostDb, ClearMode mode)
{
    if (!ui.question(mode == ClearMode::Entire ? kClearAllWarning : kClearKeepIntersectionsWarning))
        return CommandResult::Declined;
    // Nothing touches the database after a backup the user asked for failed.
    if (!OfferBackup(ui, hostDb)) {
        ui.message(kClearErrorMessage);
        return CommandResult::Failed;
    }

    BusyPointer busy(ui);
    try {
        Database db = Database::open(hostDb);
        // One statement in one transaction: all rows go, or none.
        Transaction transaction(db);
        if (mode == ClearMode::Entire)
            db.exec("DELETE FROM WPS");
        else
            // Exact comparison: "w" goes, a row without a Type stays.
            db.exec("DELETE FROM WPS WHERE Type <> 'W' COLLATE BINARY");
        transaction.commit();
        db.close();
    } catch (const DbError&) {
        busy.restore();
        ui.message(kClearErrorMessage);
        return CommandResult::Failed;
    }

    CompactHostDatabase(ui, hostDb);
    busy.restore();
    ui.message(kClearDoneMessage);
    return CommandResult::Completed;
}

} // namespace pilvane
