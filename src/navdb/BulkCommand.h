// The frame every bulk change of the navaid table runs in: warning, backup
// offer, busy pointer, one lock budget, the work, compaction, closing message.
#pragma once

#include "Backup.h"
#include "Conversation.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pilvane {

struct BulkCommand {
    Question question;            // the warning's id
    const char* warning;          // answered No: nothing changes
    // Shown after the backup offer, before the pointer turns busy.
    struct Shown {
        Notice id;
        const char* text;
    };
    std::optional<Shown> notice;
    const char* failureMessage;
    const char* doneMessage;
    // The clear commands give the pointer back before their failure
    // message, the import after it.
    bool pointerBackBeforeFailureMessage = false;
    // The database work, under the busy pointer and charged to the
    // command's one lock budget, which the compaction then shares. Returns
    // why it failed, or nothing when it succeeded.
    std::function<std::optional<std::string>(const std::shared_ptr<LockWaitBudget>&)> work;
};

// Runs the command. A backup the user asked for that failed, or that threw,
// ends it before the database is touched; a failed compaction still ends
// with the closing message. The outcome's detail says why the command or
// its compaction failed.
CommandOutcome RunBulkCommand(Conversation& ui, const std::filesystem::path& hostDb, const BulkCommand& command);

} // namespace pilvane
