// How a decoded navaid becomes a row of WPS: the name rules, the exclude
// texts and the coordinate digits, with no database involved.
#pragma once

#include "NavaidEntry.h"
#include "WpsInserter.h"

#include <optional>
#include <string>
#include <string_view>

namespace pilvane {

// The two exclude texts of the main window, as typed (UTF-8).
struct ExcludeFilters {
    std::string filter1;
    std::string filter2;
};

// The exclude texts in the code page of the names they are compared with.
class AirportExclusions {
public:
    AirportExclusions() = default;
    explicit AirportExclusions(const ExcludeFilters& typed);
    // True when a trimmed airport name (Windows-1252, or UTF-8 when utf8)
    // contains either text.
    bool excludes(const std::string& name, bool utf8 = false) const;

private:
    std::optional<std::string> filter1_, filter2_; // nothing matches a text the code page cannot hold
    ExcludeFilters typed_;                         // for UTF-8 names
};

// Degrees, minutes and seconds digits of a non-negative magnitude; the
// degrees take at least degreeDigits digits.
std::string FormatCoordinate(double magnitude, int degreeDigits);

// The Group text of the rows of one BGL file: its file-list entry, made
// valid UTF-8 and cut to the field's 15 characters.
std::string WpsGroupText(std::string_view sourceFile);

// The row for one navaid, or nothing when an airport is left out (a name
// ending in '-', or one containing an exclude text).
std::optional<WpsRow> BuildWpsRow(const NavaidEntry& entry, std::string_view group,
                                  const AirportExclusions& exclusions);

} // namespace pilvane
