/*
 * Tests the two ways of clearing the WPS table, through ClearNavaidTable, which gives only the
 * result, and RunClearNavaidTable, which adds the detail and whether the database was compacted.
 * The fixture fills a temporary database with eight rows, and the answers are scripted before a
 * command runs. The tests then compare the outcome, the conversation and the rows left. Faults
 * before or during the deletion must end as Failed with the table as it was, while a failed
 * compaction is reported and still ends as Completed.
 */
#include "Backup.h"
#include "ClearTable.h"
#include "ScriptedConversation.h"
#include "ShortBusyTimeout.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace pilvane {
namespace {

using test::ScriptedConversation;
using test::ShortBusyTimeout;
using test::TempDir;

// The texts of the clear and backup steps as the user reads them, letter for letter.
TEST(ClearTexts, AreWordedExactly)
{
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(kClearAllWarning, "WARNING!!! You are about to permanantly remove all Airports, VOR's, NDB's, and "
                                   "Waypoint Intersections from the Corvath Database.  Are you sure you want to "
                                   "proceed with this action?");
    EXPECT_STREQ(kClearKeepIntersectionsWarning, "WARNING!!! You are about to permanantly remove all Airports, "
                                                 "VOR's, and NDB's from the Corvath Database.  Are you sure you "
                                                 "want to proceed with this action?");
    EXPECT_STREQ(kClearDoneMessage, "Action Completed!");
    EXPECT_STREQ(kClearErrorMessage, "Error in accessing database!");
    EXPECT_STREQ(kBackupQuestion, "Would you like Pilvane to automatically make a backup of the Corvath database "
                                  "before it is updated? If yes, the database will be copied to Kvfdb.bak.");
    EXPECT_STREQ(kCompactErrorMessage, "Error compacting database. However, the database may still function properly.");
}

class ClearTableTest : public ::testing::Test {
protected:
    void SetUp() override { fill(); }

    // Rows of every Type the table can hold, a NULL and an empty one included.
    void fill()
    {
        // Removing the old file lets a test call this again inside a loop and start from the same
        // eight rows. On a file that does not exist, the removal does nothing.
        std::filesystem::remove(db);
        test::MakeHostDb(db);
        Database d = Database::open(db);
        // Under KeepIntersections only FIX and NOTYPE are expected to stay. The match on 'W' is
        // exact, so 'w', 'W ' and the empty Type are deleted, while the row with a NULL Type is
        // kept.
        d.exec("INSERT INTO WPS (Name, Type, Lat, Lon) VALUES "
               "('AIRPORT', 'A', '1', '1'), ('NDB', 'N', '2', '2'), ('VOR', 'V', '3', '3'), "
               "('FIX', 'W', '4', '4'), ('LOWER', 'w', '5', '5'), ('NOTYPE', NULL, '6', '6'), "
               "('EMPTY', '', '7', '7'), ('PADDED', 'W ', '8', '8');");
        d.close();
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const auto& r : test::ReadRows(db))
            out.push_back(r.Name);
        return out;
    }

    void answerYes(ClearMode mode)
    {
        // A new conversation drops the answers and the log of an earlier pass, so the messages
        // compared afterwards belong to one run only.
        ui = ScriptedConversation();
        ui.answer(mode == ClearMode::Entire ? Question::ClearEntire : Question::ClearKeepIntersections, true);
        ui.answer(Question::Backup, false);
    }

    TempDir dir;
    std::filesystem::path db = dir / "kvfdb.mdb";
    ScriptedConversation ui;
    ShortBusyTimeout shortTimeout;
};

TEST_F(ClearTableTest, BothCommandsDeleteTheirRowsFramedByBackupAndCompaction)
{
    struct Case {
        ClearMode mode;
        Question question;
        const char* warning;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {ClearMode::Entire, Question::ClearEntire, kClearAllWarning, {}},
        {ClearMode::KeepIntersections, Question::ClearKeepIntersections, kClearKeepIntersectionsWarning,
         {"FIX", "NOTYPE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        // The first pass empties the table, so the second needs it filled again. The kvfdb.bak of
        // the first pass is still there by then, so the second backup also meets an existing file.
        fill();
        ui = ScriptedConversation();
        ui.answer(c.question, true);
        ui.answer(Question::Backup, true);

        EXPECT_EQ(ClearNavaidTable(ui, db, c.mode), CommandResult::Completed);

        EXPECT_EQ(names(), c.left);
        EXPECT_EQ(test::CountRows(dir / "kvfdb.bak"), 8) << "the backup holds the table as it was";
        // The work file of the compaction must not outlive a successful run, since a leftover one
        // blocks the next compaction.
        EXPECT_FALSE(std::filesystem::exists(dir / "kvfnew.mdb"));
        // Comparing the whole log also proves that no compaction error was shown between the work
        // and the closing message.
        EXPECT_EQ(ui.log, (std::vector<std::string>{"question:" + std::string(c.warning),
                                                    "question:" + std::string(kBackupQuestion), "busy:on",
                                                    "busy:off", std::string("message:") + kClearDoneMessage}));
    }
}

TEST_F(ClearTableTest, NoToTheWarningChangesNothing)
{
    ui.answer(Question::ClearEntire, false);
    // Bytes are stricter than rows: a write that leaves the rows alone but changes the file would
    // show too.
    const std::string before = test::ReadBytes(db);
    EXPECT_EQ(ClearNavaidTable(ui, db, ClearMode::Entire), CommandResult::Declined);
    // A count of one means the backup was not even offered after the refusal.
    EXPECT_EQ(ui.questions().size(), 1u);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(test::ReadBytes(db), before);
}

TEST_F(ClearTableTest, MissingDatabaseOrFailedBackupEndsWithTheErrorMessage)
{
    std::filesystem::remove(db);
    // Each answer leads to a different place of failure. With a backup the copy finds no source;
    // without one the clearing itself has to notice that the file is missing.
    for (bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "backup asked for" : "no backup");
        ui = ScriptedConversation();
        ui.answer(Question::ClearKeepIntersections, true);
        ui.answer(Question::Backup, backup);
        EXPECT_EQ(ClearNavaidTable(ui, db, ClearMode::KeepIntersections), CommandResult::Failed);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{kClearErrorMessage});
        EXPECT_FALSE(ui.busy);
        // SQLite creates a missing file on opening unless told otherwise, so a failed run could
        // leave an empty database behind.
        EXPECT_FALSE(std::filesystem::exists(db)) << "never created";
    }
}

TEST_F(ClearTableTest, RefusedDeletionLeavesTheTableAsItWas)
{
    {
        Database d = Database::open(db);
        // AIRPORT and NDB were inserted ahead of VOR. A deletion going through the table in that
        // order has dropped two rows when the trigger aborts it, and both must come back.
        d.exec("CREATE TRIGGER keep_vor BEFORE DELETE ON WPS WHEN old.Type = 'V' "
               "BEGIN SELECT RAISE(ABORT, 'kept'); END;");
        d.close();
    }
    ui.answer(Question::ClearEntire, true);
    ui.answer(Question::Backup, false);
    EXPECT_EQ(ClearNavaidTable(ui, db, ClearMode::Entire), CommandResult::Failed);
    EXPECT_EQ(names().size(), 8u) << "all or nothing";
    // The message is the last entry and the pointer is no longer busy, so the pointer was restored
    // before the message appeared.
    EXPECT_EQ(ui.log.back(), std::string("message:") + kClearErrorMessage);
    EXPECT_FALSE(ui.busy);
}

TEST_F(ClearTableTest, CompactionFailureIsReportedAndTheCommandStillCompletes)
{
    // A file already at the work path makes the compaction refuse. Its content is compared at the
    // end to show that it was neither overwritten nor removed.
    test::WriteBytes(dir / "kvfnew.mdb", "stale");
    ui.answer(Question::ClearEntire, true);
    ui.answer(Question::Backup, false);
    const CommandOutcome outcome = RunClearNavaidTable(ui, db, ClearMode::Entire);
    EXPECT_EQ(outcome.result, CommandResult::Completed);
    EXPECT_FALSE(outcome.compacted);
    // The fixed message, then where the work file lies and what to do.
    const std::string hint = "The work file " + PathToUtf8(dir / "kvfnew.mdb") +
                             " exists (left from an earlier compaction); removing it allows the compaction.";
    // The user sees the fixed text and the hint in one message, followed by the usual
    // confirmation; the detail carries the hint alone.
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{std::string(kCompactErrorMessage) + "\n" + hint,
                                                     kClearDoneMessage}));
    EXPECT_EQ(outcome.detail, hint);
    EXPECT_TRUE(names().empty());
    EXPECT_FALSE(ui.busy);
    EXPECT_EQ(test::ReadBytes(dir / "kvfnew.mdb"), "stale");
}

// Another program's connection, idle across the clear, can still write to
// the database afterwards, and its row lands in the table.
TEST_F(ClearTableTest, IdleConnectionOfAnotherProgramStaysUsable)
{
    for (ClearMode mode : {ClearMode::Entire, ClearMode::KeepIntersections}) {
        SCOPED_TRACE(mode == ClearMode::Entire ? "entire" : "keep intersections");
        fill();
        Database other = Database::open(db);
        // SQLite reads a database file lazily, so this query makes the connection really use the
        // file before it falls idle.
        other.exec("SELECT count(*) FROM WPS");
        answerYes(mode);

        const CommandOutcome outcome = RunClearNavaidTable(ui, db, mode);
        ASSERT_EQ(outcome.result, CommandResult::Completed);
        EXPECT_TRUE(outcome.compacted) << outcome.detail;

        // If the clear had put another file in place of the database, this handle would write to
        // the old one and LATER would be missing from the table read below.
        other.exec("INSERT INTO WPS (Name, Type, Lat, Lon) VALUES ('LATER', 'N', '9', '9')");
        other.close();
        const std::vector<std::string> left = names();
        ASSERT_FALSE(left.empty());
        EXPECT_EQ(left.back(), "LATER");
    }
}

// A second connection holding a write lock: the command fails with its
// message and says why.
TEST_F(ClearTableTest, HeldDatabaseFailsAndSaysAnotherProgramUsesIt)
{
    // BEGIN IMMEDIATE blocks other writers but still admits readers, while BEGIN EXCLUSIVE can
    // shut out readers too. The command may thus be stopped at different points, yet must give the
    // same reason.
    for (const char* lock : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
        for (ClearMode mode : {ClearMode::Entire, ClearMode::KeepIntersections}) {
            SCOPED_TRACE(lock);
            Database holder = Database::open(db);
            holder.exec(lock);
            answerYes(mode);

            const CommandOutcome outcome = RunClearNavaidTable(ui, db, mode);
            // The lock has to go before the rows are counted, because names() reads the file
            // through a connection of its own.
            holder.exec("ROLLBACK");
            holder.close();

            EXPECT_EQ(outcome.result, CommandResult::Failed);
            EXPECT_NE(outcome.detail.find("another program is using the database"), std::string::npos)
                << outcome.detail;
            EXPECT_EQ(ui.messages(), std::vector<std::string>{kClearErrorMessage});
            EXPECT_FALSE(ui.busy);
            // The table is not refilled between passes, so a row lost in one pass would also fail
            // the later ones.
            EXPECT_EQ(names().size(), 8u);
        }
    }
}

// A WPS table of foreign fields is refused as the scan and the import refuse
// it, and left untouched.
TEST_F(ClearTableTest, ForeignWpsTableIsRefused)
{
    for (ClearMode mode : {ClearMode::Entire, ClearMode::KeepIntersections}) {
        std::filesystem::remove(db);
        // The values 'A' and 'W' look like types, but the table has no Type column. The refusal
        // must rest on the fields, not on the content.
        test::MakeHostDb(db, "CREATE TABLE WPS (Code TEXT, Kind TEXT); INSERT INTO WPS VALUES ('X', 'A'), ('Y', 'W');");
        answerYes(mode);
        const CommandOutcome outcome = RunClearNavaidTable(ui, db, mode);
        EXPECT_EQ(outcome.result, CommandResult::Failed);
        EXPECT_NE(outcome.detail.find("no usable WPS table"), std::string::npos) << outcome.detail;
        EXPECT_EQ(ui.messages(), std::vector<std::string>{kClearErrorMessage});
        Database d = Database::open(db);
        // Counted by plain SQL, as names() relies on a Name field that this table does not have.
        Statement count = d.prepare("SELECT count(*) FROM WPS");
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.columnInt(0), 2);
    }
}

TEST_F(ClearTableTest, EmptyTableIsStillCompactedAndConfirmed)
{
    ui.answer(Question::ClearEntire, true);
    ui.answer(Question::Backup, false);
    ASSERT_EQ(ClearNavaidTable(ui, db, ClearMode::Entire), CommandResult::Completed);
    // The table stays empty from the first run. Deleting no rows is not a failure, and the single
    // message shows that the compaction raised no error either.
    ui = ScriptedConversation();
    ui.answer(Question::ClearEntire, true);
    ui.answer(Question::Backup, false);
    EXPECT_EQ(ClearNavaidTable(ui, db, ClearMode::Entire), CommandResult::Completed);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kClearDoneMessage});
}

} // namespace
} // namespace pilvane
