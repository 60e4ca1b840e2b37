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
//     a PWD or Password value in the output is "***" (a brace after blanks
//     read either way), and masking twice changes nothing. The shared reader
//     is held to a second one written apart, on the input and the output.
//  3: the DBQ= builder: the connection string read back by the ODBC rules
//     gives the driver and the path.
#include "ConnectionString.h"
#include "FuzzSupport.h"
#include "HostDb.h"
#include "Jet.h"
#include "OdbcApi.h"
#include "OdbcRules.h"
#include "Platform.h"
#include "Text.h"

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
    bool operator==(const Attribute&) const = default;
};

// The attributes as the shared reader takes them.
std::vector<Attribute> attributesOf(std::string_view s, BlanksBeforeBrace blanks)
{
    std::vector<Attribute> out;
    for (ConnectionPart& part : ReadConnectionString(s, blanks))
        if (part.attribute())
            out.push_back({AsciiLower(part.key), std::move(part.value)});
    return out;
}

// The same rules read another way, a byte at a time, so that the reader the
// checks below stand on is not only held to itself: parts end at ';'; a key
// ends at its '=' (a ';' first makes a stray part); a value that begins with
// '{' (after blanks too, where the reading lets them stand) runs to the '}'
// that is not doubled, and what follows it up to the ';' is dropped.
std::vector<Attribute> readByteByByte(std::string_view s, BlanksBeforeBrace blanks)
{
    enum class State { Key, ValueStart, Plain, Braced, AfterBrace } state = State::Key;
    std::vector<Attribute> out;
    std::string key, value;
    const auto emit = [&] { out.push_back({AsciiLower(Trimmed(key)), value}); };
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        switch (state) {
        case State::Key:
            if (c == ';') {
                key.clear();
            } else if (c == '=') {
                value.clear();
                state = State::ValueStart;
            } else {
                key += c;
            }
            break;
        case State::ValueStart:
            if (c == '{') {
                value.clear();
                state = State::Braced;
                break;
            }
            if (c == ' ' && blanks == BlanksBeforeBrace::Braced) {
                value += c;
                break;
            }
            state = State::Plain;
            [[fallthrough]];
        case State::Plain:
            if (c != ';') {
                value += c;
                break;
            }
            [[fallthrough]];
        case State::AfterBrace:
            if (c == ';') {
                emit();
                key.clear();
                state = State::Key;
            }
            break;
        case State::Braced:
            if (c != '}')
                value += c;
            else if (i + 1 < s.size() && s[i + 1] == '}')
                value += s[++i];
            else
                state = State::AfterBrace;
            break;
        }
    }
    if (state != State::Key)
        emit();
    return out;
}

constexpr BlanksBeforeBrace kReadings[] = {BlanksBeforeBrace::Plain, BlanksBeforeBrace::Braced};

void checkReadersAgree(std::string_view s)
{
    for (const BlanksBeforeBrace blanks : kReadings)
        fuzz::Check(attributesOf(s, blanks) == readByteByByte(s, blanks), "the two readings of a connection string differ");
}

// Whichever way a driver takes a brace after blanks, a password in the masked
// text is "***"; the engine's look-up finds it so too.
void checkNoPasswordShows(std::string_view masked)
{
    checkReadersAgree(masked);
    for (const BlanksBeforeBrace blanks : kReadings)
        for (const Attribute& a : attributesOf(masked, blanks))
            if (IsPasswordKey(a.key))
                fuzz::Check(a.value == "***", "a password shows in a masked connection string");
    for (const char* key : {"pwd", "password"}) {
        const auto found = ConnectionAttribute(masked, key);
        fuzz::Check(!found || *found == "***", "the look-up finds a password in a masked connection string");
    }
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
        const bool secret = IsPasswordKey(Trimmed(key));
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
    checkReadersAgree(connection);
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
    const auto attributes = attributesOf(connection, BlanksBeforeBrace::Plain);
    fuzz::Check(attributes.size() == 2, "the connection string is not two attributes");
    fuzz::Check(attributes[0].key == "driver" && attributes[0].value == "Microsoft Access Driver (*.mdb)",
                "the driver does not read back");
    fuzz::Check(attributes[1].key == "dbq", "DBQ does not read back");
    fuzz::Check(attributes[1].value == PathToUtf8(PathFromUtf8(name)), "the path does not read back");
    // Blanks before a brace make no other reading here.
    const auto lenient = attributesOf(connection, BlanksBeforeBrace::Braced);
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
