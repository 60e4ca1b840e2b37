// The clear and FMC buttons of the main window, run against a real host
// database with every question answered by the scripted dialog.
#include "Backup.h"
#include "FakeWinePrefix.h"
#include "ClearTable.h"
#include "FmcImport.h"
#include "UiTestSupport.h"

#include <cstdlib>

namespace pilvane::ui::test {
namespace {

// Each test starts with one row per type in the host database: FIELD as A, BEACON as N and FIX as
// W. The insert creates no table, so it has to come after UiTest::SetUp. Results are judged by
// reading the rows back from the file, not by what the window shows.
class BulkCommandsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        Database db = Database::open(hostDb());
        db.exec("INSERT INTO WPS (Name, Type, Lat, Lon) VALUES ('FIELD', 'A', '1', '1'), ('BEACON', 'N', '2', '2'),"
                "('FIX', 'W', '3', '3');");
        db.close();
    }
    std::filesystem::path hostDb() const { return program.path() / "kvfdb.mdb"; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& row : pilvane::test::ReadRows(hostDb()))
            out.push_back(row.Name);
        return out;
    }
};

TEST_F(BulkCommandsTest, ClearButtonsAskThenClearAndConfirm)
{
    dialog.answer(Question::ClearEntire, false);
    dialog.answer(Question::ClearKeepIntersections, false);
    form->Command9->click();
    EXPECT_EQ(names().size(), 3u) << "No to the warning changes nothing";
    EXPECT_TRUE(dialog.messages().empty());

    dialog.answer(Question::ClearKeepIntersections, true);
    dialog.answer(Question::Backup, true);
    form->Command10->click();
    // Only the W row survives this button: FIELD (A) and BEACON (N) go, FIX stays.
    EXPECT_EQ(names(), std::vector<std::string>{"FIX"});
    EXPECT_EQ(dialog.messages(), std::vector<std::string>{kClearDoneMessage});
    EXPECT_TRUE(std::filesystem::exists(program.path() / "kvfdb.bak"));
    EXPECT_FALSE(dialog.busy);

    // FIX, which the other button spared, is the one row left, so an empty table here shows that
    // this button clears W rows too, and that refusing the backup does not stop it.
    dialog.answer(Question::ClearEntire, true);
    dialog.answer(Question::Backup, false);
    form->Command9->click();
    EXPECT_TRUE(names().empty());
}

TEST_F(BulkCommandsTest, AddToDatabaseImportsFromTheWinePrefixFolder)
{
#ifdef _WIN32
    GTEST_SKIP() << "reads the real registry on Windows";
#else
    // A Wine prefix whose registry points at C:\fs98, holding the two files.
    const pilvane::test::WinePrefix wine(data.path() / "prefix");
    const auto prefix = wine.root();
    wine.folder("FS98", {});
    wine.simFolder("C:\\fs98");
    // The folder is FS98 on disk but fs98 in the registry, so the import must find it whatever the
    // case.
    pilvane::test::WriteBytes(prefix / "drive_c" / "FS98" / "AIRDATA.FMC",
                              "EFHK 0179 N 60 19.03 E 024 57.80 Helsinki\r\n");
    pilvane::test::WriteBytes(prefix / "drive_c" / "FS98" / "NAVDATA.FMC",
                              "HEL VOR N 60 18.60 E 024 56.30\r\nXY NDB N 1 0 E 1 0\r\nRUSKI INT N 60 1 E 25 1\r\n");
    const char* saved = std::getenv("WINEPREFIX");
    // Copied because setenv may invalidate the text getenv returned; afterwards the saved pointer
    // only tells whether the variable was set.
    const std::string previous = saved ? saved : "";
    ::setenv("WINEPREFIX", prefix.c_str(), 1);

    dialog.answer(Question::ImportFmc, true);
    dialog.answer(Question::Backup, false);
    form->Command11->click();

    if (saved)
        ::setenv("WINEPREFIX", previous.c_str(), 1);
    else
        ::unsetenv("WINEPREFIX");
    EXPECT_EQ(dialog.messages(), (std::vector<std::string>{kFmcProceedMessage, kFmcDoneMessage}));
    // The three rows from SetUp are gone, so the import replaces the table instead of adding to
    // it; the XY line gives no row.
    EXPECT_EQ(names(), (std::vector<std::string>{"EFHK", "HEL", "RUSKI"}));
    EXPECT_EQ(pilvane::test::ReadRows(hostDb()).back().Type, "W");
    EXPECT_FALSE(dialog.busy);
#endif
}

} // namespace
} // namespace pilvane::ui::test
