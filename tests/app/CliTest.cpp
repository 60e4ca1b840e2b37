// The headless tool as a user runs it: exit status, messages, counters.
#include "BglWriter.h"
#include "CliRunner.h"
#include "OdbcSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#ifdef PILVANE_HAVE_ODBC
#include <odbcinst.h>
#endif

namespace pilvane {
namespace {

using test::CliRun;
using test::Quoted;
using test::RunCli;

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::MakeHostDb(db);
        test::BglContent c;
        c.ndbs.push_back({"ONE", "FIRST", test::PackLat(1), test::PackLon(1)});
        c.vors.push_back({"TWO", "SECOND", test::PackLat(2), test::PackLon(2), 10});
        c.airportsA.push_back({"THIRD FIELD", test::PackLat(3), test::PackLon(3)});
        test::BuildBgl(c).save(dir / "a.bgl");
    }
    test::TempDir dir;
    std::filesystem::path db = dir / "kvfdb.mdb";
};

TEST_F(CliTest, ScanReportsCountersAndExitStatus)
{
    CliRun r = RunCli("scan --db " + Quoted(db) + " " + Quoted(dir / "a.bgl"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Scan complete! NAVAIDs in your selected BGLs have been added to your database."),
              std::string::npos);
    EXPECT_NE(r.out.find("NDB              1          0"), std::string::npos) << r.out;
    EXPECT_EQ(test::CountRows(db), 3);

    // From a list file, twice: the second run counts duplicates.
    test::WriteBytes(dir / "files.lst", (dir / "a.bgl").string() + "\r\n");
    r = RunCli("scan --db " + Quoted(db) + " --exclude field --list " + Quoted(dir / "files.lst"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Airport          0          0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("VOR              0          1"), std::string::npos) << r.out;
}

// An ODBC data source is named as it stands; it has no file to back up or
// compact, and each command says so in one line and goes on.
TEST_F(CliTest, OdbcSourceIsScannedAndClearedWithoutBackupOrCompaction)
{
    if (!test::OdbcDriverRegistered(test::kOdbcDriver))
        GTEST_SKIP() << "the ODBC driver " << test::kOdbcDriver << " is not registered (odbcinst -q -d)";
    const std::string source = Quoted(test::OdbcLocation(db));
    CliRun r = RunCli("scan --db " + source + " " + Quoted(dir / "a.bgl"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("NDB              1          0"), std::string::npos) << r.out;
    EXPECT_EQ(test::CountRows(db), 3);

    r = RunCli("clear --all --backup --yes --db " + source);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Backup skipped: the database is an ODBC data source, not a file.\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Compaction skipped: the database is an ODBC data source, not a file.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(test::CountRows(db), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "kvfdb.bak"));
}

// A data source named by DSN=, or a driver registered under another name,
// gets the SQLite driver's defaults all the same: a missing file is refused
// and not created, and a held one costs the one wait of the command.
TEST_F(CliTest, DataSourcesGetTheSqliteDriversDefaultsWhateverTheirNames)
{
#if !defined(PILVANE_HAVE_ODBC) || defined(_WIN32)
    GTEST_SKIP() << "data sources are defined here in unixODBC's own files, which Wine's odbccp32 does not read";
#else
    if (!test::OdbcDriverRegistered(test::kOdbcDriver))
        GTEST_SKIP() << "the ODBC driver " << test::kOdbcDriver << " is not registered (odbcinst -q -d)";
    char library[1024] = {};
    SQLGetPrivateProfileString(test::kOdbcDriver, "Driver", "", library, sizeof library, "ODBCINST.INI");
    ASSERT_NE(library[0], '\0');
    const std::filesystem::path missing = dir / "none.mdb";
    // The driver under its own name and under another; data sources of both.
    test::WriteBytes(dir / "odbcinst.ini", std::string("[SQLite3]\nDriver=") + library +
                                               "\n[Corvath Store]\nDriver=" + library + "\n");
    test::WriteBytes(dir / "odbc.ini", "[corvath]\nDriver=SQLite3\nDatabase=" + db.string() +
                                           "\n[gone]\nDriver=SQLite3\nDatabase=" + missing.string() +
                                           "\n[store]\nDriver=Corvath Store\nDatabase=" + missing.string() + "\n");
    const std::string environment = "ODBCSYSINI=" + Quoted(dir.path()) + " ODBCINI=" + Quoted(dir / "odbc.ini");
    const std::string bgl = " " + Quoted(dir / "a.bgl");
    for (const std::string& source : {std::string("odbc:DSN=gone"), std::string("odbc:DSN=store"),
                                     "odbc:Driver={Corvath Store};Database=" + missing.string()}) {
        SCOPED_TRACE(source);
        const CliRun r = RunCli("scan --db " + Quoted(PathFromUtf8(source)) + bgl, environment);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("The file is missing or cannot be opened."), std::string::npos) << r.out;
        EXPECT_FALSE(std::filesystem::exists(missing)) << "Pilvane never creates its database";
    }

    CliRun r = RunCli("scan --db odbc:DSN=corvath" + bgl, environment);
    EXPECT_EQ(r.status, 0) << r.out;
    Database holder = Database::open(db);
    holder.exec("BEGIN EXCLUSIVE");
    const auto start = std::chrono::steady_clock::now();
    r = RunCli("scan --db odbc:DSN=corvath" + bgl, environment);
    const auto took = std::chrono::steady_clock::now() - start;
    holder.exec("ROLLBACK");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Another program is using it"), std::string::npos) << r.out;
    // Five seconds and a generous margin; the driver alone would wait 200.
    EXPECT_LT(took, std::chrono::seconds(15));

    // A program that only reads blocks the commit, not the rows before it;
    // a Timeout of the driver's own is part of the one wait, not added to it.
    test::BglContent fresh;
    fresh.ndbs.push_back({"NEW", "FRESH", test::PackLat(5), test::PackLon(5)});
    test::BuildBgl(fresh).save(dir / "b.bgl");
    Database reader = Database::open(db);
    reader.exec("BEGIN");
    Statement read = reader.prepare("SELECT count(*) FROM WPS");
    ASSERT_TRUE(read.step());
    const auto readerStart = std::chrono::steady_clock::now();
    r = RunCli("scan --db \"odbc:DSN=corvath;Timeout=1000\" " + Quoted(dir / "b.bgl"), environment);
    const auto readerTook = std::chrono::steady_clock::now() - readerStart;
    read = Statement();
    reader.exec("COMMIT");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Another program is using it"), std::string::npos) << r.out;
    EXPECT_LT(readerTook, std::chrono::seconds(15));
    EXPECT_EQ(test::CountRows(db), 3) << "the row taken back is not in the table";
#endif
}

// A password in a connection string never reaches the terminal.
TEST_F(CliTest, MessagesAboutAnOdbcSourceMaskItsPassword)
{
    if (!test::OdbcDriverRegistered(test::kOdbcDriver))
        GTEST_SKIP() << "the ODBC driver " << test::kOdbcDriver << " is not registered (odbcinst -q -d)";
    const std::string missing = PathToUtf8(test::OdbcLocation(dir / "none.mdb"));
    const std::string source = Quoted(PathFromUtf8(missing + ";PWD={se;cr}}et};uid=pilot"));
    const std::string masked = missing + ";PWD=***;uid=pilot";
    struct Case {
        std::string args, says;
    };
    const Case cases[] = {
        {"scan --db " + source + " " + Quoted(dir / "a.bgl"), "Could not open the Corvath database " + masked + "."},
        {"check --db " + source, "Database:  " + masked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("se;cr"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("et}"), std::string::npos) << r.out;
    }
}

TEST_F(CliTest, FailuresGiveAMessageAndANonZeroStatus)
{
    struct Case {
        std::string args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"scan --db " + Quoted(dir / "none.mdb") + " " + Quoted(dir / "a.bgl"), 1,
         "Could not open the Corvath database"},
        {"scan --db " + Quoted(db) + " " + Quoted(dir / "missing.bgl"), 1,
         "File error. Path to file not correct. Scan will be aborted."},
        {"scan --db " + Quoted(db) + " --list " + Quoted(dir / "none.lst"), 1, "cannot read the list file"},
        {"scan --db " + Quoted(db), 2, "give either --list"},
        {"scan --bogus", 2, "unknown option --bogus"},
        {"frobnicate", 2, "unknown command"},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "none.mdb"));
    EXPECT_EQ(RunCli("--help").status, 0);
}

TEST_F(CliTest, ClearAnswersItsQuestionsFromFlags)
{
    ASSERT_EQ(RunCli("scan --db " + Quoted(db) + " " + Quoted(dir / "a.bgl")).status, 0);

    CliRun r = RunCli("clear --all --db " + Quoted(db));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("[No]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("pilvane-cli: nothing was changed; --yes answers Yes to the warning.\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(test::CountRows(db), 3);

    r = RunCli("clear --keep-intersections --yes --backup --db " + Quoted(db));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Action Completed!"), std::string::npos) << r.out;
    EXPECT_EQ(test::CountRows(db), 0);
    EXPECT_EQ(test::CountRows(dir / "kvfdb.bak"), 3);

    r = RunCli("clear --all --yes --db " + Quoted(dir / "none.mdb"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error in accessing database!"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Details: cannot open"), std::string::npos) << r.out;
    EXPECT_EQ(RunCli("clear --yes --db " + Quoted(db)).status, 2);
}

#ifndef _WIN32
// The command run inside a mount namespace of its own (of a user namespace,
// so no privilege is needed) on a small file system mounted at folder:
// "$0" "$@" stand for the tool and its arguments. setup: shell commands run
// once the file system is there. Empty when this system allows no such
// namespace.
std::string OnSmallFileSystem(const std::filesystem::path& folder, uintmax_t kib, const std::string& setup)
{
    std::filesystem::create_directories(folder);
    if (test::RunProgram("/bin/true", "", "unshare -Urm").status != 0)
        return {};
    return "unshare -Urm sh -c 'mount -t tmpfs -o size=" + std::to_string(kib) + "k tmpfs " + Quoted(folder) +
           " && " + setup + " && exec \"$0\" \"$@\"'";
}

// A disk without room for what a bulk command writes: the Details line names
// the disk that is full.
TEST_F(CliTest, AFullDiskIsNamedForWhatDidNotFit)
{
    // More than the engine's page cache, so that the compaction's temporary
    // copy goes to disk.
    {
        Database d = Database::open(db);
        d.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
               "INSERT INTO WPS (Name, Type, Lat, Lon) SELECT 'WAYPOINT ' || i || hex(randomblob(20)), 'W', i, i FROM n");
    }
    const uintmax_t kib = std::filesystem::file_size(db) / 1024;
    const std::filesystem::path small = dir / "small";
    struct Case {
        const char* what;
        uintmax_t kib;
        std::string setup, args;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"the backup's disk, with room for half a copy", kib * 3 / 2 + 4, "cp " + Quoted(db) + " " + Quoted(small),
         "clear --all --backup --yes --db " + Quoted(small / "kvfdb.mdb"),
         {"Error in accessing database!", "kvfdb.bak: the disk that holds the backup is full"}},
        {"the temporary folder's disk", 64, "unset SQLITE_TMPDIR; export TMPDIR=" + Quoted(small),
         "clear --keep-intersections --yes --db " + Quoted(db),
         {"Error compacting database. However, the database may still function properly.\nThe disk that holds the "
          "temporary folder " + small.string() + " is full; the environment variable TMPDIR names that folder.",
          "Details: The disk that holds the temporary folder " + small.string() + " is full;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string env = OnSmallFileSystem(small, c.kib, c.setup);
        if (env.empty())
            GTEST_SKIP() << "no user namespaces here (unshare -Urm), so no small file system";
        const CliRun r = test::RunCli(c.args, env);
        EXPECT_EQ(r.status, 1) << r.out;
        for (const std::string& s : c.says)
            EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    }
    EXPECT_EQ(test::CountRows(db), 25000) << "the rows stay";
}
#endif

// A report names its own file: one the scan reads, by whatever name or
// link, is refused before anything is read or written.
TEST_F(CliTest, AReportNeverTakesThePlaceOfWhatTheScanReads)
{
    const std::filesystem::path list = dir / "files.lst";
    test::WriteBytes(list, (dir / "a.bgl").string() + "\r\n");
    std::filesystem::create_directory(dir / "sub");
    const std::string dbBytes = test::ReadBytes(db), listBytes = test::ReadBytes(list),
                      bglBytes = test::ReadBytes(dir / "a.bgl");
    struct Case {
        const char* what;
        std::filesystem::path report;
        std::string scanning; // what the command scans
        std::string says;
    };
    std::vector<Case> cases = {
        {"the database", db, Quoted(dir / "a.bgl"), "would replace the database, which the scan reads"},
        {"the database by another name", dir / "sub" / ".." / "kvfdb.mdb", Quoted(dir / "a.bgl"),
         "would replace the database"},
        {"the list", list, "--list " + Quoted(list), "would replace the list file"},
        {"a scenery file", dir / "a.bgl", "--list " + Quoted(list), "would replace the scenery file"},
        {"a folder", dir / "sub", Quoted(dir / "a.bgl"), "is a folder; name a file"},
    };
#ifndef _WIN32
    std::filesystem::create_symlink(db, dir / "link.csv");
    cases.push_back({"a link to the database", dir / "link.csv", Quoted(dir / "a.bgl"), "would replace the database"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun r = RunCli("scan --db " + Quoted(db) + " --report " + Quoted(c.report) + " " + c.scanning);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_TRUE(r.says(c.says)) << r.out;
        EXPECT_FALSE(r.says("Scan complete!")) << r.out;
    }
    EXPECT_EQ(test::ReadBytes(db), dbBytes);
    EXPECT_EQ(test::ReadBytes(list), listBytes);
    EXPECT_EQ(test::ReadBytes(dir / "a.bgl"), bglBytes);
    EXPECT_EQ(test::CountRows(db), 0);
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
}

#ifndef _WIN32
// A report that cannot be written whole leaves no half file, and the old one
// stays; the scan itself stands as it ended.
TEST_F(CliTest, AReportThatCannotBeWrittenLeavesNoHalfFile)
{
    const std::filesystem::path small = dir / "small";
    std::string entries;
    for (int i = 0; i < 200; ++i)
        entries += (dir / "a.bgl").string() + "\r\n";
    test::WriteBytes(dir / "many.lst", entries);
    if (OnSmallFileSystem(small, 8, "true").empty())
        GTEST_SKIP() << "no user namespaces here (unshare -Urm), so no small file system";
    // The namespace's file system goes with it: what the tool leaves there is
    // listed inside.
    const std::string env = "unshare -Urm sh -c 'mount -t tmpfs -o size=8k tmpfs " + Quoted(small) +
                            " && printf old > " + Quoted(small / "report.csv") + " && \"$0\" \"$@\"; s=$?; ls -a " +
                            Quoted(small) + "; cat " + Quoted(small / "report.csv") + "; exit $s'";
    const CliRun r = test::RunCli("scan --db " + Quoted(db) + " --report " + Quoted(small / "report.csv") +
                                      " --list " + Quoted(dir / "many.lst"),
                                  env);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.says("pilvane-cli: no report: cannot write ")) << r.out;
    EXPECT_TRUE(r.says("No space left on device")) << r.out;
    EXPECT_TRUE(r.says("\n.\n..\nreport.csv\nold")) << "the old report alone, unchanged\n" << r.out;
    EXPECT_EQ(test::CountRows(db), 3) << "the scan stands";

    // Nowhere to write it: refused before anything is scanned.
    const CliRun nowhere = RunCli("scan --db " + Quoted(db) + " --report " + Quoted(dir / "no" / "r.csv") + " " +
                                  Quoted(dir / "a.bgl"));
    EXPECT_EQ(nowhere.status, 1) << nowhere.out;
    EXPECT_TRUE(nowhere.says("cannot write the report")) << nowhere.out;
    EXPECT_TRUE(nowhere.says("Nothing was scanned.")) << nowhere.out;
}

// check sorts the rows by Type to count them, which a large table does in
// the temporary folder: a full one is named, not the database's disk.
TEST_F(CliTest, CheckNamesAFullTemporaryFolder)
{
    {
        Database d = Database::open(db);
        d.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
               "INSERT INTO WPS (Name, Type, Lat, Lon) SELECT 'W' || i, 'W' || (i % 7), i, i FROM n");
    }
    const std::filesystem::path small = dir / "small";
    const std::string env = OnSmallFileSystem(small, 4,
                                              "{ cat /dev/zero > " + Quoted(small / "fill") +
                                                  " 2>/dev/null; true; } && unset SQLITE_TMPDIR && export TMPDIR=" +
                                                  Quoted(small));
    if (env.empty())
        GTEST_SKIP() << "no user namespaces here (unshare -Urm), so no small file system";
    const CliRun r = test::RunCli("check --db " + Quoted(db), env);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(r.says(": FAILED: The disk that holds the temporary folder " + small.string() +
                       " is full; the environment variable TMPDIR names that folder."))
        << r.out;
}
#endif

// The window goes on to "Action Completed!" after a failed compaction; the
// tool says so with its status and why in its Details line.
TEST_F(CliTest, ClearWithAFailedCompactionFails)
{
    const std::filesystem::path work = dir / "kvfnew.mdb";
    test::WriteBytes(work, "stale");
    for (const char* mode : {"--all", "--keep-intersections"}) {
        SCOPED_TRACE(mode);
        const CliRun r = RunCli(std::string("clear ") + mode + " --yes --db " + Quoted(db));
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("Error compacting database. However, the database may still function properly."),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("Action Completed!"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Details: The work file " + work.string() +
                             " exists (left from an earlier compaction); removing it allows the compaction."),
                  std::string::npos)
            << r.out;
    }
    EXPECT_EQ(test::ReadBytes(work), "stale");
}

} // namespace
} // namespace pilvane
