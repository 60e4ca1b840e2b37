// The ODBC engine's decisions that need no driver.
#include "OdbcApi.h"
#include "OdbcRules.h"

#include <gtest/gtest.h>

namespace pilvane::odbc {
namespace {

TEST(OdbcRules, DiagnosticsAreSortedIntoKinds)
{
    struct Case {
        const char* what;
        Diagnostic diagnostic;
        Dialect dialect;
        bool connecting;
        DbErrorKind kind;
    };
    const Case cases[] = {
        {"Jet duplicate", {"23000", -1605, "The changes you requested were not successful"}, Dialect::Jet, false,
         DbErrorKind::DuplicateKey},
        {"any driver's integrity violation", {"23000", 0, "duplicate"}, Dialect::Other, false,
         DbErrorKind::DuplicateKey},
        {"SQLite unique index", {"HY000", 19, "UNIQUE constraint failed: WPS.Name (19)"}, Dialect::Sqlite, false,
         DbErrorKind::DuplicateKey},
        {"SQLite primary key", {"HY000", 19, "PRIMARY KEY must be unique"}, Dialect::Sqlite, false,
         DbErrorKind::DuplicateKey},
        {"native 19 without a text", {"HY000", 19, ""}, Dialect::Other, false, DbErrorKind::DuplicateKey},
        {"SQLite check", {"HY000", 19, "CHECK constraint failed: Name <> 'BAD' (19)"}, Dialect::Sqlite, false,
         DbErrorKind::Other},
        {"SQLite not null", {"HY000", 19, "NOT NULL constraint failed: WPS.Name (19)"}, Dialect::Sqlite, false,
         DbErrorKind::Other},
        {"ODBC 2 state of the same", {"S1000", 19, "UNIQUE constraint failed"}, Dialect::Sqlite, false,
         DbErrorKind::DuplicateKey},
        {"SQLite busy", {"HY000", 5, "database is locked (5)"}, Dialect::Sqlite, false, DbErrorKind::Busy},
        {"SQLite table locked", {"HY000", 6, "database table is locked"}, Dialect::Sqlite, false, DbErrorKind::Busy},
        {"SQLite full", {"HY000", 13, "database or disk is full"}, Dialect::Sqlite, false, DbErrorKind::Full},
        {"SQLite not a database", {"HY000", 26, "file is not a database"}, Dialect::Sqlite, false,
         DbErrorKind::NotADatabase},
        {"SQLite read-only", {"HY000", 8, "attempt to write a readonly database"}, Dialect::Sqlite, false,
         DbErrorKind::ReadOnly},
        {"SQLite code from another driver", {"HY000", 5, "something"}, Dialect::Jet, false, DbErrorKind::Other},
        {"timeout", {"HYT00", 0, "Timeout expired"}, Dialect::Other, false, DbErrorKind::Busy},
        {"syntax", {"42000", -3500, "Syntax error"}, Dialect::Jet, false, DbErrorKind::Other},
        {"Jet file held by another program",
         {"HY000", -1032, "[Microsoft][ODBC Microsoft Access Driver] Could not use '(unknown)'; file already in use."},
         Dialect::Other, true, DbErrorKind::Busy},
        {"Jet table held exclusively",
         {"HY000", -1305, "[Microsoft][ODBC Microsoft Access Driver] The table 'WPS' is already opened exclusively by "
                          "another user, or it is already open through the user interface"},
         Dialect::Jet, false, DbErrorKind::Busy},
        {"Jet record locked", {"HY000", -1102, "Could not update; currently locked."}, Dialect::Jet, false,
         DbErrorKind::Busy},
        {"driver not found", {"IM002", 0, "Data source name not found"}, Dialect::Other, true,
         DbErrorKind::CannotOpen},
        {"cannot connect", {"08001", 0, "Unable to connect"}, Dialect::Other, true, DbErrorKind::CannotOpen},
        {"driver library missing", {"01000", 0, "[unixODBC][Driver Manager]Can't open lib 'SQLite3' : file not found"},
         Dialect::Other, true, DbErrorKind::CannotOpen},
        {"general error on connect", {"HY000", -1811, "Could not find file"}, Dialect::Other, true,
         DbErrorKind::CannotOpen},
        {"general error later", {"HY000", -1811, "Could not find file"}, Dialect::Other, false, DbErrorKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClassifyError(c.diagnostic, c.dialect, c.connecting), c.kind);
    }
}

TEST(OdbcRules, DialectFollowsTheDbmsName)
{
    EXPECT_EQ(DialectOf("SQLite"), Dialect::Sqlite);
    EXPECT_EQ(DialectOf("ACCESS"), Dialect::Jet);
    EXPECT_EQ(DialectOf("Microsoft SQL Server"), Dialect::Other);
    EXPECT_EQ(DeleteAllButIntersectionsSql(Dialect::Sqlite), "DELETE FROM WPS WHERE Type <> 'W' COLLATE BINARY");
    EXPECT_EQ(DeleteAllButIntersectionsSql(Dialect::Jet), "DELETE FROM WPS WHERE StrComp([Type], 'W', 0) <> 0");
}

TEST(OdbcRules, ValuesTakeTheFormOfTheirColumn)
{
    struct Case {
        const char* what;
        int sqlType;
        Value given, stored;
    };
    const Case cases[] = {
        {"Yes/No from -1", SQL_BIT, int64_t{-1}, true},
        {"Yes/No from 1", SQL_BIT, int64_t{1}, true},
        {"Yes/No from 0", SQL_BIT, int64_t{0}, false},
        {"Yes/No from a real", SQL_BIT, 0.5, true},
        {"Yes/No from a number's text", SQL_BIT, std::string("-1"), true},
        {"Yes/No from other text", SQL_BIT, std::string("maybe"), std::string("maybe")},
        {"text from an integer", SQL_VARCHAR, int64_t{-1}, std::string("-1")},
        {"wide text from a real", SQL_WVARCHAR, 113.9, std::string("113.9")},
        {"text from a whole real", SQL_WCHAR, 113.0, std::string("113")},
        {"text stays text", SQL_LONGVARCHAR, std::string("0245748"), std::string("0245748")},
        {"integer from its text", SQL_INTEGER, std::string("-1"), int64_t{-1}},
        {"real from its text", SQL_DOUBLE, std::string("113.9"), 113.9},
        {"number from text that is no number", SQL_SMALLINT, std::string("x1"), std::string("x1")},
        {"number stays a number", SQL_REAL, 113.0, 113.0},
        {"number from Yes", SQL_NUMERIC, true, int64_t{-1}},
        {"null stays null", SQL_VARCHAR, std::monostate{}, std::monostate{}},
        {"unknown type leaves it", SQL_TYPE_DATE, int64_t{7}, int64_t{7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ConvertForColumn(ColumnClassOf(c.sqlType), c.given), c.stored);
    }
}

TEST(OdbcRules, InsertNamesItsTableAndColumns)
{
    EXPECT_EQ(ParseInsertTarget("INSERT INTO WPS (Name, [Group], Type, \"NS\") VALUES (?, ?, ?, ?)"),
              (InsertTarget{"WPS", {"Name", "Group", "Type", "NS"}}));
    EXPECT_EQ(ParseInsertTarget("  insert into [My Table](A,B) values (1, 2)"),
              (InsertTarget{"My Table", {"A", "B"}}));
    EXPECT_EQ(ParseInsertTarget("INSERT INTO WPS VALUES (?)"), std::nullopt);
    EXPECT_EQ(ParseInsertTarget("DELETE FROM WPS"), std::nullopt);
    EXPECT_EQ(ParseInsertTarget("INSERT INTO WPS (Name, [Group VALUES (?)"), std::nullopt);
}

TEST(OdbcRules, TextCrossesToUtf16AndBack)
{
    const std::string text = "M\xC3\x9CN \xE2\x82\xAC \xF0\x9F\x98\x80";
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide, u"M\u00DCN \u20AC \U0001F600");
    EXPECT_EQ(Utf16ToUtf8(wide), text);
    EXPECT_EQ(Utf8ToUtf16("a\xFF"), u"a\uFFFD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(OdbcRules, SqliteDriverGetsTheLockWaitAndNeverCreates)
{
    using std::chrono::milliseconds;
    EXPECT_EQ(WithDriverDefaults("Driver=SQLite3;Database=/tmp/a.db", milliseconds(5000)),
              "Driver=SQLite3;Database=/tmp/a.db;Timeout=5000;NoCreat=1");
    EXPECT_EQ(WithDriverDefaults("DRIVER={SQLite3 ODBC Driver};Database=x;timeout=10;", milliseconds(5000)),
              "DRIVER={SQLite3 ODBC Driver};Database=x;timeout=10;NoCreat=1");
    EXPECT_EQ(WithDriverDefaults("Driver={Microsoft Access Driver (*.mdb)};DBQ=C:\\sqlite\\kvfdb.mdb",
                                 milliseconds(5000)),
              "Driver={Microsoft Access Driver (*.mdb)};DBQ=C:\\sqlite\\kvfdb.mdb");
    EXPECT_EQ(WithDriverDefaults("DSN=corvath", milliseconds(5000)), "DSN=corvath");
}

} // namespace
} // namespace pilvane::odbc
