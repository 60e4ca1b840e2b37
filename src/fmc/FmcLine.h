// The lines of airdata.fmc and navdata.fmc: how a file is cut into lines and
// a line into an FmcEntry.
#pragma once

#include "Platform.h"
#include "Text.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pilvane {

// One parsed line; the texts are the file's Windows-1252 bytes.
struct FmcEntry {
    std::string name;          // the first field
    std::string typeLetter;    // navdata only: first character of the second field (may be empty)
    std::string latHemisphere; // exactly "S" is south
    double latitude = 0.0;     // degrees + minutes / 60
    std::string lonHemisphere; // exactly "W" is west
    double longitude = 0.0;
};

enum class FmcParse {
    Usable,      // the entry is filled
    PassedOver,  // navdata: a name of fewer than 3 characters; not an error
    MissingBlank, // a field that must end in a blank does not: the line is malformed
    NotANumber,  // a degree or minute field does not read as a number
};

const char* FmcParseText(FmcParse result);

// airdata.fmc: name, (unused), hemisphere, degrees, minutes, hemisphere,
// degrees, minutes followed by a blank; the rest of the line is not used.
FmcParse ParseFmcAirport(std::string_view line, FmcEntry& entry);

// navdata.fmc: name (3 characters or more), type code, hemisphere, degrees,
// minutes, hemisphere, degrees; the longitude minutes are all the rest.
FmcParse ParseFmcNavaid(std::string_view line, FmcEntry& entry);

// A decimal number with a point as decimal separator, whatever the locale;
// blanks and tabs around it are allowed, nothing else.
bool ReadFmcNumber(std::string_view text, double& value);

// Reads a file a line at a time, cut as CrLineSplitter cuts: a line ends at
// a carriage return; a line feed right behind it belongs to that line end (a
// lone line feed does not end a line). Text after the last carriage return
// is a last line.
class FmcLineReader {
public:
    // False, with error filled, when the file cannot be opened.
    bool open(const std::filesystem::path& path, std::string& error);
    // False at the end of the file; the view stays valid until the next call.
    // Throws std::runtime_error when the system refuses a read.
    bool next(std::string_view& line);
    void close() noexcept;

private:
    void fill();

    RandomAccessFile file_;
    uint64_t offset_ = 0; // next byte of the file to read
    std::string buffer_;
    size_t pos_ = 0; // start of the unread bytes in buffer_
    size_t end_ = 0; // end of the valid bytes in buffer_
    bool eof_ = false;
    CrLineSplitter lines_;
};

} // namespace pilvane
