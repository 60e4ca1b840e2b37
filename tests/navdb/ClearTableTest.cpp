#include "Backup.h"
#include "ClearTable.h"
#include "ScriptedDialog.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace pilvane {
namespace {

using test::ScriptedDialog;
using test::TempDir;

class ClearTableTest : public ::testing::Test {
protected:
    void SetUp() override { fill(); }

    // Rows of every Type the table can hold, a NULL and an empty one included.
    void fill()
    {
        std::filesystem::remove(db);
        test::MakeHostDb(db);
        Database d = Database::open(db);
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

    TempDir dir;
    std::filesystem::path db = dir / "kvfdb.mdb";
    ScriptedDialog ui;
};

TEST_F(ClearTableTest, BothCommandsDeleteTheirRowsFramedByBackupAndCompaction)
{
    struct Case {
        ClearMode mode;
        const char* warning;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {ClearMode::Entire, kClearAllWarning, {}},
        {ClearMode::KeepIntersections, kClearKeepIntersectionsWarning, {"FIX", "NOTYPE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        fill();
        ui = ScriptedDialog();
        ui.answer(c.warning, true);
        ui.answer(kBackupQuestion, true);

        EXPECT_EQ(ClearNavaidTable(ui, db, c.mode), CommandResult::Completed);

        EXPECT_EQ(names(), c.left);
        EXPECT_EQ(test::CountRows(dir / "kvfdb.bak"), 8) << "the backup holds the table as it was";
        EXPECT_FALSE(std::filesystem::exists(dir / "kvfnew.mdb"));
        EXPECT_EQ(ui.log, (std::vector<std::string>{"question:" + std::string(c.warning),
                                                    "question:" + std::string(kBackupQuestion), "busy:on",
                                                    "busy:off", std::string("message:") + kClearDoneMessage}));
    }
}

TEST_F(ClearTableTest, NoToTheWarningChangesNothing)
{
    ui.answer(kClearAllWarning, false);
    const std::string before = test::ReadBytes(db);
    EXPECT_EQ(ClearNavaidTable(ui, db, ClearMode::Entire), CommandResult::Declined);
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(test::ReadBytes(db), before);
}

TEST_F(ClearTableTest, MissingDatabaseOrFailedBackupEndsWithTheErrorMessage)
{
    std::filesystem::remove(db);
    for (bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "backup asked for" : "no backup");
        ui = ScriptedDialog();
        ui.answer(kClearKeepIntersectionsWarning, true);
        ui.answer(kBackupQuestion, backup);
        EXPECT_EQ(ClearNavaidTable(ui, db, ClearMode::KeepIntersections), CommandResult::Failed);
        EXPECT_EQ(ui.messages, std::vector<std::string>{kClearErrorMessage});
        EXPECT_FALSE(ui.busy);
        EXPECT_FALSE(std::filesystem::exists(db)) << "never created";
    }
}

TEST_F(ClearTableTest, RefusedDeletionLeavesTheTableAsItWas)
{
    {
        Database d = Database::open(db);
        d.exec("CREATE TRIGGER keep_vor BEFORE DELETE ON WPS WHEN old.Type = 'V' "
               "BEGIN SELECT RAISE(ABORT, 'kept'); END;");
        d.close();
    }
    ui.answer(kClearAllWarning, true);
    ui.answer(kBackupQuestion, false);
    EXPECT_EQ(ClearNavaidTable(ui, db, ClearMode::Entire), CommandResult::Failed);
    EXPECT_EQ(names().size(), 8u) << "all or nothing";
    EXPECT_EQ(ui.log.back(), std::string("message:") + kClearErrorMessage);
    EXPECT_FALSE(ui.busy);
}

TEST_F(ClearTableTest, CompactionFailureIsReportedAndTheCommandStillCompletes)
{
    test::WriteBytes(dir / "kvfnew.mdb", "stale");
    ui.answer(kClearAllWarning, true);
    ui.answer(kBackupQuestion, false);
    EXPECT_EQ(ClearNavaidTable(ui, db, ClearMode::Entire), CommandResult::Completed);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{kCompactErrorMessage, kClearDoneMessage}));
    EXPECT_TRUE(names().empty());
    EXPECT_FALSE(ui.busy);
}

TEST_F(ClearTableTest, EmptyTableIsStillCompactedAndConfirmed)
{
    ui.answer(kClearAllWarning, true);
    ui.answer(kBackupQuestion, false);
    ASSERT_EQ(ClearNavaidTable(ui, db, ClearMode::Entire), CommandResult::Completed);
    ui = ScriptedDialog();
    ui.answer(kClearAllWarning, true);
    ui.answer(kBackupQuestion, false);
    EXPECT_EQ(ClearNavaidTable(ui, db, ClearMode::Entire), CommandResult::Completed);
    EXPECT_EQ(ui.messages, std::vector<std::string>{kClearDoneMessage});
}

} // namespace
} // namespace pilvane
