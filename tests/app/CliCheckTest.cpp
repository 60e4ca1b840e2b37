// pilvane-cli check as a user runs it before anything else: what it tells
// of a database, which faults it names, and that it changes nothing.
#include "CliRunner.h"
#include "HostSchema.h"
#include "OdbcSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace pilvane::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRows =
    "INSERT INTO WPS (Name, \"Group\", Type, NS, WE, Lat, Lon, Frequency) VALUES "
    "('ONE', 'C:\\scenery\\', 'N', -1, 0, '010000', '0010000', 350),"
    "('TWO', 'C:\\scenery\\', 'V', -1, -1, '020000', '0020000', 114.3),"
    "('THIRD FIELD', 'C:\\scenery\\', 'A', 0, 0, '030000', '0030000', 0)";
constexpr const char* kTableWithoutLon =
    "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT, \"Group\" TEXT, Type TEXT, NS INTEGER, WE INTEGER, "
    "Lat TEXT, Frequency NUMERIC)";
constexpr const char* kTableIgnoringDuplicates =
    "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT, \"Group\" TEXT, Type TEXT, NS INTEGER, WE INTEGER, "
    "Lat TEXT, Lon TEXT, Frequency NUMERIC, UNIQUE (Name, Type, Lat, Lon) ON CONFLICT IGNORE)";
constexpr const char* kTableReplacingDuplicates =
    "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT, \"Group\" TEXT, Type TEXT, NS INTEGER, WE INTEGER, "
    "Lat TEXT, Lon TEXT, Frequency NUMERIC, UNIQUE (Name, Type, Lat, Lon) ON CONFLICT REPLACE)";
constexpr const char* kTableWithoutKey =
    "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT, \"Group\" TEXT, Type TEXT, NS INTEGER, WE INTEGER, "
    "Lat TEXT, Lon TEXT, Frequency NUMERIC)";

std::set<std::string> FolderListing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct CheckCase {
    const char* name;
    const char* schema;       // nullptr: no database file at all
    const char* rows;         // nullptr: an empty table
    bool staleWorkFile;       // a kvfnew.mdb from an earlier compaction lies beside it
    bool overOdbc;            // the case holds through the SQLite ODBC driver too
    int status;
    std::vector<std::string> says;
};

const CheckCase kCases[] = {
    {"fresh host database", kHostSchema, nullptr, false, true, 0,
     {"Opening the database: ok\n", "Table WPS with the columns Pilvane writes: ok\n",
      "Rows:      none\n", "the table is empty: the duplicate refusal was not tried",
      "Taking the trial rows back: ok (row count unchanged)\n", "All checks passed.\n"}},
    {"host database with rows", kHostSchema, kRows, false, true, 0,
     {"Columns:   ID INTEGER, Name TEXT, Group TEXT, Type TEXT, NS INTEGER, WE INTEGER, Lat TEXT, Lon TEXT, "
      "Frequency NUMERIC\n",
      "Rows:      3 in all (Type A: 1, Type N: 1, Type V: 1)\n",
      "Adding a row, and a copy of a row refused as a duplicate: ok\n",
      "Taking the trial rows back: ok (row count unchanged)\n", "All checks passed.\n"}},
    {"WPS without Lon", kTableWithoutLon, nullptr, false, true, 1,
     {"Table WPS with the columns Pilvane writes: FAILED: the table WPS has no column Lon; Pilvane writes",
      "Adding a row, and a copy of a row refused as a duplicate: not run (the table WPS lacks columns)\n",
      "1 check FAILED.\n"}},
    {"no table WPS", "CREATE TABLE Other (a TEXT)", nullptr, false, true, 1,
     {"Columns:   none: there is no table WPS\n",
      "Table WPS with the columns Pilvane writes: FAILED: the database has no table WPS",
      "Taking the trial rows back: not run (no table WPS)\n"}},
    {"WPS without a unique index", kTableWithoutKey, kRows, false, true, 1,
     {"Adding a row, and a copy of a row refused as a duplicate: FAILED: the table took a second copy of a row",
      "Taking the trial rows back: ok (row count unchanged)\n"}},
    {"a unique key that ignores duplicates", kTableIgnoringDuplicates, kRows, false, true, 1,
     {"Adding a row, and a copy of a row refused as a duplicate: FAILED: the table dropped or replaced a copy of a "
      "row (ONE) without refusing it (a unique key ON CONFLICT IGNORE or REPLACE)"}},
    {"a unique key that replaces duplicates", kTableReplacingDuplicates, kRows, false, true, 1,
     {"Adding a row, and a copy of a row refused as a duplicate: FAILED: the table dropped or replaced a copy of a "
      "row (ONE) without refusing it", "Taking the trial rows back: ok (row count unchanged)\n"}},
    {"a Type with a NUL and a line break", kHostSchema,
     "INSERT INTO WPS (Name, Type, Lat, Lon) VALUES ('ODD', 'A' || char(0) || 'B' || char(10) || 'C', '1', '2')",
     false, false, 0, {"Rows:      1 in all (Type A\xE2\x90\x80" "B\xE2\x90\x8A" "C: 1)\n"}},
    {"no database file", nullptr, nullptr, false, false, 1,
     {"Format:    no such file\n", "Opening the database: FAILED: there is no file ",
      "Adding a row, and a copy of a row refused as a duplicate: not run (the database could not be opened)\n",
      "Compacting into a copy: not run (the database could not be opened)\n"}},
    {"stale work file", kHostSchema, kRows, true, false, 1,
     {"No work file kvfnew.mdb in the way: FAILED: ", "kvfnew.mdb lies beside the database"}},
};

class CliCheckTest : public ::testing::TestWithParam<std::string> {
protected:
    bool odbc() const { return GetParam() == "odbc"; }
    void SetUp() override
    {
        if (odbc() && !test::OdbcDriverRegistered(test::kOdbcDriver))
            GTEST_SKIP() << "the ODBC driver " << test::kOdbcDriver << " is not registered (odbcinst -q -d)";
    }
    std::string location(const fs::path& file) const
    {
        return Quoted(odbc() ? test::OdbcLocation(file) : file);
    }
};

// Every case, with and without --compact: the verdict, the reason in
// words, and the database and its folder exactly as they were.
TEST_P(CliCheckTest, NamesEachFaultAndChangesNothing)
{
    for (const CheckCase& setup : kCases) {
        if (odbc() && !setup.overOdbc)
            continue;
        for (const bool compact : {false, true}) {
            SCOPED_TRACE(std::string(setup.name) + (compact ? ", --compact" : ""));
            test::TempDir dir;
            const fs::path db = dir / "kvfdb.mdb";
            if (setup.schema) {
                test::MakeHostDb(db, setup.schema);
                if (setup.rows) {
                    Database writer = Database::open(db);
                    writer.exec(setup.rows);
                    writer.close();
                }
            }
            if (setup.staleWorkFile)
                test::WriteBytes(dir / "kvfnew.mdb", "stale");
            const std::string bytes = test::ReadBytes(db);
            const auto listing = FolderListing(dir.path());

            const CliRun r = RunCli(std::string("check ") + (compact ? "--compact " : "") + "--db " + location(db));
            EXPECT_EQ(r.status, setup.status) << r.out;
            for (const std::string& text : setup.says)
                EXPECT_NE(r.out.find(text), std::string::npos) << "missing: " << text << "\n" << r.out;
            EXPECT_EQ(test::ReadBytes(db), bytes);
            EXPECT_EQ(FolderListing(dir.path()), listing);

            if (odbc()) {
                EXPECT_NE(r.out.find("Format:    none: an ODBC data source, not a file\n"), std::string::npos) << r.out;
                EXPECT_NE(r.out.find("Engine:    ODBC\nDriver:    "), std::string::npos) << r.out;
                EXPECT_NE(r.out.find("\nDBMS:      SQLite "), std::string::npos) << r.out;
                EXPECT_NE(r.out.find("Compacting into a copy: not "), std::string::npos) << r.out;
            } else if (setup.status == 0) {
                EXPECT_NE(r.out.find("Format:    SQLite\n"), std::string::npos) << r.out;
                EXPECT_NE(r.out.find("Engine:    SQLite "), std::string::npos) << r.out;
                EXPECT_EQ(r.out.find("Driver:"), std::string::npos) << r.out;
                EXPECT_NE(r.out.find(compact ? "Compacting into a copy: ok (SQLite stays SQLite)\n"
                                             : "Compacting into a copy: not checked (check --compact tries it"),
                          std::string::npos)
                    << r.out;
            }
        }
    }
}

// Over ODBC a second connection sees the rows as they were.
TEST_P(CliCheckTest, TrialRowsAreTakenBack)
{
    test::TempDir dir;
    const fs::path db = test::MakeHostDb(dir / "kvfdb.mdb");
    {
        Database writer = Database::open(db);
        writer.exec(kRows);
        writer.close();
    }
    const auto rows = test::ReadRows(db);
    const CliRun r = RunCli("check --compact --db " + location(db));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test::ReadRows(db), rows);
    Database other = Database::open(odbc() ? test::OdbcLocation(db) : db);
    Statement count = other.prepare("SELECT count(*) FROM WPS WHERE Name LIKE 'PILVANE CHECK%'");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.columnInt(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Both, CliCheckTest, ::testing::Values("sqlite", "odbc"));

// Without --db the check takes the database beside the program in any letter
// case, as the other commands do.
TEST(CliCheckBesideProgramTest, FindsTheDatabaseAsTheOtherCommandsDo)
{
    test::TempDir dir;
    const fs::path cli = dir / test::kCliName;
    fs::copy_file(test::BuiltCli(), cli);

    CliRun r = test::RunProgram(cli, "check");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Opening the database: FAILED: there is no kvfdb.mdb in " + dir.path().string() +
                         "; put pilvane-cli in the planner's folder"),
              std::string::npos)
        << r.out;

    const fs::path db = test::MakeHostDb(dir / "KvfDb.MDB");
    r = test::RunProgram(cli, "check");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Database:  " + db.string() + " (beside pilvane-cli)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Program:   pilvane-cli 2.1 (" + std::to_string(sizeof(void*) * 8) + "-bit"),
              std::string::npos)
        << r.out;
    // A clear without --db works on the same file.
    {
        Database writer = Database::open(db);
        writer.exec(kRows);
        writer.close();
    }
    r = test::RunProgram(cli, "clear --all --yes");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test::CountRows(db), 0);
}

#ifndef _WIN32
// A program that died in the middle of a change leaves a hot journal; the
// check cannot open the database without rolling that change back, and
// says so before it does.
TEST(CliCheckJournalTest, SaysThatAnUnfinishedChangeIsRolledBack)
{
    test::TempDir dir;
    const fs::path db = test::MakeHostDb(dir / "kvfdb.mdb");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Database writer = Database::open(db);
        writer.exec("PRAGMA cache_size = 1; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                    "WHERE i < 5000) INSERT INTO WPS (Name, Type, Lat, Lon) SELECT 'HALF' || i, 'W', i, i FROM n");
        ::_exit(0); // no commit, no rollback: as if the program had crashed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::exists(dir / "kvfdb.mdb-journal"));
    const CliRun r = RunCli("check --db " + Quoted(db));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Journal:   kvfdb.mdb-journal lies beside it: a change another program left unfinished is "
                         "rolled back"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Rows:      none\n"), std::string::npos) << "the half-made change is gone\n" << r.out;

    const CliRun again = RunCli("check --db " + Quoted(db));
    EXPECT_EQ(again.out.find("Journal:"), std::string::npos) << again.out;
}
#endif

} // namespace
} // namespace pilvane::test
