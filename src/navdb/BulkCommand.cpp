#include "BulkCommand.h"

#include <exception>

namespace pilvane {

CommandOutcome RunBulkCommand(Conversation& ui, const std::filesystem::path& hostDb, const BulkCommand& command)
{
    if (!ui.question(command.question, command.warning))
        return {CommandResult::Declined, {}, false};

    std::string detail;
    try {
        std::string backupError;
        if (!OfferBackup(ui, hostDb, &backupError))
            detail = "the backup copy failed" + (backupError.empty() ? "" : ": " + backupError);
    } catch (const std::exception& e) {
        // The question or a path the library cannot convert: no backup either.
        detail = std::string("the backup copy failed: ") + e.what();
    }
    // Nothing touches the database after a backup the user asked for failed.
    if (!detail.empty()) {
        ui.failure(command.failureMessage, detail);
        return {CommandResult::Failed, detail, false};
    }

    if (command.notice)
        ui.notice(command.notice->id, command.notice->text);
    BusyPointer busy(ui);
    // One wait for other programs' locks for the whole command, compaction included.
    const auto budget = std::make_shared<LockWaitBudget>();
    if (const std::optional<std::string> failed = command.work(budget)) {
        if (command.pointerBackBeforeFailureMessage)
            busy.restore();
        ui.failure(command.failureMessage, *failed);
        busy.restore();
        return {CommandResult::Failed, *failed, false};
    }

    CompactOptions compact;
    compact.budget = budget;
    const CompactResult compacted = CompactHostDatabase(ui, hostDb, compact);
    busy.restore();
    ui.message(command.doneMessage);
    return {CommandResult::Completed, compacted.detail, compacted.ok};
}

} // namespace pilvane
