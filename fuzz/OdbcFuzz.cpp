// The ODBC engine's decisions that take text from outside: a value
// converted for its column's type, and connection strings from --db.
//
// The first byte picks the check:
//  0: ConvertForColumn. A text is a number only where SQLite's own numeric
//     affinity also reads one (an in-memory SQLite table is the judge), and
//     a text SQLite keeps as text stays text: the driver refuses it as the
//     SQLite engine does. Numbers become text that reads back the same.
//  1: masking. Attributes built from the input, password keys in any letter
//     case with their values braced where needed; no byte of a password
//     value may reach the masked text.
//  2: masking of any string: whatever a reader of the ODBC rules takes for
//     a PWD or Password value in the output is "***", and masking twice
//     changes nothing.
//  3: the DBQ= builder: the connection string read back by the ODBC rules
//     gives the driver and the path.
#include "FuzzSupport.h"
#include "HostDb.h"
#include "Jet.h"
#include "OdbcApi.h"
#include "OdbcRules.h"
#include "Platform.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace pilvane;
using namespace pilvane::odbc;

namespace {

// Takes bytes off the front of the input.
struct Input {
    std::string_view rest;
    uint8_t takeByte()
    {
        if (rest.empty())
            return 0;
        const auto b = static_cast<uint8_t>(rest.front());
        rest.remove_prefix(1);
        return b;
    }
    std::string_view take(size_t n)
    {
        const std::string_view out = rest.substr(0, n);
        rest.remove_prefix(out.size());
        return out;
    }
    // Bytes up to a NUL (dropped) or the end.
    std::string_view field()
    {
        const size_t end = rest.find('\0');
        const std::string_view out = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return out;
    }
};

// ---- values for a column -----------------------------------------------------

struct SqliteJudge {
    Database db;
    Statement insert, read, clear;
    SqliteJudge()
    {
        db = Database::create(fuzz::Scratch::Dir() / "numbers.db");
        db.exec("CREATE TEMP TABLE t (n NUMERIC)");
        insert = db.prepare("INSERT INTO t (n) VALUES (?)");
        read = db.prepare("SELECT typeof(n), n FROM t");
        clear = db.prepare("DELETE FROM t");
    }
    // What SQLite's numeric affinity makes of the text: nothing when it stays text.
    std::optional<double> number(std::string_view text)
    {
        insert.reset();
        insert.bind(1, text);
        insert.step();
        read.reset();
        fuzz::Check(read.step(), "the judge lost its row");
        const std::string type = read.columnText(0);
        std::optional<double> out;
        if (type == "integer" || type == "real")
            out = read.columnDouble(1);
        read.reset();
        clear.reset();
        clear.step();
        return out;
    }
};

double asDouble(const Value& v)
{
    if (const auto* i = std::get_if<int64_t>(&v))
        return static_cast<double>(*i);
    return std::get<double>(v);
}

bool isNumber(const Value& v)
{
    return std::holds_alternative<int64_t>(v) || std::holds_alternative<double>(v);
}

// Equal, a NaN to itself too.
bool same(const Value& a, const Value& b)
{
    const auto* x = std::get_if<double>(&a);
    const auto* y = std::get_if<double>(&b);
    if (x && y && std::isnan(*x) && std::isnan(*y))
        return true;
    return a == b;
}

bool nearlyEqual(double a, double b)
{
    if (a == b)
        return true;
    // SQLite's own text-to-real reading may differ in the last digit.
    return std::fabs(a - b) <= 1e-14 * std::max(std::fabs(a), std::fabs(b));
}

void checkConversion(Input& in)
{
    static SqliteJudge judge;
    const ColumnClass classes[] = {ColumnClass::Unknown, ColumnClass::Missing, ColumnClass::YesNo, ColumnClass::Text,
                                   ColumnClass::Number};
    const ColumnClass column = classes[in.takeByte() % 5];
    const uint8_t kind = in.takeByte() % 5;
    Value value;
    if (kind == 0) {
        value = std::string(in.rest);
    } else if (kind == 1 || kind == 2) {
        char raw[8] = {};
        const std::string_view bytes = in.take(8);
        std::memcpy(raw, bytes.data(), bytes.size());
        if (kind == 1) {
            int64_t i;
            std::memcpy(&i, raw, sizeof i);
            value = i;
        } else {
            double d;
            std::memcpy(&d, raw, sizeof d);
            value = d;
        }
    } else if (kind == 3) {
        value = (in.takeByte() & 1) != 0;
    }

    const Value out = ConvertForColumn(column, value);
    switch (column) {
    case ColumnClass::Unknown:
    case ColumnClass::Missing: fuzz::Check(same(out, value), "a column of no known type changed a value"); break;
    case ColumnClass::YesNo:
        if (isNumber(value)) {
            fuzz::Check(out == Value(asDouble(value) != 0.0 || (std::holds_alternative<int64_t>(value) &&
                                                                 std::get<int64_t>(value) != 0)),
                        "a Yes/No column took a number wrongly");
        } else if (const auto* t = std::get_if<std::string>(&value)) {
            const auto judged = judge.number(*t);
            if (!judged)
                fuzz::Check(same(out, value), "a Yes/No column took a text that is no number");
            else if (!same(out, value))
                fuzz::Check(out == Value(*judged != 0.0), "a Yes/No column read a number wrongly");
        } else {
            fuzz::Check(same(out, value), "a Yes/No column changed a value that is no number");
        }
        break;
    case ColumnClass::Text:
        if (const auto* i = std::get_if<int64_t>(&value)) {
            fuzz::Check(out == Value(std::to_string(*i)), "a whole number's text is wrong");
        } else if (const auto* d = std::get_if<double>(&value)) {
            const auto* t = std::get_if<std::string>(&out);
            fuzz::Check(t != nullptr, "a number stayed a number in a text column");
            if (std::isfinite(*d)) {
                double back = 0;
                const auto [end, error] = std::from_chars(t->data(), t->data() + t->size(), back);
                fuzz::Check(error == std::errc() && end == t->data() + t->size() && back == *d,
                            "a number's text does not read back as the number");
            }
        } else {
            fuzz::Check(same(out, value), "a text column changed a value that is no number");
        }
        break;
    case ColumnClass::Number:
        if (const auto* t = std::get_if<std::string>(&value)) {
            const auto judged = judge.number(*t);
            if (!judged) {
                fuzz::Check(same(out, value), "a text that is no number became one");
            } else if (isNumber(out)) {
                fuzz::Check(nearlyEqual(asDouble(out), *judged), "a text became another number than SQLite reads");
            } else {
                fuzz::Check(same(out, value), "a text became something else");
            }
        } else if (const auto* b = std::get_if<bool>(&value)) {
            fuzz::Check(out == Value(int64_t{*b ? -1 : 0}), "Yes/No in a number column is not -1 or 0");
        } else {
            fuzz::Check(same(out, value), "a number column changed a value");
        }
        break;
    }

    // However it binds, the size is never 0, and a text never gets less room than it needs.
    const int types[] = {SQL_BIT,     SQL_VARCHAR, SQL_WVARCHAR, SQL_WLONGVARCHAR, SQL_INTEGER,
                         SQL_NUMERIC, SQL_DOUBLE,  SQL_REAL,     SQL_TYPE_TIMESTAMP};
    const uint8_t pick = in.takeByte();
    std::optional<ColumnListing> listing;
    if (pick % 10 != 9)
        listing = ColumnListing{types[pick % 10 % 9], static_cast<int8_t>(in.takeByte()), 0};
    const ParameterBinding binding = BindingFor(listing, out);
    fuzz::Check(binding.columnSize >= 1, "a parameter bound with size 0");
    if (const auto* t = std::get_if<std::string>(&out);
        t && binding.cType == SQL_C_WCHAR && ColumnClassOf(binding.sqlType) == ColumnClass::Text)
        fuzz::Check(binding.columnSize >= Utf8ToUtf16(*t).size(), "a text bound with less room than it needs");
}

// ---- connection strings by the ODBC rules -----------------------------------

struct Attribute {
    std::string key; // blanks around it removed, lower case
    std::string value;
};

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Attributes parted by ';', key=value; a value that begins with '{' runs to
// the '}' that is not doubled ("}}" is one brace) and may hold ';'. A reader
// that lets blanks stand before the brace is the other reading drivers may
// have; masking must hold for both.
std::vector<Attribute> ParseConnectionString(std::string_view s, bool blanksBeforeBrace)
{
    std::vector<Attribute> out;
    size_t at = 0;
    while (at < s.size()) {
        const size_t equals = s.find('=', at);
        const size_t semicolon = s.find(';', at);
        if (equals == std::string_view::npos || (semicolon != std::string_view::npos && semicolon < equals)) {
            at = semicolon == std::string_view::npos ? s.size() : semicolon + 1;
            continue;
        }
        std::string_view key = s.substr(at, equals - at);
        while (!key.empty() && key.front() == ' ')
            key.remove_prefix(1);
        while (!key.empty() && key.back() == ' ')
            key.remove_suffix(1);
        Attribute a{lowerAscii(key), {}};
        size_t v = equals + 1;
        size_t start = v;
        if (blanksBeforeBrace)
            while (start < s.size() && s[start] == ' ')
                ++start;
        if (start < s.size() && s[start] == '{') {
            size_t i = start + 1;
            for (; i < s.size(); ++i) {
                if (s[i] == '}') {
                    if (i + 1 < s.size() && s[i + 1] == '}') {
                        a.value += '}';
                        ++i;
                        continue;
                    }
                    break;
                }
                a.value += s[i];
            }
            v = i;
        } else {
            const size_t end = s.find(';', v);
            a.value = std::string(s.substr(v, end == std::string_view::npos ? std::string_view::npos : end - v));
            v = end == std::string_view::npos ? s.size() : end;
        }
        out.push_back(std::move(a));
        const size_t end = s.find(';', std::min(v, s.size()));
        at = end == std::string_view::npos ? s.size() : end + 1;
    }
    return out;
}

bool isPasswordKey(const std::string& key)
{
    return key == "pwd" || key == "password";
}

void checkNoPasswordShows(std::string_view masked)
{
    for (const bool blanks : {false, true})
        for (const Attribute& a : ParseConnectionString(masked, blanks))
            if (isPasswordKey(a.key))
                fuzz::Check(a.value == "***", "a password shows in a masked connection string");
}

void checkMaskingBuilt(Input& in)
{
    const char* const keys[] = {"PWD",     "pwd",  "Pwd",   " PWD ", "Password", "PASSWORD", "pAsSwOrD", " password",
                                "UID",     "DBQ",  "Driver", "DSN",  "Database", "PWDX",     "X PWD",    ""};
    std::string connection;
    while (!in.rest.empty()) {
        const uint8_t pick = in.takeByte();
        const std::string key = keys[pick % 16];
        std::string value(in.field());
        std::string trimmed = lowerAscii(key);
        trimmed.erase(0, trimmed.find_first_not_of(' '));
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        const bool secret = isPasswordKey(trimmed);
        for (char& c : value)
            if (c == '\x01')
                c = 'x';
        if (secret)
            value = "\x01" + value + "\x01"; // bytes that stand nowhere else
        switch ((pick >> 4) % 4) {
        case 0: connection += key + "=" + ConnectionStringValue(value); break;
        case 1: { // braced whether it needs it or not
            std::string braced = "{";
            for (const char c : value)
                braced += c == '}' ? std::string("}}") : std::string(1, c);
            connection += key + "=" + braced + "}";
            break;
        }
        case 2: connection += key + " = " + ConnectionStringValue(value); break;
        default: connection += key + "=" + ConnectionStringValue(value) + ";"; break;
        }
        connection += (pick >> 6) == 3 ? ";;" : ";"; // without it the next key is part of this value
    }
    const std::string masked = MaskConnectionPasswords(connection);
    fuzz::Check(masked.find('\x01') == std::string::npos, "a password value survived masking");
    const std::string location = LocationForMessages(PathFromUtf8("oDbC:" + connection));
    fuzz::Check(location.starts_with("oDbC:"), "the odbc: prefix is lost");
    fuzz::Check(location.find('\x01') == std::string::npos, "a password value reached a message");
    checkNoPasswordShows(masked);
}

void checkMaskingAny(std::string_view connection)
{
    const std::string masked = MaskConnectionPasswords(connection);
    checkNoPasswordShows(masked);
    fuzz::Check(MaskConnectionPasswords(masked) == masked, "masking twice changes the text");
    fuzz::Check(IsOdbcSource(PathFromUtf8("ODBC:" + std::string(connection))), "an odbc: location is not a source");
}

void checkJetConnection(std::string_view path)
{
    // A path holds no NUL; anything else may stand in a file name.
    const std::string name(path.substr(0, path.find('\0')));
    const std::string connection = JetConnectionString(AccessDriverName(32), PathFromUtf8(name));
    const auto attributes = ParseConnectionString(connection, false);
    fuzz::Check(attributes.size() == 2, "the connection string is not two attributes");
    fuzz::Check(attributes[0].key == "driver" && attributes[0].value == "Microsoft Access Driver (*.mdb)",
                "the driver does not read back");
    fuzz::Check(attributes[1].key == "dbq", "DBQ does not read back");
    fuzz::Check(attributes[1].value == PathToUtf8(PathFromUtf8(name)), "the path does not read back");
    // Blanks before a brace make no other reading here.
    const auto lenient = ParseConnectionString(connection, true);
    fuzz::Check(lenient.size() == 2 && lenient[1].value == attributes[1].value, "another reader gets another path");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{fuzz::AsText(data, size)};
    switch (in.takeByte() % 4) {
    case 0: checkConversion(in); break;
    case 1: checkMaskingBuilt(in); break;
    case 2: checkMaskingAny(in.rest); break;
    default: checkJetConnection(in.rest); break;
    }
    return 0;
}
