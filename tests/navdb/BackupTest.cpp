#include "Backup.h"
#include "Platform.h"
#include "ScriptedDialog.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace pilvane {
namespace {

using test::ScriptedDialog;
using test::TempDir;

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::MakeHostDb(db);
        addRows(500);
    }

    void addRows(int n, const std::string& prefix = "ROW")
    {
        Database d = Database::open(db);
        Transaction t(d);
        Statement st = d.prepare("INSERT INTO WPS (Name, Type, Lat, Lon) VALUES (?, 'N', '000000', '0000000')");
        for (int i = 0; i < n; ++i) {
            st.bind(1, prefix + " " + std::to_string(i) + std::string(100, '.'));
            st.step();
            st.reset();
        }
        t.commit();
        st = Statement();
        d.close();
    }

    void deleteMostRows()
    {
        Database d = Database::open(db);
        d.exec("DELETE FROM WPS WHERE ID > 10");
        d.close();
    }

    TempDir dir;
    std::filesystem::path db = dir / "kvfdb.mdb";
    std::filesystem::path bak = dir / "kvfdb.bak";
    std::filesystem::path work = dir / "kvfnew.mdb";
    ScriptedDialog ui;
};

TEST_F(BackupTest, NoTouchesNothingAndYesReplacesTheBackup)
{
    ui.answer(kBackupQuestion, false);
    EXPECT_TRUE(OfferBackup(ui, db));
    EXPECT_FALSE(std::filesystem::exists(bak));
    EXPECT_EQ(ui.questions, std::vector<std::string>{kBackupQuestion});

    ui.answer(kBackupQuestion, true);
    EXPECT_TRUE(OfferBackup(ui, db));
    EXPECT_EQ(test::ReadBytes(bak), test::ReadBytes(db));

    addRows(50, "MORE");
    EXPECT_TRUE(OfferBackup(ui, db));
    EXPECT_EQ(test::ReadBytes(bak), test::ReadBytes(db)) << "the second backup replaces the first";
    EXPECT_EQ(test::CountRows(bak), 550);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(BackupTest, FailedCopyIsReportedAndKeepsTheOldBackup)
{
    ui.answer(kBackupQuestion, true);
    ASSERT_TRUE(OfferBackup(ui, db));
    const std::string previous = test::ReadBytes(bak);
    std::filesystem::remove(db);
    std::string error;
    EXPECT_FALSE(OfferBackup(ui, db, &error));
    EXPECT_NE(error.find("kvfdb.mdb"), std::string::npos);
    EXPECT_EQ(test::ReadBytes(bak), previous);
    EXPECT_FALSE(std::filesystem::exists(dir / "kvfdb.bak.part"));
}

TEST_F(BackupTest, CompactionGivesBackSpaceAndLeavesNoWorkFile)
{
    deleteMostRows();
    const auto before = std::filesystem::file_size(db);
    EXPECT_TRUE(CompactHostDatabase(ui, db));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_LT(std::filesystem::file_size(db), before);
    EXPECT_FALSE(std::filesystem::exists(work));
    EXPECT_EQ(test::CountRows(db), 10);
}

bool failingReplace(const std::filesystem::path&, const std::filesystem::path&, std::string& error)
{
    error = "refused";
    return false;
}

// Whatever step fails, the one message is shown and a whole, usable
// database stays under its name.
TEST_F(BackupTest, EveryFailingStepLeavesTheDatabaseUsable)
{
    deleteMostRows();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        FileReplacer replace;
        bool workFileLeft;
    };
    std::optional<Database> holder;
    const Case cases[] = {
        {"a stale work file", [&] { test::WriteBytes(work, "stale work file"); }, &ReplaceFileAtomically, true},
        {"another connection holds the database",
         [&] {
             holder.emplace(Database::open(db));
             holder->exec("BEGIN EXCLUSIVE");
         },
         &ReplaceFileAtomically, false},
        {"the replace step refused", [] {}, &failingReplace, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(work);
        ui = ScriptedDialog();
        const std::string stale = "stale work file";
        c.arrange();
        const auto sizeBefore = std::filesystem::file_size(db);

        EXPECT_FALSE(CompactHostDatabase(ui, db, c.replace));
        holder.reset();

        EXPECT_EQ(ui.messages, std::vector<std::string>{kCompactErrorMessage});
        EXPECT_EQ(std::filesystem::file_size(db), sizeBefore);
        EXPECT_EQ(test::CountRows(db), 10);
        EXPECT_EQ(std::filesystem::exists(work), c.workFileLeft);
        if (std::string(c.what) == "a stale work file") {
            EXPECT_EQ(test::ReadBytes(work), stale) << "a stale work file is never removed or overwritten";
        }
    }
}

TEST_F(BackupTest, ReadOnlyFolderFailsCleanly)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows ignores the read-only attribute of folders";
#else
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
#endif
    deleteMostRows();
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    EXPECT_FALSE(CompactHostDatabase(ui, db));
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(ui.messages, std::vector<std::string>{kCompactErrorMessage});
    EXPECT_EQ(test::CountRows(db), 10);
}

TEST_F(BackupTest, DamagedIndexIsRebuiltAndDamagedTableStopsTheCompaction)
{
    // An index whose stored definition no longer matches its content.
    {
        Database d = Database::open(db);
        d.exec("PRAGMA writable_schema = ON;"
               "UPDATE sqlite_schema SET sql = 'CREATE UNIQUE INDEX WPS_Key ON WPS(Lon, Lat, Type, Name)' "
               "WHERE name = 'WPS_Key';");
        d.close();
    }
    EXPECT_TRUE(CompactHostDatabase(ui, db));
    EXPECT_TRUE(ui.messages.empty());
    {
        Database d = Database::open(db);
        Statement check = d.prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.columnText(0), "ok");
    }

    // Table pages overwritten with junk: no index rebuild mends that.
    std::string bytes = test::ReadBytes(db);
    const size_t page = 4096;
    ASSERT_GT(bytes.size(), 4 * page);
    for (size_t i = 2 * page + 100; i < 3 * page; ++i)
        bytes[i] = static_cast<char>(i * 7);
    test::WriteBytes(db, bytes);
    EXPECT_FALSE(CompactHostDatabase(ui, db));
    EXPECT_EQ(ui.messages, std::vector<std::string>{kCompactErrorMessage});
    EXPECT_EQ(test::ReadBytes(db), bytes) << "a damaged database is left exactly as it was";
    EXPECT_FALSE(std::filesystem::exists(work));
}

} // namespace
} // namespace pilvane
