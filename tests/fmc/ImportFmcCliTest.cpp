// pilvane-cli import-fmc as a user runs it: exit status, messages, table.
#include "CliRunner.h"
#include "FakeWinePrefix.h"
#include "Find98.h"
#include "FmcImport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace pilvane::test {
namespace {

namespace fs = std::filesystem;

// Every test starts from its own temporary folder: a database holding the single row OLD, and a
// Wine prefix whose FS2000 folder has one good airport line and one good navaid line. The tests
// run the tool on that database, then judge it by exit status, output text and row count. A count
// of 1 goes with an import that changed nothing. A count of 2 means the two lines of the data
// files replaced OLD, since adding them to it would give 3.
class ImportFmcCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::MakeHostDb(db);
        Database d = Database::open(db);
        d.exec("INSERT INTO WPS (Name, Type, Lat, Lon) VALUES ('OLD', 'A', '1', '1')");
        d.close();
        wine.folder("FS2000", {});
        wine.simFolder("C:\\FS2000");
        // The airport line needs the blank before its carriage return, or it would be refused. In
        // the navaid line the longitude minutes are the whole rest, so it needs none.
        writeFiles("AAA x N 1 0 E 2 0 \r\n", "CCC VOR N 5 0 E 6 0\r\n");
    }

    void writeFiles(const std::string& airdata, const std::string& navdata)
    {
        test::WriteBytes(fmc / "airdata.fmc", airdata);
        test::WriteBytes(fmc / "navdata.fmc", navdata);
    }

    std::string dbArg() const { return "import-fmc --db " + Quoted(db); }

    // The order of these members matters: each initializer uses those above it, and the temporary
    // folder, declared first, is destroyed last.
    test::TempDir dir;
    fs::path db = dir / "kvfdb.mdb";
    test::WinePrefix wine{dir / "prefix"};
    fs::path prefix = wine.root();
    fs::path fmc = prefix / "drive_c" / "FS2000";
};

TEST_F(ImportFmcCliTest, ImportsFromTheGivenFolderOrTheWinePrefix)
{
    CliRun r = RunCli(dbArg() + " --folder " + Quoted(fmc) + " --yes");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.says("Updating the Corvath database; this can take a few minutes.")) << r.out;
    EXPECT_TRUE(r.says(kFmcDoneMessage)) << r.out;
    EXPECT_EQ(test::CountRows(db), 2);

    // Without --folder the tool has to find the data files through the prefix. The table goes from
    // 2 rows to 2 airports plus 1 navaid, and the backup holds the 2 rows from before this import.
    writeFiles("AAA x N 1 0 E 2 0 \r\nBBB x N 1 0 E 2 0 \r\n", "CCC VOR N 5 0 E 6 0\r\n");
    r = RunCli(dbArg() + " --yes --backup", "WINEPREFIX=" + Quoted(prefix));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test::CountRows(db), 3);
    EXPECT_EQ(test::CountRows(dir / "kvfdb.bak"), 2);
}

TEST_F(ImportFmcCliTest, FailuresAndRefusalsGiveANonZeroStatusAndKeepTheTable)
{
    // Status 1 stands for an import that was refused or failed, 2 for a command line that could
    // not be understood. Each text in says must appear in the output.
    struct Case {
        const char* what;
        std::string args, environment;
        int status;
        std::vector<std::string> says;
    };
    const fs::path nowhere = dir / "nowhere";
    const Case cases[] = {
        {"warning not answered", dbArg() + " --folder " + Quoted(fmc), "", 1, {kFmcWarning, "--yes"}},
        {"no registry entry", dbArg() + " --yes", "WINEPREFIX=" + Quoted(nowhere), 1,
         {kSimFolderMessage, kFmcErrorMessage, "Details:"}},
        {"folder without the files", dbArg() + " --yes --folder " + Quoted(nowhere), "", 1, {kFmcErrorMessage}},
        {"unknown option", dbArg() + " --frobnicate", "", 2, {"--frobnicate"}},
        {"option without its value", dbArg() + " --folder", "", 2, {"--folder needs a value"}},
    };
    // The cases share one database, so each of them must leave the table as it was for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun r = RunCli(c.args, c.environment);
        EXPECT_EQ(r.status, c.status) << r.out;
        for (const std::string& text : c.says)
            EXPECT_TRUE(r.says(text)) << text << "\n" << r.out;
        EXPECT_FALSE(r.says(kFmcDoneMessage)) << r.out;
        EXPECT_EQ(test::CountRows(db), 1);
    }

    // The second airport line ends right after its last field, without the blank it needs, so the
    // import fails although the first line is good.
    writeFiles("AAA x N 1 0 E 2 0 \r\nBAD x N 1 0 E 2 0\r\n", "");
    const CliRun r = RunCli(dbArg() + " --yes --folder " + Quoted(fmc));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(r.says("airdata.fmc, line 2")) << r.out;
    EXPECT_EQ(test::CountRows(db), 1);
}

// The window goes on to its closing message after a failed compaction; the
// tool says so with its status and why in its Details line.
TEST_F(ImportFmcCliTest, FailedCompactionFails)
{
    const fs::path work = dir / "kvfnew.mdb";
    // A file already at the work path makes the compaction fail. The import before it still
    // counts, hence the 2 rows below, and the file must keep its bytes.
    test::WriteBytes(work, "stale");
    const CliRun r = RunCli(dbArg() + " --folder " + Quoted(fmc) + " --yes");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(r.says(kCompactErrorMessage)) << r.out;
    EXPECT_TRUE(r.says(kFmcDoneMessage)) << r.out;
    EXPECT_TRUE(r.says("Details: The work file " + work.string() + " exists")) << r.out;
    EXPECT_EQ(test::CountRows(db), 2);
    EXPECT_EQ(test::ReadBytes(work), "stale");
}

} // namespace
} // namespace pilvane::test
