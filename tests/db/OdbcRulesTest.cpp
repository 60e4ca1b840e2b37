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
        {"integrity violation", {"23000", 0, "duplicate"}, Dialect::Other, false, DbErrorKind::DuplicateKey},
        {"unique violation of another class-23 state", {"23505", 0, "duplicate key value"}, Dialect::Other, false,
         DbErrorKind::DuplicateKey},
        {"SQLite unique index", {"HY000", 19, "UNIQUE constraint failed: WPS.Name (19)"}, Dialect::Sqlite, false,
         DbErrorKind::DuplicateKey},
        {"SQLite primary key", {"HY000", 19, "PRIMARY KEY must be unique"}, Dialect::Sqlite, false,
         DbErrorKind::DuplicateKey},
        {"native 19 without a text", {"HY000", 19, ""}, Dialect::Other, false, DbErrorKind::Other},
        {"trigger refusal without the word constraint", {"HY000", 19, "no A please (19)"}, Dialect::Sqlite, false,
         DbErrorKind::Other},
        {"trigger refusal naming a constraint", {"HY000", 19, "constraint: no A please (19)"}, Dialect::Sqlite,
         false, DbErrorKind::Other},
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
        {"SQLite file missing on connect", {"HY000", 14, "unable to open database file"}, Dialect::Sqlite, true,
         DbErrorKind::CannotOpen},
        {"SQLite journal in a read-only folder", {"HY000", 14, "unable to open database file (14)"},
         Dialect::Sqlite, false, DbErrorKind::ReadOnly},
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
        // The Access driver's answers: Jet's text says what a duplicate is, whatever the state and code.
        {"Jet duplicate as HY000",
         {"HY000", -1605,
          "[Microsoft][ODBC Microsoft Access Driver] The changes you requested to the table were not successful "
          "because they would create duplicate values in the index, primary key, or relationship."},
         Dialect::Jet, false, DbErrorKind::DuplicateKey},
        {"Jet duplicate as S1000 (ODBC 2)",
         {"S1000", 0, "would create duplicate values in the index, primary key, or relationship"}, Dialect::Jet,
         false, DbErrorKind::DuplicateKey},
        {"Jet integrity state", {"23000", -1605, "The changes you requested were not successful"}, Dialect::Jet,
         false, DbErrorKind::DuplicateKey},
        {"Jet validation rule", {"HY000", -1605, "One or more values are prohibited by the validation rule"},
         Dialect::Jet, false, DbErrorKind::Other},
        {"Jet required field", {"HY000", -3101, "The field 'WPS.Name' cannot contain a Null value"}, Dialect::Jet,
         false, DbErrorKind::Other},
        // A file that cannot be written, in the words of each Jet version and
        // of the Access driver (whose "updateable query" refusal of a plain
        // INSERT means the file or its folder is read-only).
        {"Jet 4 read-only database",
         {"HY000", -1809, "[Microsoft][ODBC Microsoft Access Driver] Cannot update. Database or object is read-only."},
         Dialect::Jet, false, DbErrorKind::ReadOnly},
        {"Jet 3 read-only database", {"S1000", -1809, "Couldn't update; database or object is read-only."},
         Dialect::Jet, false, DbErrorKind::ReadOnly},
        {"Access 97 wording", {"HY000", 0, "Can't update. Database or object is read-only."}, Dialect::Other, false,
         DbErrorKind::ReadOnly},
        {"Access driver on a read-only file",
         {"HY000", -3035, "[Microsoft][ODBC Microsoft Access Driver] Operation must use an updateable query."},
         Dialect::Jet, false, DbErrorKind::ReadOnly},
        {"read-only SQL transaction", {"25006", 0, "cannot execute INSERT in a read-only transaction"},
         Dialect::Other, false, DbErrorKind::ReadOnly},
        {"read-only text under another state", {"42000", 0, "the object is read-only"}, Dialect::Jet, false,
         DbErrorKind::Other},
        {"Jet type mismatch", {"22018", -3030, "Data type mismatch in criteria expression."}, Dialect::Jet, false,
         DbErrorKind::Other},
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
    // What the SQLite text deletes is in the engine table (Engines.ClearCommandsDeleteTheirRows);
    // the Jet text needs the Access driver, which only Windows has, so here
    // only its words can be checked: a letter-case-sensitive comparison.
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
        {"number from a sign after the plus", SQL_INTEGER, std::string("+-5"), std::string("+-5")},
        {"number from two plus signs", SQL_DOUBLE, std::string("++5"), std::string("++5")},
        {"number from a lone sign", SQL_INTEGER, std::string("+"), std::string("+")},
        {"number from its text with a plus", SQL_INTEGER, std::string("+5"), int64_t{5}},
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

// Each parameter is bound as its column is listed; the listings are the
// SQLite ODBC driver's for the host schema, and a Jet file's as the Access
// driver documents its types (TEXT(n) SQL_VARCHAR, LONG SQL_INTEGER, SHORT
// SQL_SMALLINT, YESNO SQL_BIT, DOUBLE SQL_DOUBLE, CURRENCY SQL_NUMERIC).
TEST(OdbcRules, ParametersAreBoundAsTheirColumnIsListed)
{
    using Listing = std::optional<ColumnListing>;
    // The SQLite ODBC driver: TEXT without a size, INTEGER, NUMERIC as a double.
    const Listing sqliteText = ColumnListing{SQL_LONGVARCHAR, 0, 0};
    const Listing sqliteInteger = ColumnListing{SQL_INTEGER, 9, 0};
    const Listing sqliteNumeric = ColumnListing{SQL_DOUBLE, 53, 0};
    const Listing sqliteBigint = ColumnListing{SQL_BIGINT, 19, 0};
    // A Jet file: Name TEXT(50), Type TEXT(1), Lat TEXT(6), NS YESNO, Frequency DOUBLE.
    const Listing jetName = ColumnListing{SQL_VARCHAR, 50, 0};
    const Listing jetType = ColumnListing{SQL_VARCHAR, 1, 0};
    const Listing jetLat = ColumnListing{SQL_VARCHAR, 6, 0};
    const Listing jetWideName = ColumnListing{SQL_WVARCHAR, 50, 0}; // as Unicode callers may see it
    const Listing jetYesNo = ColumnListing{SQL_BIT, 1, 0};
    const Listing jetDouble = ColumnListing{SQL_DOUBLE, 15, 0};
    const Listing jetLong = ColumnListing{SQL_INTEGER, 10, 0};
    const Listing jetShort = ColumnListing{SQL_SMALLINT, 5, 0};
    const Listing jetCurrency = ColumnListing{SQL_NUMERIC, 19, 4};
    const std::string sixty(60, 'N');
    const std::string long300(300, 'x');
    struct Case {
        const char* what;
        Listing column;
        Value given;
        ParameterBinding bound;
    };
    const Case cases[] = {
        {"Jet text", jetName, std::string("ALPHA (ABC)"), {SQL_C_WCHAR, SQL_VARCHAR, 50, 0}},
        {"Jet text of one letter", jetType, std::string("V"), {SQL_C_WCHAR, SQL_VARCHAR, 1, 0}},
        {"Jet text of digits", jetLat, std::string("453000"), {SQL_C_WCHAR, SQL_VARCHAR, 6, 0}},
        {"Jet empty text keeps the column's size", jetName, std::string(), {SQL_C_WCHAR, SQL_VARCHAR, 50, 0}},
        {"Jet text longer than its column, for the driver to refuse", jetName, sixty,
         {SQL_C_WCHAR, SQL_VARCHAR, 60, 0}},
        {"Jet text counted in UTF-16 units", jetType, std::string("\xC3\x9C\xF0\x9F\x98\x80"),
         {SQL_C_WCHAR, SQL_VARCHAR, 3, 0}},
        {"Jet wide text", jetWideName, std::string("x"), {SQL_C_WCHAR, SQL_WVARCHAR, 50, 0}},
        {"Jet text from a number", jetName, int64_t{-1}, {SQL_C_WCHAR, SQL_VARCHAR, 50, 0}},
        {"Jet NULL text", jetName, std::monostate{}, {SQL_C_WCHAR, SQL_VARCHAR, 50, 0}},
        {"Jet Yes/No from -1", jetYesNo, int64_t{-1}, {SQL_C_BIT, SQL_BIT, 1, 0}},
        {"Jet double", jetDouble, 113.9, {SQL_C_DOUBLE, SQL_DOUBLE, 15, 0}},
        {"Jet double from the integer 0", jetDouble, int64_t{0}, {SQL_C_DOUBLE, SQL_DOUBLE, 15, 0}},
        {"Jet double from a number's text", jetDouble, std::string("0"), {SQL_C_DOUBLE, SQL_DOUBLE, 15, 0}},
        {"Jet double from an integer beyond 2^53", jetDouble, int64_t{1} << 54,
         {SQL_C_WCHAR, SQL_DOUBLE, 15, 0}},
        {"Jet long", jetLong, int64_t{-1}, {SQL_C_SLONG, SQL_INTEGER, 10, 0}},
        {"Jet long from an integer beyond 32 bits: no BIGINT", jetLong, int64_t{5000000000},
         {SQL_C_WCHAR, SQL_INTEGER, 10, 0}},
        {"Jet short", jetShort, int64_t{-1}, {SQL_C_SLONG, SQL_SMALLINT, 5, 0}},
        {"Jet currency", jetCurrency, 12.5, {SQL_C_DOUBLE, SQL_NUMERIC, 19, 4}},
        {"Jet long from text that is no number", jetLong, std::string("x"), {SQL_C_WCHAR, SQL_INTEGER, 10, 0}},
        {"SQLite text without a size", sqliteText, std::string("ALPHA"), {SQL_C_WCHAR, SQL_LONGVARCHAR, 255, 0}},
        {"SQLite long text without a size", sqliteText, long300, {SQL_C_WCHAR, SQL_LONGVARCHAR, 300, 0}},
        {"SQLite empty text", sqliteText, std::string(), {SQL_C_WCHAR, SQL_LONGVARCHAR, 255, 0}},
        {"SQLite integer", sqliteInteger, int64_t{-1}, {SQL_C_SLONG, SQL_INTEGER, 9, 0}},
        {"SQLite numeric", sqliteNumeric, 113.9, {SQL_C_DOUBLE, SQL_DOUBLE, 53, 0}},
        {"SQLite numeric from the integer 0", sqliteNumeric, int64_t{0}, {SQL_C_DOUBLE, SQL_DOUBLE, 53, 0}},
        {"SQLite bigint as listed", sqliteBigint, int64_t{5000000000}, {SQL_C_WCHAR, SQL_BIGINT, 19, 0}},
        {"a listed size of 0 for a number", ColumnListing{SQL_INTEGER, 0, 0}, int64_t{1},
         {SQL_C_SLONG, SQL_INTEGER, 1, 0}},
        {"a listed size of 0 for a text", ColumnListing{SQL_VARCHAR, 0, 0}, std::string(),
         {SQL_C_WCHAR, SQL_VARCHAR, 255, 0}},
        {"unlisted text", std::nullopt, std::string("abc"), {SQL_C_WCHAR, SQL_VARCHAR, 255, 0}},
        {"unlisted long text", std::nullopt, long300, {SQL_C_WCHAR, SQL_LONGVARCHAR, 300, 0}},
        {"unlisted integer", std::nullopt, int64_t{7}, {SQL_C_SLONG, SQL_INTEGER, 10, 0}},
        {"unlisted integer beyond 32 bits", std::nullopt, int64_t{-5000000000}, {SQL_C_WCHAR, SQL_NUMERIC, 10, 0}},
        {"unlisted real", std::nullopt, 2.5, {SQL_C_DOUBLE, SQL_DOUBLE, 15, 0}},
        {"unlisted NULL", std::nullopt, std::monostate{}, {SQL_C_WCHAR, SQL_VARCHAR, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ColumnClass column = c.column ? ColumnClassOf(c.column->sqlType) : ColumnClass::Unknown;
        const ParameterBinding bound = BindingFor(c.column, ConvertForColumn(column, c.given));
        EXPECT_EQ(bound.cType, c.bound.cType);
        EXPECT_EQ(bound.sqlType, c.bound.sqlType);
        EXPECT_EQ(bound.columnSize, c.bound.columnSize);
        EXPECT_EQ(bound.decimalDigits, c.bound.decimalDigits);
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

// The SQLite driver, however it is named, waits for locks only briefly
// (Pilvane's retries spend the command's one wait) and never creates the
// file; what the string gives itself stays.
TEST(OdbcRules, SqliteDriverGetsAShortLockWaitAndNeverCreates)
{
    struct Case {
        const char* connection;
        const char* driver; // as found before connecting
        const char* want;
    };
    const Case cases[] = {
        {"Driver=SQLite3;Database=/tmp/a.db", "sqlite3\n/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
         "Driver=SQLite3;Database=/tmp/a.db;Timeout=1;NoCreat=1"},
        {"DRIVER={SQLite3 ODBC Driver};Database=x;timeout=10;", "SQLite3 ODBC Driver\n",
         "DRIVER={SQLite3 ODBC Driver};Database=x;timeout=10;NoCreat=1"},
        {"DSN=corvath", "Corvath store\n/opt/odbc/libsqlite3odbc.so", "DSN=corvath;Timeout=1;NoCreat=1"},
        {"DSN=corvath;NOCREAT=0", "C:\\Windows\\sqlite3odbc.dll", "DSN=corvath;NOCREAT=0;Timeout=1"},
        {"Driver={Microsoft Access Driver (*.mdb)};DBQ=C:\\sqlite\\kvfdb.mdb",
         "Microsoft Access Driver (*.mdb)\nodbcjt32.dll",
         "Driver={Microsoft Access Driver (*.mdb)};DBQ=C:\\sqlite\\kvfdb.mdb"},
        {"DSN=corvath", "", "DSN=corvath"},
        // A stray part before the attribute does not hide it.
        {"DSN=corvath;stray;Timeout=5;NoCreat=0", "sqlite3\n", "DSN=corvath;stray;Timeout=5;NoCreat=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        EXPECT_EQ(WithDriverDefaults(c.connection, c.driver), c.want);
    }
}

} // namespace
} // namespace pilvane::odbc
