#include "OdbcRules.h"
#include "Engine.h"

#include "OdbcApi.h"
#include "Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace pilvane::odbc {

namespace {

bool contains(std::string_view hay, std::string_view needle)
{
    return ContainsNoCaseAscii(hay, needle);
}

std::optional<Value> parseNumber(std::string_view text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // One plus sign may stand before the digits, as SQLite reads numbers;
    // from_chars takes the minus itself, so "+-5" must stay text.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && (*begin == '-' || *begin == '+'))
            return std::nullopt;
    }
    int64_t whole = 0;
    auto [wholeEnd, wholeError] = std::from_chars(begin, end, whole);
    if (wholeError == std::errc() && wholeEnd == end && begin != end)
        return Value(whole);
    double real = 0;
    auto [realEnd, realError] = std::from_chars(begin, end, real);
    if (realError == std::errc() && realEnd == end && begin != end && std::isfinite(real))
        return Value(real);
    return std::nullopt;
}

std::string decimalText(double value)
{
    char buf[64];
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, value);
    return error == std::errc() ? std::string(buf, end) : std::to_string(value);
}

// A table or column name at the start of text, brackets or quotes removed;
// advances text past it.
std::optional<std::string> takeName(std::string_view& text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    const char open = text.front();
    if (open == '[' || open == '"' || open == '`') {
        const char close = open == '[' ? ']' : open;
        const size_t end = text.find(close, 1);
        if (end == std::string_view::npos || end == 1)
            return std::nullopt;
        std::string name(text.substr(1, end - 1));
        text.remove_prefix(end + 1);
        return name;
    }
    size_t n = 0;
    while (n < text.size() && (std::isalnum(static_cast<unsigned char>(text[n])) || text[n] == '_'))
        ++n;
    if (n == 0)
        return std::nullopt;
    std::string name(text.substr(0, n));
    text.remove_prefix(n);
    return name;
}

bool takeWord(std::string_view& text, std::string_view word)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    if (!StartsWithNoCaseAscii(text, word))
        return false;
    text.remove_prefix(word.size());
    return true;
}

} // namespace

Dialect DialectOf(std::string_view dbmsName)
{
    if (contains(dbmsName, "sqlite"))
        return Dialect::Sqlite;
    if (contains(dbmsName, "access") || contains(dbmsName, "jet") || contains(dbmsName, "mdb"))
        return Dialect::Jet;
    return Dialect::Other;
}

bool SaysUniqueKeyViolated(std::string_view text)
{
    // SQLite: "UNIQUE constraint failed: ..." (both unique indexes and primary
    // keys), older versions "PRIMARY KEY must be unique" and "column ... is
    // not unique"; Jet: "... would create duplicate values in the index,
    // primary key, or relationship."
    return contains(text, "unique constraint failed") || contains(text, "primary key must be unique") ||
           contains(text, " is not unique") || contains(text, " are not unique") ||
           contains(text, "duplicate values in the index");
}

DbErrorKind ClassifyError(const Diagnostic& d, Dialect dialect, bool connecting)
{
    const std::string& state = d.sqlState;
    // Class 23 is an integrity constraint violation.
    if (state.starts_with("23"))
        return DbErrorKind::DuplicateKey;
    if (state == "HYT00" || state == "HYT01" || state == "40001" || state == "S1T00")
        return DbErrorKind::Busy;
    // The standard's read-only SQL transaction.
    if (state == "25006")
        return DbErrorKind::ReadOnly;
    const bool general = state == "HY000" || state == "S1000";
    // A general error is a duplicate only where its text says a unique key
    // refused the row: every SQLite constraint, and a trigger's RAISE, comes
    // as native 19, and Jet's own code for a duplicate is not documented.
    if (general && SaysUniqueKeyViolated(d.text))
        return DbErrorKind::DuplicateKey;
    // The SQLite driver passes SQLite's own result code as the native code.
    if (general && dialect == Dialect::Sqlite) {
        switch (d.native) {
        case 5:
        case 6: return DbErrorKind::Busy;
        case 13: return DbErrorKind::Full;
        // Once connected, a file the driver cannot open is the journal beside
        // the database: its folder cannot be written.
        case 14: return connecting ? DbErrorKind::CannotOpen : DbErrorKind::ReadOnly;
        case 26: return DbErrorKind::NotADatabase;
        case 3:
        case 8: return DbErrorKind::ReadOnly;
        default: break;
        }
    }
    // The Access driver names another program's hold on the file or a
    // table only in its text (on connect the driver is not yet known).
    if (general &&
        (contains(d.text, "exclusively") || contains(d.text, "currently locked") ||
         contains(d.text, "already in use") || contains(d.text, "could not lock")))
        return DbErrorKind::Busy;
    // Jet says a file it cannot write is read-only (3027, worded "Couldn't",
    // "Can't" or "Cannot update" by version); the Access driver refuses an
    // insert into such a file as not updateable (3073).
    if (general && (contains(d.text, "database or object is read-only") ||
                    contains(d.text, "operation must use an updateable query")))
        return DbErrorKind::ReadOnly;
    // A failed connect did not open the source, whatever state the driver
    // manager gives (01000 for a driver library it cannot load, IM002, ...).
    if (connecting)
        return DbErrorKind::CannotOpen;
    return DbErrorKind::Other;
}

std::string DeleteAllButIntersectionsSql(Dialect dialect)
{
    if (dialect == Dialect::Sqlite)
        return detail::kSqliteDeleteAllButIntersections;
    // Jet compares text without letter case; StrComp's mode 0 is binary.
    return "DELETE FROM WPS WHERE StrComp([Type], 'W', 0) <> 0";
}

ColumnClass ColumnClassOf(int sqlType)
{
    switch (sqlType) {
    case SQL_BIT: return ColumnClass::YesNo;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: return ColumnClass::Text;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE: return ColumnClass::Number;
    default: return ColumnClass::Unknown;
    }
}

Value ConvertForColumn(ColumnClass column, const Value& value)
{
    switch (column) {
    case ColumnClass::YesNo:
        if (const auto* i = std::get_if<int64_t>(&value))
            return *i != 0;
        if (const auto* r = std::get_if<double>(&value))
            return *r != 0.0;
        if (const auto* t = std::get_if<std::string>(&value)) {
            if (const auto number = parseNumber(*t))
                return ConvertForColumn(column, *number);
        }
        return value;
    case ColumnClass::Text:
        if (const auto* i = std::get_if<int64_t>(&value))
            return std::to_string(*i);
        if (const auto* r = std::get_if<double>(&value))
            return decimalText(*r);
        return value;
    case ColumnClass::Number:
        if (const auto* t = std::get_if<std::string>(&value)) {
            if (const auto number = parseNumber(*t))
                return *number;
        }
        if (const auto* b = std::get_if<bool>(&value))
            return int64_t{*b ? -1 : 0};
        return value;
    case ColumnClass::Unknown:
    case ColumnClass::Missing: break;
    }
    return value;
}

ParameterBinding BindingFor(const std::optional<ColumnListing>& column, const Value& value)
{
    ParameterBinding binding;
    uint64_t textLength = 0; // of a value that goes as wide text
    bool text = false;
    if (const auto* t = std::get_if<std::string>(&value)) {
        text = true;
        textLength = Utf8ToUtf16(*t).size();
    } else if (const auto* i = std::get_if<int64_t>(&value)) {
        if (*i >= INT32_MIN && *i <= INT32_MAX) {
            binding.cType = SQL_C_SLONG;
            binding.sqlType = SQL_INTEGER;
            binding.columnSize = 10;
        } else {
            text = true;
            const std::string digits = std::to_string(*i);
            textLength = digits.size();
            binding.sqlType = SQL_NUMERIC;
            binding.columnSize = digits.size() - (*i < 0 ? 1 : 0);
        }
    } else if (std::holds_alternative<double>(value)) {
        binding.cType = SQL_C_DOUBLE;
        binding.sqlType = SQL_DOUBLE;
        binding.columnSize = 15;
    } else if (std::holds_alternative<bool>(value)) {
        binding.cType = SQL_C_BIT;
        binding.sqlType = SQL_BIT;
        binding.columnSize = 1;
    } else {
        text = true; // a NULL: any C type will do
    }
    if (text) {
        binding.cType = SQL_C_WCHAR;
        if (binding.sqlType == 0)
            binding.sqlType = textLength > kUnsizedTextRoom ? SQL_LONGVARCHAR : SQL_VARCHAR;
    }
    if (column) {
        // A column of doubles takes whole numbers as doubles too (exact up to
        // 2^53), so that rows with and without a fraction share one binding.
        const bool approximate =
            column->sqlType == SQL_DOUBLE || column->sqlType == SQL_FLOAT || column->sqlType == SQL_REAL;
        if (const auto* i = std::get_if<int64_t>(&value);
            i && approximate && *i >= -(int64_t{1} << 53) && *i <= (int64_t{1} << 53)) {
            text = false;
            binding.cType = SQL_C_DOUBLE;
        }
        binding.sqlType = column->sqlType;
        binding.decimalDigits = column->decimalDigits;
        binding.columnSize = static_cast<uint64_t>(std::max<int64_t>(column->size, 0));
    }
    const bool textColumn = ColumnClassOf(binding.sqlType) == ColumnClass::Text;
    if (textColumn && text && (!column || column->size <= 0))
        binding.columnSize = std::max(textLength, kUnsizedTextRoom);
    else if (textColumn && text)
        binding.columnSize = std::max(binding.columnSize, textLength);
    binding.columnSize = std::max<uint64_t>(binding.columnSize, 1);
    return binding;
}

std::optional<InsertTarget> ParseInsertTarget(std::string_view sql)
{
    InsertTarget target;
    if (!takeWord(sql, "INSERT") || !takeWord(sql, "INTO"))
        return std::nullopt;
    auto table = takeName(sql);
    if (!table || !takeWord(sql, "("))
        return std::nullopt;
    target.table = *table;
    do {
        auto column = takeName(sql);
        if (!column)
            return std::nullopt;
        target.columns.push_back(*column);
    } while (takeWord(sql, ","));
    if (!takeWord(sql, ")"))
        return std::nullopt;
    return target;
}

bool IsSqliteDriver(std::string_view driver)
{
    return contains(driver, "sqlite");
}

std::string WithDriverDefaults(const std::string& connection, std::string_view driver)
{
    if (!IsSqliteDriver(driver))
        return connection;
    std::string out = connection;
    auto add = [&](const std::string& attribute) {
        if (!out.empty() && out.back() != ';')
            out += ';';
        out += attribute;
    };
    // Not 0: with 0 the driver's connect waits without end for a writer's lock.
    if (!ConnectionAttribute(connection, "timeout"))
        add("Timeout=1");
    if (!ConnectionAttribute(connection, "nocreat"))
        add("NoCreat=1");
    return out;
}

} // namespace pilvane::odbc
