// ODBC connection strings, "key=value;key={value};...": the one reader of
// them, for the engine's look-ups and for the passwords messages hide. Built
// with or without ODBC.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pilvane {

// Drivers differ on a brace after blanks ("PWD= {a;b}"): some read a braced
// value, others a plain one that begins with a blank.
enum class BlanksBeforeBrace { Plain, Braced };

// One part of a connection string: its bytes up to its ';' or the end. A
// part with no '=' before its ';' is a stray part, no attribute. A value
// that begins with '{' runs to the '}' that is not doubled ("}}" is one
// brace), ';' included.
struct ConnectionPart {
    static constexpr size_t kNone = std::string_view::npos;
    size_t equals = kNone; // the '=' after the key; none in a stray part
    size_t end = 0;        // the ';' that ends the part, or the string's size
    std::string_view key;  // blanks around it taken off
    std::string value;     // a braced value without its braces, "}}" as one brace; a plain one as it stands
    bool braced = false;
    bool attribute() const { return equals != kNone; }
};

// The part that begins at byte at.
ConnectionPart ReadConnectionPart(std::string_view connection, size_t at, BlanksBeforeBrace blanks);

// Every part, in order.
std::vector<ConnectionPart> ReadConnectionString(std::string_view connection, BlanksBeforeBrace blanks);

// PWD or Password, in any letter case.
bool IsPasswordKey(std::string_view key);

// The value of a connection string's attribute (its name in any letter
// case), braces taken off, the blanks around a plain value too; the first
// of two; none when absent. Blanks may stand before a brace, as the driver
// manager reads it.
std::optional<std::string> ConnectionAttribute(std::string_view connection, std::string_view name);

// The string with every PWD and Password value shown as "***", as far as
// either reading of a brace after blanks takes the value; whichever way a
// driver reads the result, a password in it is "***". Masking twice changes
// nothing.
std::string MaskConnectionPasswords(std::string_view connection);

} // namespace pilvane
