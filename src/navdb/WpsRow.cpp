/*
 * Shapes a decoded navaid into the fields of a table row. BuildWpsRow cleans the name first, then
 * lets an airport drop out through AirportExclusions, then cuts the name, and converts it to UTF-8
 * last; the order matters because the tests need the whole name and the cut counts characters in
 * the name's own encoding. No state outlives a call except the exclude texts.
 */
#include "WpsRow.h"

#include "Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pilvane {

namespace {

constexpr size_t kAirportNameMax = 24;
constexpr size_t kGroupMax = 15;

// Scenery compilers pad names with NUL bytes; they count as blanks here so
// they never reach the table.
std::string trimmed(std::string_view raw)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the NUL in the set of characters to trim; a plain literal would end
    // before it.
    std::string s(Trimmed(raw, " \0"sv));
    std::replace(s.begin(), s.end(), '\0', ' ');
    return s;
}

bool contains(const std::optional<std::string>& filter, const std::string& name)
{
    // An empty text is ruled out first, so a field left blank excludes nothing.
    return filter && !filter->empty() && ContainsNoCase(name, *filter);
}

bool containsUtf8(const std::string& filter, const std::string& name)
{
    return !filter.empty() && Utf8ContainsNoCase(name, filter);
}

} // namespace

AirportExclusions::AirportExclusions(const ExcludeFilters& typed)
    : filter1_(Utf8ToCp1252(typed.filter1)), filter2_(Utf8ToCp1252(typed.filter2)), typed_(typed)
{
}

bool AirportExclusions::excludes(const std::string& name, bool utf8) const
{
    if (utf8)
        return containsUtf8(typed_.filter2, name) || containsUtf8(typed_.filter1, name);
    return contains(filter2_, name) || contains(filter1_, name);
}

std::string FormatCoordinate(double magnitude, int degreeDigits)
{
    // Keeps the integer conversions below defined; no coordinate comes near.
    if (!(magnitude >= 0.0 && magnitude < 1e15))
        magnitude = 0.0;
    // 47.5125 gives d = 47, m = 30 (from 30.75) and s = 45, written as "473045"; seconds round
    // half up.
    const double d = std::trunc(magnitude);
    const double f = magnitude - d;
    const double m = std::trunc(f * 60.0);
    const double s = std::floor((f * 60.0 - m) * 60.0 + 0.5);
    // Called twice for every row: plain digit arithmetic beats snprintf.
    std::string out;
    auto degrees = static_cast<uint64_t>(d);
    char digits[24];
    int n = 0;
    // Digits come lowest first and are written out backwards; the do-while gives zero its one
    // digit.
    do {
        digits[n++] = static_cast<char>('0' + degrees % 10);
        degrees /= 10;
    } while (degrees);
    if (degreeDigits > n)
        out.append(static_cast<size_t>(degreeDigits - n), '0');
    while (n)
        out += digits[--n];
    const int minutes = static_cast<int>(m);
    const int seconds = static_cast<int>(s);
    out += static_cast<char>('0' + minutes / 10);
    out += static_cast<char>('0' + minutes % 10);
    out += static_cast<char>('0' + seconds / 10);
    out += static_cast<char>('0' + seconds % 10);
    return out;
}

std::string WpsGroupText(std::string_view sourceFile)
{
    // A path that is not UTF-8 would make the row unreadable to other programs.
    return Utf8Left(ToValidUtf8(sourceFile), kGroupMax);
}

std::optional<WpsRow> BuildWpsRow(const NavaidEntry& entry, std::string_view group,
                                  const AirportExclusions& exclusions)
{
    std::string name;
    switch (entry.Kind) {
    case 'V':
        name = trimmed(entry.Name) + " (" + trimmed(entry.Ident) + ")";
        break;
    case 'A':
        name = trimmed(entry.Name);
        // Tested after trimming, so padding behind the dash cannot hide it.
        if (!name.empty() && name.back() == '-')
            return std::nullopt;
        // Tested before the cut, so a text beyond the 24th character still excludes the airport.
        if (exclusions.excludes(name, entry.Utf8))
            return std::nullopt;
        // UTF-8 is cut by code points, so no character is split; Windows-1252 has one byte per
        // character.
        if (entry.Utf8)
            name = Utf8Left(name, kAirportNameMax);
        else if (name.size() > kAirportNameMax)
            name.resize(kAirportNameMax);
        break;
    default:
        name = trimmed(entry.Name);
        break;
    }
    WpsRow row;
    row.Name = entry.Utf8 ? std::move(name) : Cp1252ToUtf8(name);
    row.Group = group;
    row.Type.assign(1, entry.Kind);
    // The digits carry no sign, so these flags do, in opposite senses: -1 is north but west. Zero
    // counts as north and east.
    row.NS = entry.Latitude < 0 ? 0 : -1;
    row.WE = entry.Longitude < 0 ? -1 : 0;
    row.Lat = FormatCoordinate(std::fabs(static_cast<double>(entry.Latitude)), 2);
    row.Lon = FormatCoordinate(std::fabs(static_cast<double>(entry.Longitude)), 3);
    row.Frequency = entry.Kind == 'A' ? 0.0 : entry.Frequency;
    return row;
}

} // namespace pilvane
