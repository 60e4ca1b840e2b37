// The same behaviour from both engines: SQLite on the file itself, and ODBC
// through the driver manager and the SQLite ODBC driver on the same kind of
// file. Also which engine a location gets.
#include "BglWriter.h"
#include "ClearTable.h"
#include "FileFormat.h"
#include "FmcImport.h"
#include "HostDb.h"
#include "OdbcSupport.h"
#include "Platform.h"
#include "ScanRun.h"
#include "ScriptedConversation.h"
#include "ShortBusyTimeout.h"
#include "TestSupport.h"
#include "WpsInserter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace pilvane {
namespace {

namespace fs = std::filesystem;
using test::ScriptedConversation;
using test::StoredRow;
using test::TempDir;
using test::kOdbcDriver;
using test::OdbcDriverRegistered;

// The engine under test and how it names a database file.
class Engines : public ::testing::TestWithParam<std::string> {
protected:
    // Calling GTEST_SKIP here ends a test before its body runs, so without the driver the "odbc"
    // half of the suite shows as skipped rather than failed. The "sqlite" half needs no driver and
    // always runs.
    void SetUp() override
    {
        if (GetParam() == "odbc" && !OdbcDriverRegistered(kOdbcDriver))
            GTEST_SKIP() << "the ODBC driver " << kOdbcDriver << " is not registered (odbcinst -q -d)";
    }

    // Tests open the database under test through this and keep the plain path in `file` for
    // everything else. With "odbc" the result names a source, not a path, so it must not be handed
    // to fs::exists, fs::remove or the SQLite helpers.
    fs::path location(const fs::path& database) const
    {
        if (GetParam() == "sqlite")
            return database;
        return test::OdbcLocation(database);
    }

    // A host table that also refuses one name, for a refusal that is no duplicate.
    fs::path makeDb()
    {
        // The CHECK and the unique index give two different refusals: the name BAD breaks the
        // first, and a second row with the same Name, Type, Lat and Lon breaks the other. SQLite
        // counts NULLs as distinct in a unique index, so rows inserted without Lat and Lon never
        // collide.
        return test::MakeHostDb(
            file, "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT, \"Group\" TEXT, Type TEXT, "
                  "NS INTEGER, WE INTEGER, Lat TEXT, Lon TEXT, Frequency NUMERIC, CHECK (Name <> 'BAD'));"
                  "CREATE UNIQUE INDEX WPS_Key ON WPS(Name, Type, Lat, Lon);");
    }

    // Rows of every Type the clear commands tell apart, NULL among them.
    void fillForClearing()
    {
        // Needs makeDb to have run, since the table must be there already. The rows go in through
        // SQLite whichever engine is under test, so a fault in that engine can't spoil the
        // starting data. Lat and Lon differ from row to row to keep the unique index satisfied.
        Database db = Database::create(file);
        db.exec("INSERT INTO WPS (Name, Type, Lat, Lon) VALUES ('INT1', 'W', '1', '1'), ('INT2', 'w', '2', '2'), "
                "('NDB1', 'N', '3', '3'), ('NONE', NULL, '4', '4'), ('VOR1', 'V', '5', '5'), "
                "('APT1', 'A', '6', '6')");
        // Closed before the engine under test opens the same file, so the command meets no other
        // connection.
        db.close();
    }

    // Reads the file by its path rather than through the engine under test, so the result is what
    // was really stored.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const StoredRow& row : test::ReadRows(file))
            found.push_back(row.Name);
        return found;
    }

    // Must stay above `file`, whose initializer uses it: members are initialized in the order they
    // are declared.
    TempDir dir;
    fs::path file = dir / "kvfdb.mdb";
};

// makeDb is left out on purpose, so the folder exists and only the file is missing.
TEST_P(Engines, OpenRefusesAMissingDatabaseAndNeverCreatesIt)
{
    try {
        Database::open(location(file));
        FAIL() << "opened a missing database";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbErrorKind::CannotOpen) << e.what();
    }
    // SQLite's plain open creates a missing file, so an error alone would not prove that nothing
    // was left behind.
    EXPECT_FALSE(fs::exists(file));
}

// One inserter takes all the rows, so this also checks that its prepared statement goes on working
// after a duplicate and after a refusal.
TEST_P(Engines, InsertTellsAddedFromDuplicateFromOtherRefusals)
{
    makeDb();
    Database db = Database::open(location(file));
    WpsInserter inserter(db);
    // The values stand in the order Name, Group, Type, NS, WE, Lat, Lon, Frequency, the same as in
    // StoredRow, so the expected rows below can repeat them unchanged.
    const WpsRow vor{"ALPHA (ABC)", "C:\\FS98\\SCENERY", "V", -1, 0, "453000", "1511236", 113.9};
    WpsRow bad = vor;
    bad.Name = "BAD";
    // A new Type and Name make a new key, although Lat and Lon are those of the first row.
    WpsRow airport = vor;
    airport.Type = "A";
    airport.Name = "M\xC3\x9CNCHEN";
    airport.Frequency = 0.0;
    // Beyond Windows-1252 too: under Wine the text passes Wine's odbc32 and
    // the host's driver manager on its way to the driver.
    WpsRow fix = airport;
    fix.Type = "W";
    // The literal is split before the D because D is a hex digit: unsplit, the escape would read
    // on as \x93D and no longer fit a char.
    fix.Name = "\xC3\x85LESUND \xC5\x81\xC3\x93" "D\xC5\xB9";

    EXPECT_EQ(inserter.insert(vor).result, WpsInsertResult::Added);
    // The very same row again. A duplicate is an expected outcome, so it carries no error, while
    // the refusal of BAD below must bring one.
    const WpsInsertOutcome again = inserter.insert(vor);
    EXPECT_EQ(again.result, WpsInsertResult::Duplicate);
    EXPECT_FALSE(again.error.has_value());
    const WpsInsertOutcome refused = inserter.insert(bad);
    EXPECT_EQ(refused.result, WpsInsertResult::Failed);
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(refused.error->kind(), DbErrorKind::Other);
    EXPECT_NE(std::string(refused.error->what()).find("CHECK"), std::string::npos) << "the driver's text stays";
    // ODBC keeps the driver's SQLSTATE beside its text; SQLite has none.
    if (GetParam() == "odbc") {
        // An SQLSTATE has five characters, and the next check wants it inside the message too,
        // between ": " and a blank.
        EXPECT_EQ(refused.error->sqlState().size(), 5u);
        EXPECT_NE(std::string(refused.error->what()).find(": " + refused.error->sqlState() + " "), std::string::npos)
            << refused.error->what();
    } else {
        EXPECT_EQ(refused.error->sqlState(), "");
    }
    EXPECT_EQ(inserter.insert(airport).result, WpsInsertResult::Added);
    EXPECT_EQ(inserter.insert(fix).result, WpsInsertResult::Added);
    // The letters beyond Windows-1252 must reach the index the same way both times. Were they
    // changed differently on the way, the second row would count as new.
    EXPECT_EQ(inserter.insert(fix).result, WpsInsertResult::Duplicate);

    // Three rows from six inserts: the two duplicates and the refused BAD leave nothing behind.
    const std::vector<StoredRow> want = {
        {"ALPHA (ABC)", "C:\\FS98\\SCENERY", "V", -1, 0, "453000", "1511236", 113.9},
        {"M\xC3\x9CNCHEN", "C:\\FS98\\SCENERY", "A", -1, 0, "453000", "1511236", 0.0},
        {"\xC3\x85LESUND \xC5\x81\xC3\x93" "D\xC5\xB9", "C:\\FS98\\SCENERY", "W", -1, 0, "453000", "1511236", 0.0},
    };
    EXPECT_EQ(test::ReadRows(file), want);
    // Read back through the engine under test as well.
    Statement read = db.prepare("SELECT Name, NS, Frequency, Type FROM WPS ORDER BY ID");
    // Columns count from 0 when read, while bound parameters count from 1.
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.columnText(0), "ALPHA (ABC)");
    EXPECT_EQ(read.columnInt(1), -1);
    EXPECT_DOUBLE_EQ(read.columnDouble(2), 113.9);
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.columnText(0), "M\xC3\x9CNCHEN");
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.columnText(0), fix.Name);
    EXPECT_FALSE(read.step());
}

// Only a refusal of the unique index or the primary key is a duplicate; every
// other refusal is a row the table did not take, whatever words it uses.
TEST_P(Engines, OnlyAUniqueKeyRefusalIsADuplicate)
{
    // Holds no ID and no constraint, so that every schema below can add its own. The primary key
    // case needs this, because a table can have only one PRIMARY KEY.
    static constexpr const char* kColumns = "Name TEXT, \"Group\" TEXT, Type TEXT, NS INTEGER, WE INTEGER, "
                                            "Lat TEXT, Lon TEXT, Frequency NUMERIC";
    // Ends with a semicolon, so a CREATE INDEX or CREATE TRIGGER can be appended directly.
    const std::string plain = std::string("CREATE TABLE WPS (ID INTEGER PRIMARY KEY, ") + kColumns + ");";
    // The same row is inserted twice, and `first` and `again` are the results wanted for each
    // attempt. A refusal that isn't about a key must be Failed both times.
    struct Case {
        const char* what;
        std::string schema;
        WpsInsertResult first, again;
    };
    // SQLite reports a RAISE(ABORT) from a trigger under the same primary code as a unique
    // violation, SQLITE_CONSTRAINT, so that code is not enough to call a row a duplicate. The two
    // triggers differ in their text alone, which shows that the word "constraint" must not decide
    // either. In the last case Remark gets no value from the inserter, so its NULL is refused.
    const Case cases[] = {
        {"unique index", plain + "CREATE UNIQUE INDEX WPS_Key ON WPS(Name, Type, Lat, Lon);", WpsInsertResult::Added,
         WpsInsertResult::Duplicate},
        {"primary key", std::string("CREATE TABLE WPS (") + kColumns + ", PRIMARY KEY (Name, Type, Lat, Lon));",
         WpsInsertResult::Added, WpsInsertResult::Duplicate},
        {"check constraint", std::string("CREATE TABLE WPS (") + kColumns + ", CHECK (Type <> 'A'));",
         WpsInsertResult::Failed, WpsInsertResult::Failed},
        {"trigger refusal without the word constraint",
         plain + "CREATE TRIGGER NoA BEFORE INSERT ON WPS WHEN NEW.Type = 'A' BEGIN "
                 "SELECT RAISE(ABORT, 'no A please'); END;",
         WpsInsertResult::Failed, WpsInsertResult::Failed},
        {"trigger refusal naming a constraint",
         plain + "CREATE TRIGGER NoA BEFORE INSERT ON WPS WHEN NEW.Type = 'A' BEGIN "
                 "SELECT RAISE(ABORT, 'constraint: no A please'); END;",
         WpsInsertResult::Failed, WpsInsertResult::Failed},
        {"not null", std::string("CREATE TABLE WPS (") + kColumns + ", Remark TEXT NOT NULL);",
         WpsInsertResult::Failed, WpsInsertResult::Failed},
    };
    // Type "A" is what the CHECK and both triggers refuse.
    const WpsRow airport{"EFHK", "C:\\FS98\\SCENERY", "A", -1, 0, "601903", "0245748", 0.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs its own schema, so the file of the case before must go. On the first
        // pass there is none, and fs::remove then just returns false.
        fs::remove(file);
        test::MakeHostDb(file, c.schema.c_str());
        {
            // The block closes the statement and the connection before the rows are counted and
            // before the next pass removes the file, which Windows refuses while it is open.
            Database db = Database::open(location(file));
            WpsInserter inserter(db);
            const WpsInsertOutcome first = inserter.insert(airport);
            EXPECT_EQ(first.result, c.first) << (first.error ? first.error->what() : "");
            const WpsInsertOutcome again = inserter.insert(airport);
            EXPECT_EQ(again.result, c.again) << (again.error ? again.error->what() : "");
            // The error is present exactly when the result is Failed; Added and Duplicate carry
            // none.
            EXPECT_EQ(again.error.has_value(), c.again == WpsInsertResult::Failed) << "a refused row keeps its reason";
        }
        // At most one row, because the second insert never succeeds in any of the cases.
        EXPECT_EQ(test::CountRows(file), c.first == WpsInsertResult::Added ? 1 : 0);
    }
}

// A database without the table says so, not that a column is missing.
TEST_P(Engines, PreparingAnInsertIntoAMissingTableNamesTheTable)
{
    // The file is a valid database, so opening succeeds and the failure comes from preparing the
    // insert.
    test::MakeHostDb(file, "CREATE TABLE Other (Name TEXT);");
    Database db = Database::open(location(file));
    try {
        // The constructor prepares the insert, so the error is thrown here, before any row is
        // given.
        WpsInserter inserter(db);
        FAIL() << "prepared an insert into a missing table";
    } catch (const DbError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.find("has no column"), std::string::npos) << what;
        // The texts differ by engine: "no such table" is SQLite's own wording, while the ODBC side
        // says "there is no table". Both begin with the same words about the failed step.
        if (GetParam() == "sqlite")
            EXPECT_EQ(what, "cannot prepare statement: no such table: WPS");
        else
            EXPECT_EQ(what, "cannot prepare statement: there is no table WPS");
    }
}

// Covers a transaction left without a commit, one with it, and a statement run outside both, on
// one connection.
TEST_P(Engines, TransactionRollsBackUnlessCommitted)
{
    makeDb();
    Database db = Database::open(location(file));
    {
        // Leaving the block without commit() must undo the insert, which is what protects callers
        // that return early or throw.
        Transaction t(db);
        EXPECT_TRUE(db.inTransaction());
        db.exec("INSERT INTO WPS (Name, Type) VALUES ('A', 'N')");
    }
    EXPECT_FALSE(db.inTransaction());
    // Counted by path instead of through db, so it shows what the file holds and not what the
    // connection still has pending.
    EXPECT_EQ(test::CountRows(file), 0);
    {
        Transaction t(db);
        db.exec("INSERT INTO WPS (Name, Type) VALUES ('B', 'N')");
        t.commit();
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(test::CountRows(file), 1);
    db.exec("INSERT INTO WPS (Name, Type) VALUES ('C', 'N')");
    EXPECT_EQ(test::CountRows(file), 2) << "outside a transaction every statement is kept at once";
}

// Runs each whole command, questions included, and then looks at the rows left, the messages and
// the backup.
TEST_P(Engines, ClearCommandsDeleteTheirRows)
{
    struct Case {
        ClearMode mode;
        Question question;
        std::vector<std::string> left;
    };
    // Only exactly "W" is an intersection: "w" goes, a row without a Type stays.
    const Case cases[] = {
        {ClearMode::Entire, Question::ClearEntire, {}},
        {ClearMode::KeepIntersections, Question::ClearKeepIntersections, {"INT1", "NONE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question == Question::ClearEntire ? "entire" : "keep intersections");
        // The first case empties the table, so the second starts from a new file with all six
        // rows.
        fs::remove(file);
        makeDb();
        fillForClearing();
        ScriptedConversation ui;
        // The command asks for confirmation and then about a backup. Both are answered yes, so
        // that the backup step runs or reports that it can't.
        ui.answer(c.question, true);
        ui.answer(Question::Backup, true);
        const CommandOutcome outcome = RunClearNavaidTable(ui, location(file), c.mode);
        EXPECT_EQ(outcome.result, CommandResult::Completed) << outcome.detail;
        // Expected over ODBC too, where compacting is skipped: a skipped step must not be reported
        // as a failed one.
        EXPECT_TRUE(outcome.compacted) << outcome.detail;
        EXPECT_EQ(names(), c.left);
        if (GetParam() == "odbc") {
            // No file to copy or compact: each step says so and the command goes on.
            const std::vector<std::string> said = {kBackupSkippedMessage, kCompactSkippedMessage, kClearDoneMessage};
            // The whole list is compared, so a further message or another order fails as well.
            EXPECT_EQ(ui.messages(), said);
        } else {
            // The backup lies beside the database under the same name with the extension .bak.
            EXPECT_TRUE(fs::exists(dir / "kvfdb.bak"));
        }
    }
}

// One table serves both cases, and their order matters: the damaged import comes first and must
// leave the six old rows in place for the good one to replace.
TEST_P(Engines, FmcImportReplacesTheTableAllOrNothing)
{
    makeDb();
    fillForClearing();
    const std::vector<StoredRow> old = test::ReadRows(file);
    const fs::path folder = dir / "FS2000";
    fs::create_directory(folder);
    struct Case {
        const char* what;
        const char* navdata;
        bool ok;
        std::vector<std::string> names;
    };
    // In the damaged case the airport file and the first navaid line are good, and "one" in the
    // last line is no number. An import that wrote as it read would leave EFHK and HEL behind, or
    // an emptied table.
    const Case cases[] = {
        {"a damaged last line", "HEL VOR N 60 18.45 E 024 55.93\r\nFFF VOR N one 0 E 2 0\r\n", false,
         {"INT1", "INT2", "NDB1", "NONE", "VOR1", "APT1"}},
        {"good files", "HEL VOR N 60 18.45 E 024 55.93\r\nRUSKA INT N 60 40 E 025 10\r\n", true,
         {"EFHK", "HEL", "RUSKA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are written anew on each pass, though only the navaid file differs.
        test::WriteBytes(folder / "airdata.fmc", "EFHK 0179 N 60 19.03 E 024 57.80 Helsinki-Vantaa\r\n");
        test::WriteBytes(folder / "navdata.fmc", c.navdata);
        ScriptedConversation ui;
        ui.answer(Question::ImportFmc, true);
        ui.answer(Question::Backup, false);
        const FmcImportOutcome outcome =
            RunFmcImport(ui, location(file), [&](Conversation&) { return SimFolderAt(folder); });
        EXPECT_EQ(outcome.result == CommandResult::Completed, c.ok) << outcome.detail;
        // After success the airport comes first, followed by the navaids in the order of their
        // file, and none of the old rows is left.
        EXPECT_EQ(names(), c.names);
    }
    const std::vector<StoredRow> rows = test::ReadRows(file);
    ASSERT_EQ(rows.size(), 3u);
    // An INT line becomes Type W. N 60 40 is expected as 603960, that is 60 degrees 39 minutes 60
    // seconds, the same angle as 60 40 00; E 025 10 becomes 0251000. North gives -1 in NS and east
    // gives 0 in WE.
    EXPECT_EQ(rows[2], (StoredRow{"RUSKA", "Halvard", "W", -1, 0, "603960", "0251000", 0.0}));
}

// Over ODBC a bound number takes the form of its column, as the host's own
// engine would store it: a Yes/No column True, a text column the digits.
TEST(OdbcEngine, ValuesFollowTheirColumnsType)
{
    if (!OdbcDriverRegistered(kOdbcDriver))
        GTEST_SKIP() << "the ODBC driver " << kOdbcDriver << " is not registered (odbcinst -q -d)";
    TempDir dir;
    // SQLite would take nearly any value in these columns, so the declared types matter here as
    // what the ODBC side learns about each column.
    const fs::path file = test::MakeHostDb(dir / "t.db", "CREATE TABLE T (ID INTEGER PRIMARY KEY, Flag BIT, "
                                                         "Label VARCHAR(10), Amount INTEGER, Ratio DOUBLE)");
    {
        Database db = Database::open(test::OdbcLocation(file));
        // The brackets round Label are the Access way of quoting a name, which SQLite accepts as
        // well.
        Statement insert = db.prepare("INSERT INTO T (Flag, [Label], Amount, Ratio) VALUES (?, ?, ?, ?)");
        // The first row crosses types on purpose: -1 for the Yes/No column must be stored as 1,
        // the number -42 as text, and the texts "7" and "0.25" as numbers.
        insert.bind(1, int64_t{-1});
        insert.bind(2, int64_t{-42});
        insert.bind(3, std::string_view("7"));
        insert.bind(4, std::string_view("0.25"));
        insert.step();
        // Bound straight after step(), with no reset() between, so a statement that has run must
        // take new values at once.
        insert.bind(1, int64_t{0});
        insert.bind(2, 113.9);
        // "x" is no number, so it must arrive in the Amount column as text instead of being
        // refused or turned into 0.
        insert.bind(3, std::string_view("x"));
        insert.bind(4, 2.5);
        EXPECT_FALSE(insert.step());
    }
    // Read back through SQLite because typeof shows how each value is really stored, which a
    // converted read through the driver could hide.
    Database db = Database::open(file);
    Statement read = db.prepare("SELECT Flag, typeof(Label), Label, typeof(Amount), Amount, typeof(Ratio), Ratio "
                                "FROM T ORDER BY ID");
    const std::vector<std::vector<std::string>> want = {
        {"1", "text", "-42", "integer", "7", "real", "0.25"},
        {"0", "text", "113.9", "text", "x", "real", "2.5"},
    };
    for (const auto& row : want) {
        ASSERT_TRUE(read.step());
        for (int col = 0; col < 7; ++col)
            EXPECT_EQ(read.columnText(col), row[static_cast<size_t>(col)]) << "column " << col;
    }
}

// The buffers are bound once and refilled for each row: a shorter text after
// a longer one, a text beyond the buffer, a type that changes between rows
// and a column size the text exceeds must each arrive exactly.
TEST(OdbcEngine, ParametersAreRefilledRowAfterRow)
{
    if (!OdbcDriverRegistered(kOdbcDriver))
        GTEST_SKIP() << "the ODBC driver " << kOdbcDriver << " is not registered (odbcinst -q -d)";
    TempDir dir;
    // The declared sizes are misleading on purpose: SQLite doesn't enforce VARCHAR(4), and a
    // buffer made as large as Note's declared size would take a gigabyte.
    const fs::path file = test::MakeHostDb(dir / "t.db", "CREATE TABLE T (ID INTEGER PRIMARY KEY, Label TEXT, "
                                                         "Code VARCHAR(4), Amount INTEGER, Ratio DOUBLE, "
                                                         "Note VARCHAR(1000000000))");
    struct Row {
        std::string label, code;
        int64_t amount;
        double ratio;
        std::string note; // a column listed as a gigabyte
    };
    // Label runs through 300, 1, 613, 0 and 5 bytes, so leftovers of a longer text would show in
    // the next one. Its third value has a character that needs two UTF-16 units. "ABCDEFG" exceeds
    // the four characters of Code, -5000000000 needs more than 32 bits, and two later amounts are
    // the ends of the 32-bit range.
    const std::vector<Row> rows = {
        {std::string(300, 'L'), "ABCD", 1, 0.5, "n"},
        {"b", "AB", -5000000000, 2.0, std::string(5000, 'n')},
        {"M\xC3\x9CNCHEN \xF0\x9F\x98\x80" + std::string(600, 'm'), "ABCDEFG", 3, -1.25, ""},
        {"", "", 2147483647, 0.0, "short"},
        {"short", "X", -2147483648LL, 1e300, std::string(4096, 'z')},
    };
    {
        Database db = Database::open(test::OdbcLocation(file));
        Statement insert = db.prepare("INSERT INTO T (Label, Code, Amount, Ratio, Note) VALUES (?, ?, ?, ?, ?)");
        for (const Row& row : rows) {
            // The views point into `row`, which outlives the tryExecute below. A view of a
            // temporary string would not.
            insert.bind(1, std::string_view(row.label));
            insert.bind(2, std::string_view(row.code));
            insert.bind(3, row.amount);
            insert.bind(4, row.ratio);
            insert.bind(5, std::string_view(row.note));
            // Hands back the error instead of throwing it. The text after EXPECT_FALSE is
            // evaluated only when the check fails, so `refused` is dereferenced only when it holds
            // an error.
            const auto refused = insert.tryExecute();
            EXPECT_FALSE(refused.has_value()) << refused->what();
        }
    }
    Database db = Database::open(file);
    Statement read = db.prepare("SELECT Label, Code, Amount, typeof(Amount), Ratio, Note FROM T ORDER BY ID");
    for (const Row& row : rows) {
        // Ten bytes are enough to tell the rows apart; a whole label can be over 600 bytes long.
        SCOPED_TRACE(row.label.substr(0, 10));
        ASSERT_TRUE(read.step());
        EXPECT_EQ(read.columnText(0), row.label);
        EXPECT_EQ(read.columnText(1), row.code);
        EXPECT_EQ(read.columnInt(2), row.amount);
        // Shows that the amount was stored as a number, since columnInt would also convert a text
        // made of digits.
        EXPECT_EQ(read.columnText(3), "integer");
        EXPECT_DOUBLE_EQ(read.columnDouble(4), row.ratio);
        EXPECT_EQ(read.columnText(5), row.note);
    }
    EXPECT_FALSE(read.step());
}

// A database its user cannot write refuses every row alike, whether the
// file is protected or the folder it lies in, where the engine must make its
// journal: the scan ends at the first row with one message that says so, and
// nothing is lost.
TEST_P(Engines, ReadOnlyDatabaseEndsTheScanAtTheFirstRow)
{
    makeDb();
    {
        // Written while the file can still be changed. This row must be there, alone, after each
        // scan.
        Database db = Database::open(file);
        db.exec("INSERT INTO WPS (Name, Type, Lat, Lon) VALUES ('KEPT', 'N', '1', '1')");
    }
    // A folder of its own, also used as the program folder, so that protecting `dir` affects
    // nothing but the database.
    const TempDir scenery;
    // Two files with five navaids each, so a scan that carried on after the first refusal would
    // meet ten.
    test::BglContent c;
    for (int i = 0; i < 5; ++i)
        c.ndbs.push_back({"N" + std::to_string(i), "NDB " + std::to_string(i), test::PackLat(10 + i), test::PackLon(20)});
    test::BuildBgl(c).save(scenery / "a.bgl");
    test::BuildBgl(c).save(scenery / "b.bgl");

    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a read-only folder" : "a read-only file");
        // Made anew for each pass and gone at its end, so the second pass protects the folder and
        // no longer the file.
        const test::ReadOnlyFile readOnly(folder ? dir.path() : file);
        // A non-empty why() means the protection could not be set up here, and without it the scan
        // would simply succeed.
        if (!readOnly.why().empty())
            GTEST_SKIP() << readOnly.why();

        ScanRequest request;
        request.files = {PathToUtf8(scenery / "a.bgl"), PathToUtf8(scenery / "b.bgl")};
        request.fileTotal = 2;
        request.databasePath = location(file);
        request.programFolder = scenery.path();
        ScriptedConversation ui;
        ScanCounters counters;
        const ScanOutcome outcome = ScanFiles(ui, request, counters);

        EXPECT_EQ(outcome.result, ScanResult::Failed);
        // The refusal ends the run as a failure of the database. It must not be counted as a row
        // the table did not take.
        EXPECT_EQ(outcome.refusedRows, 0);
        // Only the protected file is sure to give this wording; in a protected folder the failure
        // may come from the journal and read differently.
        if (!folder) {
            EXPECT_NE(outcome.detail.find("readonly"), std::string::npos) << "the engine's own text: " << outcome.detail;
        }
        EXPECT_EQ(ui.messages(), std::vector<std::string>{"Could not write to the Corvath database " +
                                                        LocationForMessages(location(file)) +
                                                        ". It cannot be written to. Scan will be aborted."});
        EXPECT_TRUE(ui.ended);
        // Equal to fresh counters: nothing is counted as scanned or added when the first write
        // fails.
        EXPECT_EQ(counters, ScanCounters{});
        EXPECT_EQ(names(), std::vector<std::string>{"KEPT"});
    }
}

// Another program holding the database costs each command one wait of the
// command's budget, whatever the driver would wait per statement; a lock let
// go within that wait costs nothing but the wait.
TEST(OdbcEngine, AHeldDatabaseCostsEachCommandOneWait)
{
    if (!OdbcDriverRegistered(kOdbcDriver))
        GTEST_SKIP() << "the ODBC driver " << kOdbcDriver << " is not registered (odbcinst -q -d)";
    // Long enough that twice the budget (what the driver waits on its own
    // per statement) stands well clear of the budget and a margin.
    constexpr auto kBudget = std::chrono::milliseconds(1000);
    // Lies between one wait of 1000 ms and two of 2000 ms, leaving 700 ms for the work itself and
    // 300 ms below a second wait.
    constexpr auto kAtMost = std::chrono::milliseconds(1700);
    // Shortens the wait for as long as this object lives, here the whole test.
    test::ShortBusyTimeout budget(kBudget);
    TempDir dir;
    const fs::path file = test::MakeHostDb(dir / "kvfdb.mdb");
    test::BglContent bgl;
    bgl.ndbs.push_back(test::Ndb("N1", "HELD NDB", 60.0, 25.0));
    test::BuildBgl(bgl).save(dir / "a.bgl");
    const fs::path folder = dir / "FS2000";
    fs::create_directory(folder);
    test::WriteBytes(folder / "airdata.fmc", "EFHK 0179 N 60 19.03 E 024 57.80 Helsinki-Vantaa\r\n");
    test::WriteBytes(folder / "navdata.fmc", "HEL VOR N 60 18.45 E 024 55.93\r\n");

    // Each command over ODBC; true when it completed.
    struct Command {
        const char* name;
        std::function<bool()> run;
    };
    // The commands go through ODBC, while the connection that holds the lock below uses SQLite on
    // the same file.
    const fs::path source = test::OdbcLocation(file);
    // Each entry builds its own conversation, request and answers when called, because each is run
    // four times.
    const Command commands[] = {
        {"scan",
         [&] {
             ScriptedConversation ui;
             ScanRequest request;
             request.files = {PathToUtf8(dir / "a.bgl")};
             request.fileTotal = 1;
             request.databasePath = source;
             request.programFolder = dir.path();
             ScanCounters counters;
             return ScanFiles(ui, request, counters).result == ScanResult::Completed;
         }},
        {"clear",
         [&] {
             ScriptedConversation ui;
             ui.answer(Question::ClearEntire, true);
             ui.answer(Question::Backup, false);
             return RunClearNavaidTable(ui, source, ClearMode::Entire).result == CommandResult::Completed;
         }},
        {"FMC import",
         [&] {
             ScriptedConversation ui;
             ui.answer(Question::ImportFmc, true);
             ui.answer(Question::Backup, false);
             return RunFmcImport(ui, source, [&](Conversation&) { return SimFolderAt(folder); }).result ==
                    CommandResult::Completed;
         }},
    };
    // A writer's lock keeps everyone out; a reader's lets a command write
    // but not commit.
    struct Hold {
        // The statement is passed in by reference so that it outlives the call: the reader's lock
        // depends on it.
        const char* name;
        std::function<void(Database&, Statement&)> take;
    };
    // BEGIN alone takes no lock in SQLite; the reader holds its shared lock only from the first
    // step of the SELECT. count(*) returns a row even from an empty table, so that step succeeds
    // whatever the earlier commands left.
    const Hold holds[] = {
        {"writer", [](Database& db, Statement&) { db.exec("BEGIN EXCLUSIVE"); }},
        {"reader",
         [](Database& db, Statement& read) {
             db.exec("BEGIN");
             read = db.prepare("SELECT count(*) FROM WPS");
             ASSERT_TRUE(read.step());
         }},
    };
    for (const Hold& hold : holds) {
        for (const Command& command : commands) {
            // Two holds, three commands and both endings make twelve runs.
            for (const bool letGo : {false, true}) {
                SCOPED_TRACE(std::string(command.name) + ", held by a " + hold.name +
                             (letGo ? " who lets go soon" : " throughout"));
                // Declared before `read`, so the statement is destroyed before its connection.
                Database holder = Database::open(file);
                Statement read;
                hold.take(holder, read);
                std::thread release;
                if (letGo) {
                    release = std::thread([&] {
                        // A fifth of the budget, 200 ms, so the lock goes well within the one
                        // wait.
                        std::this_thread::sleep_for(kBudget / 5);
                        // The statement goes before the ROLLBACK, because an unfinished SELECT can
                        // keep its read lock past it. For the writer `read` is empty and this
                        // changes nothing.
                        read = Statement();
                        holder.exec("ROLLBACK");
                    });
                }
                const auto start = std::chrono::steady_clock::now();
                const bool completed = command.run();
                const auto took = std::chrono::steady_clock::now() - start;
                // Only the runs that let go have a thread. It uses `holder` and `read` by
                // reference, so it must be joined before they go out of scope, and this thread
                // leaves both alone until then.
                if (release.joinable()) {
                    release.join();
                } else {
                    read = Statement();
                    holder.exec("ROLLBACK");
                }
                // A command held throughout must fail, and one whose lock is let go must complete.
                EXPECT_EQ(completed, letGo);
                // The limit holds for every run, so neither giving up nor a late success may take
                // a second wait.
                EXPECT_LT(took, kAtMost) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                         << " ms";
            }
        }
    }
}

// Runs every TEST_P above once per engine. The last argument ends the test names in /sqlite and
// /odbc, and googletest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Both, Engines, ::testing::Values("sqlite", "odbc"),
                         [](const ::testing::TestParamInfo<std::string>& engine) { return engine.param; });

// Names outside the Windows code page (Greek, Polish letters) reach the
// message whole, for a missing file and for one that is no database.
TEST(SqliteEngine, MessagesNameAPathWithAnyLetters)
{
    TempDir dir;
    const fs::path missing = dir.path() / PathFromUtf8("kvfdb \xCE\xA9\xC5\x82.mdb");
    // Split before the d for the same reason as above: d is a hex digit and would be read as part
    // of the escape.
    const fs::path text = dir.path() / PathFromUtf8("\xC5\x81\xC3\xB3" "d\xC5\xBA.mdb");
    test::WriteBytes(text, std::string(3000, 't'));
    // The missing file fails at opening and the text file for its content, yet both messages must
    // begin the same way and give the path in UTF-8.
    for (const fs::path& file : {missing, text}) {
        SCOPED_TRACE(PathToUtf8(file));
        try {
            Database::open(file);
            ADD_FAILURE() << "opened " << PathToUtf8(file);
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()).find("cannot open " + PathToUtf8(file)), std::string::npos) << e.what();
        }
    }
}

// A file gets its engine by its first bytes, not by its name.
TEST(EngineChoice, FollowsTheFilesContent)
{
    // All the files here end in .mdb, so the extension can't be what decides.
    TempDir dir;
    const fs::path sqlite = test::MakeHostDb(dir / "kvfdb.mdb");
    EXPECT_NO_THROW(Database::open(sqlite));

    // Just enough of a Jet header for detection: the 15 characters of the mark at offset 4, and a
    // 1 at offset 0x14, with which the detector answers Jet4. The rest is zeros, so there is no
    // real database behind it.
    std::string jet(0x800, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    jet[0x14] = 1;
    test::WriteBytes(dir / "jet.mdb", jet);
    ASSERT_EQ(DetectDatabaseFormat(dir / "jet.mdb"), DatabaseFormat::Jet4);
#ifndef PILVANE_JET_THROUGH_ODBC
    // Compiled only where Jet files are not passed on to ODBC; there the open must fail with the
    // text that names the programs and the driver needed.
    try {
        Database::open(dir / "jet.mdb");
        ADD_FAILURE() << "opened a Jet file without the Access driver";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbErrorKind::NotADatabase);
        EXPECT_EQ(std::string(e.what()), JetNeedsWindowsText(dir / "jet.mdb"));
        EXPECT_NE(std::string(e.what()).find("is a Microsoft Jet database; Jet files need the Windows programs "
                                             "(pilvane.exe, pilvane-cli.exe) and the Microsoft Access ODBC driver."),
                  std::string::npos);
    }
#endif
    EXPECT_EQ(test::ReadBytes(dir / "jet.mdb"), jet) << "the file is left as it was";

    // Neither a SQLite nor a Jet header, so this checks that unknown content is refused and not
    // taken for an empty database.
    test::WriteBytes(dir / "garbage.mdb", std::string(3000, 'g'));
    try {
        Database::open(dir / "garbage.mdb");
        ADD_FAILURE() << "opened garbage";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbErrorKind::NotADatabase);
    }
}

// The prefix counts in any case but needs its colon and must stand at the very start, so
// "/tmp/odbc:x" and a bare "odbc" are files.
TEST(EngineChoice, OdbcSourcesAreToldByTheirPrefix)
{
    EXPECT_TRUE(IsOdbcSource(PathFromUtf8("odbc:Driver=SQLite3;Database=/tmp/x.db")));
    EXPECT_TRUE(IsOdbcSource(PathFromUtf8("ODBC:DSN=corvath")));
    EXPECT_FALSE(IsOdbcSource(PathFromUtf8("/tmp/odbc:x")));
    EXPECT_FALSE(IsOdbcSource(PathFromUtf8("kvfdb.mdb")));
    EXPECT_FALSE(IsOdbcSource(PathFromUtf8("odbc")));
    // An ODBC source can be opened but not created, so create must throw instead of making a file
    // with that odd name.
    EXPECT_THROW(Database::create(PathFromUtf8("odbc:DSN=corvath")), DbError);
}

} // namespace
} // namespace pilvane
