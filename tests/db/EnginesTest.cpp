// The same behaviour from both engines: SQLite on the file itself, and ODBC
// through the driver manager and the SQLite ODBC driver on the same kind of
// file. Also which engine a location gets.
#include "ClearTable.h"
#include "FileFormat.h"
#include "FmcImport.h"
#include "HostDb.h"
#include "OdbcSupport.h"
#include "ScriptedConversation.h"
#include "TestSupport.h"
#include "WpsInserter.h"


#include <gtest/gtest.h>

#include <string>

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
    void SetUp() override
    {
        if (GetParam() == "odbc" && !OdbcDriverRegistered(kOdbcDriver))
            GTEST_SKIP() << "the ODBC driver " << kOdbcDriver << " is not registered (odbcinst -q -d)";
    }

    fs::path location(const fs::path& database) const
    {
        if (GetParam() == "sqlite")
            return database;
        return test::OdbcLocation(database);
    }

    // A host table that also refuses one name, for a refusal that is no duplicate.
    fs::path makeDb()
    {
        return test::MakeHostDb(
            file, "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT, \"Group\" TEXT, Type TEXT, "
                  "NS INTEGER, WE INTEGER, Lat TEXT, Lon TEXT, Frequency NUMERIC, CHECK (Name <> 'BAD'));"
                  "CREATE UNIQUE INDEX WPS_Key ON WPS(Name, Type, Lat, Lon);");
    }

    // Rows of every Type the clear commands tell apart, NULL among them.
    void fillForClearing()
    {
        Database db = Database::create(file);
        db.exec("INSERT INTO WPS (Name, Type, Lat, Lon) VALUES ('INT1', 'W', '1', '1'), ('INT2', 'w', '2', '2'), "
                "('NDB1', 'N', '3', '3'), ('NONE', NULL, '4', '4'), ('VOR1', 'V', '5', '5'), "
                "('APT1', 'A', '6', '6')");
        db.close();
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const StoredRow& row : test::ReadRows(file))
            found.push_back(row.Name);
        return found;
    }

    TempDir dir;
    fs::path file = dir / "kvfdb.mdb";
};

TEST_P(Engines, OpenRefusesAMissingDatabaseAndNeverCreatesIt)
{
    try {
        Database::open(location(file));
        FAIL() << "opened a missing database";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbErrorKind::CannotOpen) << e.what();
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST_P(Engines, InsertTellsAddedFromDuplicateFromOtherRefusals)
{
    makeDb();
    Database db = Database::open(location(file));
    WpsInserter inserter(db);
    const WpsRow vor{"ALPHA (ABC)", "C:\\FS98\\SCENERY", "V", -1, 0, "453000", "1511236", 113.9};
    WpsRow bad = vor;
    bad.Name = "BAD";
    WpsRow airport = vor;
    airport.Type = "A";
    airport.Name = "M\xC3\x9CNCHEN";
    airport.Frequency = 0.0;

    EXPECT_EQ(inserter.insert(vor).result, WpsInsertResult::Added);
    const WpsInsertOutcome again = inserter.insert(vor);
    EXPECT_EQ(again.result, WpsInsertResult::Duplicate);
    EXPECT_FALSE(again.error.has_value());
    const WpsInsertOutcome refused = inserter.insert(bad);
    EXPECT_EQ(refused.result, WpsInsertResult::Failed);
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(refused.error->kind(), DbErrorKind::Other);
    EXPECT_NE(std::string(refused.error->what()).find("CHECK"), std::string::npos) << "the driver's text stays";
    EXPECT_EQ(inserter.insert(airport).result, WpsInsertResult::Added);

    const std::vector<StoredRow> want = {
        {"ALPHA (ABC)", "C:\\FS98\\SCENERY", "V", -1, 0, "453000", "1511236", 113.9},
        {"M\xC3\x9CNCHEN", "C:\\FS98\\SCENERY", "A", -1, 0, "453000", "1511236", 0.0},
    };
    EXPECT_EQ(test::ReadRows(file), want);
    // Read back through the engine under test as well.
    Statement read = db.prepare("SELECT Name, NS, Frequency, Type FROM WPS ORDER BY ID");
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.columnText(0), "ALPHA (ABC)");
    EXPECT_EQ(read.columnInt(1), -1);
    EXPECT_DOUBLE_EQ(read.columnDouble(2), 113.9);
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.columnText(0), "M\xC3\x9CNCHEN");
    EXPECT_FALSE(read.step());
}

TEST_P(Engines, TransactionRollsBackUnlessCommitted)
{
    makeDb();
    Database db = Database::open(location(file));
    {
        Transaction t(db);
        EXPECT_TRUE(db.inTransaction());
        db.exec("INSERT INTO WPS (Name, Type) VALUES ('A', 'N')");
    }
    EXPECT_FALSE(db.inTransaction());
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
        fs::remove(file);
        makeDb();
        fillForClearing();
        ScriptedConversation ui;
        ui.answer(c.question, true);
        ui.answer(Question::Backup, true);
        const CommandOutcome outcome = RunClearNavaidTable(ui, location(file), c.mode);
        EXPECT_EQ(outcome.result, CommandResult::Completed) << outcome.detail;
        EXPECT_TRUE(outcome.compacted) << outcome.detail;
        EXPECT_EQ(names(), c.left);
        if (GetParam() == "odbc") {
            // No file to copy or compact: each step says so and the command goes on.
            const std::vector<std::string> said = {kBackupSkippedMessage, kCompactSkippedMessage, kClearDoneMessage};
            EXPECT_EQ(ui.messages, said);
        } else {
            EXPECT_TRUE(fs::exists(dir / "kvfdb.bak"));
        }
    }
}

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
    const Case cases[] = {
        {"a damaged last line", "HEL VOR N 60 18.45 E 024 55.93\r\nFFF VOR N one 0 E 2 0\r\n", false,
         {"INT1", "INT2", "NDB1", "NONE", "VOR1", "APT1"}},
        {"good files", "HEL VOR N 60 18.45 E 024 55.93\r\nRUSKA INT N 60 40 E 025 10\r\n", true,
         {"EFHK", "HEL", "RUSKA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteBytes(folder / "airdata.fmc", "EFHK 0179 N 60 19.03 E 024 57.80 Helsinki-Vantaa\r\n");
        test::WriteBytes(folder / "navdata.fmc", c.navdata);
        ScriptedConversation ui;
        ui.answer(Question::ImportFmc, true);
        ui.answer(Question::Backup, false);
        const FmcImportOutcome outcome =
            RunFmcImport(ui, location(file), [&](Conversation&) { return SimFolderAt(folder); });
        EXPECT_EQ(outcome.result == CommandResult::Completed, c.ok) << outcome.detail;
        EXPECT_EQ(names(), c.names);
    }
    const std::vector<StoredRow> rows = test::ReadRows(file);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (StoredRow{"RUSKA", "Halvard", "W", -1, 0, "603960", "0251000", 0.0}));
}

// Over ODBC a bound number takes the form of its column, as the host's own
// engine would store it: a Yes/No column True, a text column the digits.
TEST(OdbcEngine, ValuesFollowTheirColumnsType)
{
    if (!OdbcDriverRegistered(kOdbcDriver))
        GTEST_SKIP() << "the ODBC driver " << kOdbcDriver << " is not registered (odbcinst -q -d)";
    TempDir dir;
    const fs::path file = test::MakeHostDb(dir / "t.db", "CREATE TABLE T (ID INTEGER PRIMARY KEY, Flag BIT, "
                                                         "Label VARCHAR(10), Amount INTEGER, Ratio DOUBLE)");
    {
        Database db = Database::open(test::OdbcLocation(file));
        Statement insert = db.prepare("INSERT INTO T (Flag, [Label], Amount, Ratio) VALUES (?, ?, ?, ?)");
        insert.bind(1, int64_t{-1});
        insert.bind(2, int64_t{-42});
        insert.bind(3, std::string_view("7"));
        insert.bind(4, std::string_view("0.25"));
        insert.step();
        insert.bind(1, int64_t{0});
        insert.bind(2, 113.9);
        insert.bind(3, std::string_view("x"));
        insert.bind(4, 2.5);
        EXPECT_FALSE(insert.step());
    }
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

INSTANTIATE_TEST_SUITE_P(Both, Engines, ::testing::Values("sqlite", "odbc"),
                         [](const ::testing::TestParamInfo<std::string>& engine) { return engine.param; });

// A file gets its engine by its first bytes, not by its name.
TEST(EngineChoice, FollowsTheFilesContent)
{
    TempDir dir;
    const fs::path sqlite = test::MakeHostDb(dir / "kvfdb.mdb");
    EXPECT_NO_THROW(Database::open(sqlite));

    std::string jet(0x800, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    jet[0x14] = 1;
    test::WriteBytes(dir / "jet.mdb", jet);
    ASSERT_EQ(DetectDatabaseFormat(dir / "jet.mdb"), DatabaseFormat::Jet4);
#ifndef PILVANE_JET_THROUGH_ODBC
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

    test::WriteBytes(dir / "garbage.mdb", std::string(3000, 'g'));
    try {
        Database::open(dir / "garbage.mdb");
        ADD_FAILURE() << "opened garbage";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbErrorKind::NotADatabase);
    }
}

TEST(EngineChoice, OdbcSourcesAreToldByTheirPrefix)
{
    EXPECT_TRUE(IsOdbcSource(PathFromUtf8("odbc:Driver=SQLite3;Database=/tmp/x.db")));
    EXPECT_TRUE(IsOdbcSource(PathFromUtf8("ODBC:DSN=corvath")));
    EXPECT_FALSE(IsOdbcSource(PathFromUtf8("/tmp/odbc:x")));
    EXPECT_FALSE(IsOdbcSource(PathFromUtf8("kvfdb.mdb")));
    EXPECT_FALSE(IsOdbcSource(PathFromUtf8("odbc")));
    EXPECT_THROW(Database::create(PathFromUtf8("odbc:DSN=corvath")), DbError);
}

} // namespace
} // namespace pilvane
