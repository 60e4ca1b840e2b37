// What the headless tool says, read as a newcomer reads it: help, plain
// words, the file a message is about, and nothing printed that means nothing.
#include "BglWriter.h"
#include "CliRunner.h"
#include "ListFile.h"
#include "OdbcSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace pilvane {
namespace {

using test::CliRun;
using test::Quoted;
using test::RunCli;

class CliMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::MakeHostDb(db);
        test::BglContent c;
        c.ndbs.push_back({"ONE", "FIRST", test::PackLat(1), test::PackLon(1)});
        c.ndbs.push_back({"TWO", "SECOND", test::PackLat(2), test::PackLon(2)});
        test::BuildBgl(c).save(dir / "a.bgl");
    }
    test::TempDir dir;
    std::filesystem::path db = dir / "kvfdb.mdb";
};

TEST_F(CliMessagesTest, EachCommandHasItsOwnHelpAndTheToolAVersion)
{
    struct Case {
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"scan --help", "Usage: pilvane-cli scan"},
        {"scan --db x.mdb -h", "Usage: pilvane-cli scan"},
        {"clear --help", "Usage: pilvane-cli clear"},
        {"import-fmc --help", "Usage: pilvane-cli import-fmc"},
        {"check --help", "Usage: pilvane-cli check [--db PATH] [--compact]"},
        {"--help", "pilvane-cli check [--db PATH] [--compact]"},
        {"--help", "pilvane-cli COMMAND --help"},
        {"--version", "pilvane-cli 2.1"},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    // The list-file rule for relative paths is told where the option is.
    EXPECT_NE(RunCli("scan --help").out.find("count from the folder"), std::string::npos);
}

TEST_F(CliMessagesTest, MessagesNameTheFileAndSpeakPlainly)
{
    // A damaged file: the quoted message stays, the details name the file and the byte.
    test::ByteWriter bad(300);
    bad.i32(78, 200).u8(200, 0x15).i32(205, 20).u8(220, 0x04).u8(221, 0x3A);
    bad.save(dir / "bad.bgl");
    std::filesystem::create_directory(dir / "folder.lst");
    test::WriteBytes(dir / "relative.lst", "no-such-file.bgl\r\n");
    test::WriteBytes(dir / "long.lst",
                     (dir / "a.bgl").string() + "\r\n" + std::string(kMaxListLineBytes + 1, 'x') + "\r\n");

    struct Case {
        std::string args;
        int status;
        std::vector<std::string> says;
        std::vector<std::string> never;
    };
    const Case cases[] = {
        {"scan --db " + Quoted(db) + " " + Quoted(dir / "bad.bgl"),
         1,
         {"There was an error processing the *.bgl file listed.",
          "Details: " + (dir / "bad.bgl").string() + ": NDB frequency digit above 9 (at byte 220)"},
         {}},
        {"scan --db " + Quoted(db) + " --list " + Quoted(dir / "folder.lst"),
         1,
         {"cannot read the list file", "it is a folder, not a list file"},
         {"basic_filebuf", "Added"}},
        // A line no path can be: the list is refused, and the line named.
        {"scan --db " + Quoted(db) + " --list " + Quoted(dir / "long.lst"),
         1,
         {kListLineTooLong, "Details: " + (dir / "long.lst").string() + ": line 2 is longer than 32,767 bytes"},
         {"Added", "File error"}},
        // A list line counts from the program's folder: the message shows where it looked.
        {"scan --db " + Quoted(db) + " --list " + Quoted(dir / "relative.lst"),
         1,
         {"File error. Path to file not correct.", "Details: no such file: no-such-file.bgl (",
          "no-such-file.bgl)"},
         {}},
        // No database, nothing counted: no table of zeros.
        {"scan --db " + Quoted(dir / "none.mdb") + " " + Quoted(dir / "a.bgl"),
         1,
         {"Could not open the Corvath database"},
         {"Added", "Duplicate"}},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        for (const std::string& s : c.says)
            EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
        for (const std::string& s : c.never)
            EXPECT_EQ(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    }
}

TEST_F(CliMessagesTest, RefusedRowsAreCountedAtTheEndOfACompletedScan)
{
    std::filesystem::remove(db);
    test::MakeHostDb(db, "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT, \"Group\" TEXT, Type TEXT, "
                         "NS INTEGER, WE INTEGER, Lat TEXT, Lon TEXT, Frequency NUMERIC, CHECK (Name <> 'SECOND'));");
    const CliRun r = RunCli("scan --db " + Quoted(db) + " " + Quoted(dir / "a.bgl"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Uknown error on SECOND"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the table refused 1 row for other reasons than a duplicate"), std::string::npos) << r.out;
}

// A database its user cannot write: one message, why in the Details line,
// no line per refused row, and the status of a scan that stopped early.
TEST_F(CliMessagesTest, ReadOnlyDatabaseStopsTheScanWithOneMessage)
{
    test::BglContent c;
    for (int i = 0; i < 50; ++i)
        c.ndbs.push_back({"N", "NDB " + std::to_string(i), test::PackLat(10 + i % 50), test::PackLon(i)});
    test::BuildBgl(c).save(dir / "many.bgl");
    const test::ReadOnlyFile readOnly(db);
    if (!readOnly.why().empty())
        GTEST_SKIP() << readOnly.why();
    std::vector<std::filesystem::path> locations = {db};
    if (test::OdbcDriverRegistered(test::kOdbcDriver))
        locations.push_back(test::OdbcLocation(db));
    for (const std::filesystem::path& location : locations) {
        SCOPED_TRACE(location.string());
        const CliRun r = RunCli("scan --db " + Quoted(location) + " " + Quoted(dir / "many.bgl"));
        EXPECT_EQ(r.status, 1) << r.out;
        const std::string said = "Could not write to the Corvath database " + LocationForMessages(location) +
                                 ". It cannot be written to. Scan will be aborted.";
        const size_t at = r.out.find(said);
        EXPECT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(said, at + 1), std::string::npos) << "said once\n" << r.out;
        EXPECT_NE(r.out.find("Details: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("readonly"), std::string::npos) << "the engine's text\n" << r.out;
        EXPECT_EQ(r.out.find("Uknown error on"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("the table refused"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("NDB              0          0"), std::string::npos) << r.out;
    }
    EXPECT_EQ(test::CountRows(db), 0);
}

TEST_F(CliMessagesTest, TheImportSpeaksOfTheTerminalNotOfAScreen)
{
    std::filesystem::create_directory(dir / "fs");
    test::WriteBytes(dir / "fs" / "airdata.fmc", "EFHK 0179 N 60 19.03 E 024 57.80 Helsinki-Vantaa\r\n");
    test::WriteBytes(dir / "fs" / "navdata.fmc", "HEL VOR N 60 18.45 E 024 55.93\r\n");
    const CliRun r = RunCli("import-fmc --yes --db " + Quoted(db) + " --folder " + Quoted(dir / "fs"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Please do not disturb the Pilvane screen"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("this can take a few minutes"), std::string::npos) << r.out;
}

} // namespace
} // namespace pilvane
