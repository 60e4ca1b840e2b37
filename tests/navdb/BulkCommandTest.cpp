/*
 * Exercises the frame that bulk database commands run in: a warning question, a backup offer, an
 * optional notice, the busy pointer, the work and a closing message. A scripted conversation
 * supplies the answers and records the steps as texts in a log, so the order is tested by
 * comparing logs. One test drives the frame with stub work through its different endings. The
 * other sends the frame, both clear modes and the FMC import into a backup offer that breaks, and
 * expects the same kind of failure from each.
 */
#include "BulkCommand.h"
#include "ClearTable.h"
#include "FmcImport.h"
#include "ScriptedConversation.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pilvane {
namespace {

using test::ScriptedConversation;
using test::TempDir;

// Throws for the backup question alone. Other questions still reach the scripted answers, so a
// command gets past its warning before it meets the exception.
struct ThrowingBackupOffer : ScriptedConversation {
    bool question(Question id, const std::string& text) override
    {
        if (id == Question::Backup)
            throw std::runtime_error("the box cannot be shown");
        return ScriptedConversation::question(id, text);
    }
};

class BulkCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::MakeHostDb(db);
        Database d = Database::open(db);
        // The rows give the before and after comparison something to lose; an empty table would
        // look the same after a deletion.
        d.exec("INSERT INTO WPS (Name, Type, Lat, Lon) VALUES ('FIX', 'W', '1', '1'), ('NDB', 'N', '2', '2')");
        d.close();
    }

    // A command whose work the test sets.
    BulkCommand command(bool pointerFirst, std::function<std::optional<std::string>()> work)
    {
        BulkCommand c;
        c.question = Question::ClearEntire;
        c.warning = "sure?";
        // One flag sets both the notice and the pointer order, so a single case with pointerFirst
        // false covers the notice and a failure message shown while the pointer is still busy.
        if (!pointerFirst)
            c.notice = BulkCommand::Shown{Notice::FmcProceed, "wait"};
        c.failureMessage = "failed";
        c.doneMessage = "done";
        c.pointerBackBeforeFailureMessage = pointerFirst;
        // The work returns nullopt for success or a failure text. The stub ignores the lock wait
        // budget because it touches no database.
        c.work = [work](const std::shared_ptr<LockWaitBudget>&) { return work(); };
        return c;
    }

    // Must stay above db, whose initializer uses it: members are initialized in the order of their
    // declaration.
    TempDir dir;
    std::filesystem::path db = dir / "kvfdb.mdb";
};

// Each step in its place, on every way the command can end.
TEST_F(BulkCommandTest, RunsItsStepsInOrder)
{
    struct Case {
        const char* what;
        bool yes, pointerFirst;
        std::optional<std::string> failure;
        CommandResult result;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"declined", false, true, std::nullopt, CommandResult::Declined, {"question:sure?"}},
        {"done", true, true, std::nullopt, CommandResult::Completed,
         {"question:sure?", "question:" + std::string(kBackupQuestion), "busy:on", "busy:off", "message:done"}},
        {"failed, pointer first", true, true, "broken", CommandResult::Failed,
         {"question:sure?", "question:" + std::string(kBackupQuestion), "busy:on", "busy:off", "message:failed"}},
        {"failed, message first, after a notice", true, false, "broken", CommandResult::Failed,
         {"question:sure?", "question:" + std::string(kBackupQuestion), "message:wait", "busy:on", "message:failed",
          "busy:off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedConversation ui;
        ui.answer(Question::ClearEntire, c.yes);
        // No to the backup lets the command go on; only no to the warning declines it.
        ui.answer(Question::Backup, false);
        const CommandOutcome outcome = RunBulkCommand(ui, db, command(c.pointerFirst, [&] { return c.failure; }));
        EXPECT_EQ(outcome.result, c.result);
        // The text from the work, "broken", goes into the detail, while the user is shown the
        // fixed message "failed".
        EXPECT_EQ(outcome.detail, c.failure.value_or(""));
        EXPECT_EQ(outcome.compacted, c.result == CommandResult::Completed);
        EXPECT_EQ(ui.log, c.log);
        EXPECT_FALSE(ui.busy);
    }
}

// A backup offer that fails or throws ends every bulk command alike, before
// the work and with the table as it was.
TEST_F(BulkCommandTest, AFailedBackupOfferEndsEachCommandBeforeItsWork)
{
    using Run = std::function<CommandOutcome(ScriptedConversation&)>;
    struct Case {
        const char* what;
        Question warning;
        const char* failureMessage;
        Run run;
    };
    bool worked = false;
    const Case cases[] = {
        {"the frame", Question::ClearEntire, "failed",
         [&](ScriptedConversation& ui) {
             // Only the frame and the import can set this flag. For the two clear commands the
             // comparison of rows below shows that no work was done.
             return RunBulkCommand(ui, db, command(true, [&] {
                                       worked = true;
                                       return std::nullopt;
                                   }));
         }},
        {"clear entire", Question::ClearEntire, kClearErrorMessage,
         [&](ScriptedConversation& ui) { return RunClearNavaidTable(ui, db, ClearMode::Entire); }},
        {"clear all but intersections", Question::ClearKeepIntersections, kClearErrorMessage,
         [&](ScriptedConversation& ui) { return RunClearNavaidTable(ui, db, ClearMode::KeepIntersections); }},
        {"FMC import", Question::ImportFmc, kFmcErrorMessage, [&](ScriptedConversation& ui) {
             return RunFmcImport(ui, db, [&](Conversation&) {
                 worked = true;
                 return SimFolder{};
             });
         }},
    };
    const auto before = test::ReadRows(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The backup offer throws, as a front end may that cannot ask.
        ThrowingBackupOffer thrown;
        thrown.answer(c.warning, true);
        // A backup over a folder: the copy fails.
        std::filesystem::create_directory(BackupPathFor(db));
        ScriptedConversation failed;
        failed.answer(c.warning, true);
        failed.answer(Question::Backup, true);
        // Pointers to the base keep the override in force; storing the conversations by value
        // would slice off the throwing question.
        for (ScriptedConversation* ui : std::vector<ScriptedConversation*>{&thrown, &failed}) {
            worked = false;
            const CommandOutcome outcome = c.run(*ui);
            EXPECT_EQ(outcome.result, CommandResult::Failed);
            // A search that may only match at position 0 is a prefix test; the rest of the text
            // depends on the cause.
            EXPECT_EQ(outcome.detail.rfind("the backup copy failed: ", 0), 0u) << outcome.detail;
            EXPECT_EQ(ui->messages(), std::vector<std::string>{c.failureMessage});
            EXPECT_FALSE(worked);
            EXPECT_EQ(test::ReadRows(db), before);
        }
        std::filesystem::remove(BackupPathFor(db));
    }
}

} // namespace
} // namespace pilvane
