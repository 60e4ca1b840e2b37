// The ODBC engine's decisions that need no driver: what a driver's
// diagnostic means, how a value fits a column's type, which columns
// an insert names. Private to this folder (and its tests).
#pragma once

#include "ConnectionString.h"
#include "HostDb.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pilvane::odbc {

// One diagnostic record of a failed call.
struct Diagnostic {
    std::string sqlState;
    int native = 0;
    std::string text;
};

// Whose SQL the data source speaks, from SQLGetInfo(SQL_DBMS_NAME).
enum class Dialect { Sqlite, Jet, Other };
Dialect DialectOf(std::string_view dbmsName);

// Whether a driver's text says a unique index or primary key refused a row.
bool SaysUniqueKeyViolated(std::string_view text);

// connecting: the diagnostic came from opening the connection. A duplicate
// is an SQLSTATE of class 23, or a general error whose text says so; a file
// that cannot be written is the SQLite driver's code 8 (SQLITE_READONLY),
// Jet's "read-only" and "updateable query" texts, or SQLSTATE 25006.
DbErrorKind ClassifyError(const Diagnostic& diagnostic, Dialect dialect, bool connecting);

// The delete that keeps the intersections, comparing Type byte for byte.
std::string DeleteAllButIntersectionsSql(Dialect dialect);

// What a column's SQL type (SQLColumns' DATA_TYPE) makes of a bound value.
// Missing: the driver listed the table's columns and this one was not among them.
enum class ColumnClass { Unknown, Missing, YesNo, Text, Number };
ColumnClass ColumnClassOf(int sqlType);

using Value = std::variant<std::monostate, std::string, int64_t, double, bool>;

// The value as the column stores it: a Yes/No column takes True for any
// nonzero number, a text column a number's decimal text, a number column a
// text that spells a number as that number. Anything else stays as it is.
Value ConvertForColumn(ColumnClass column, const Value& value);

// A column as SQLColumns lists it: DATA_TYPE, COLUMN_SIZE (characters of a
// text, digits of a number; 0 where the driver gives none) and DECIMAL_DIGITS.
struct ColumnListing {
    int sqlType = 0;
    int64_t size = 0;
    int decimalDigits = 0;
    bool operator==(const ColumnListing&) const = default;
};

// What SQLBindParameter is told of one parameter: the C type of the buffer
// and the SQL type, column size and decimal digits of the parameter.
struct ParameterBinding {
    int cType = 0;
    int sqlType = 0;
    uint64_t columnSize = 1;
    int decimalDigits = 0;
    bool operator==(const ParameterBinding&) const = default;
};

// A text whose column gives no size is bound with at least this size, so
// that a run of short texts keeps one binding.
inline constexpr uint64_t kUnsizedTextRoom = 255;

// How a value (as ConvertForColumn made it) is bound for its column: the
// SQL type, size and digits the listing gives, never a size of 0, and a
// text longer than its column bound at its own length, so that the driver
// refuses it rather than this side cutting it. Text goes as wide
// characters, integers beyond 32 bits as their digits (some drivers know no
// BIGINT). column: none where the parameter is no listed column; the value
// alone then picks a type every driver knows.
ParameterBinding BindingFor(const std::optional<ColumnListing>& column, const Value& value);

// "INSERT INTO table (a, [b], "c") VALUES (...)": the table and the
// columns, without brackets or quotes; nothing for any other statement.
struct InsertTarget {
    std::string table;
    std::vector<std::string> columns;
    bool operator==(const InsertTarget&) const = default;
};
std::optional<InsertTarget> ParseInsertTarget(std::string_view sql);

// Whether a driver, named by its registered name or its library's path,
// is the SQLite ODBC driver.
bool IsSqliteDriver(std::string_view driver);

// The SQLite ODBC driver waits for locks twice as long as its Timeout
// attribute says (100 s unless told) for every statement, and creates a
// missing file unless NoCreat is set. It gets Timeout=1, so that Pilvane's
// own retries spend the command's one wait, and NoCreat=1, unless the
// string gives them. driver: the driver behind the string, found by its
// name or its data source (empty when unknown); other drivers' strings are
// left alone.
std::string WithDriverDefaults(const std::string& connection, std::string_view driver);

} // namespace pilvane::odbc
