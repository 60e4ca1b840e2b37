/*
 * Cuts a data file into lines and a line into texts and decimal degrees. FmcLineReader loads the
 * file piecewise into one buffer and hands out views into it; a parser peels blank-separated
 * fields off the front of such a view and copies the texts into the FmcEntry, which therefore
 * outlives the buffer's next move. The reader must be opened first, and it feeds each byte to the
 * CrLineSplitter once, because the splitter carries state from piece to piece. Parsers report a
 * bad line by return value, while a refused read throws.
 */
#include "FmcLine.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace pilvane {

namespace {

// The buffer's starting size; half of it is the least room fill reads into.
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kShortestNavaidName = 3;

// Take a field: the text before the first blank, which the rest of the line
// then loses along with the blank. No blank: the line is malformed.
bool takeField(std::string_view& rest, std::string_view& field)
{
    // Just one blank is consumed, so two in a row yield an empty field.
    const size_t blank = rest.find(' ');
    if (blank == std::string_view::npos)
        return false;
    field = rest.substr(0, blank);
    rest.remove_prefix(blank + 1);
    return true;
}

// Skip a field: like taking one, but without a blank the rest of the line
// stays as it is.
void skipField(std::string_view& rest)
{
    // A missing blank needs no report here: the takeField that follows in both parsers fails on
    // the same text.
    const size_t blank = rest.find(' ');
    if (blank != std::string_view::npos)
        rest.remove_prefix(blank + 1);
}

bool degreesAndMinutes(std::string_view degrees, std::string_view minutes, double& value)
{
    double d = 0.0, m = 0.0;
    if (!ReadFmcNumber(degrees, d) || !ReadFmcNumber(minutes, m))
        return false;
    // Degrees 47 and minutes 27.0 give 47.45.
    value = d + m / 60.0;
    return true;
}

} // namespace

const char* FmcParseText(FmcParse result)
{
    switch (result) {
    case FmcParse::Usable:
        return "usable";
    case FmcParse::PassedOver:
        return "passed over";
    case FmcParse::MissingBlank:
        return "a field is not followed by a blank";
    case FmcParse::NotANumber:
        return "a degree or minute field is not a number";
    }
    return "?";
}

bool ReadFmcNumber(std::string_view text, double& value)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    // from_chars accepts no leading plus, so the sign is removed here and applied at the end.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars alone would also take "inf", "nan" and a second sign.
    if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.'))
        return false;
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, parsed, std::chars_format::general);
    // Trailing text is refused ("12,5" stops at the comma), as is an overflow such as "1e999";
    // "1e2" reads as 100.
    if (ec != std::errc() || stop != end || !std::isfinite(parsed))
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

FmcParse ParseFmcAirport(std::string_view line, FmcEntry& entry)
{
    std::string_view rest = line, name, latHemisphere, latDegrees, latMinutes, lonHemisphere, lonDegrees, lonMinutes;
    if (!takeField(rest, name))
        return FmcParse::MissingBlank;
    skipField(rest);
    if (!takeField(rest, latHemisphere) || !takeField(rest, latDegrees) || !takeField(rest, latMinutes))
        return FmcParse::MissingBlank;
    // Writes into entry before the longitude is checked, so after a failure the entry may mix two
    // lines.
    if (!degreesAndMinutes(latDegrees, latMinutes, entry.latitude))
        return FmcParse::NotANumber;
    // The longitude minutes need a blank behind them here: a line ending right after "18.5" is
    // malformed.
    if (!takeField(rest, lonHemisphere) || !takeField(rest, lonDegrees) || !takeField(rest, lonMinutes))
        return FmcParse::MissingBlank;
    if (!degreesAndMinutes(lonDegrees, lonMinutes, entry.longitude))
        return FmcParse::NotANumber;
    entry.name.assign(name);
    entry.typeLetter.clear();
    entry.latHemisphere.assign(latHemisphere);
    entry.lonHemisphere.assign(lonHemisphere);
    return FmcParse::Usable;
}

FmcParse ParseFmcNavaid(std::string_view line, FmcEntry& entry)
{
    std::string_view rest = line, name, latHemisphere, latDegrees, latMinutes, lonHemisphere, lonDegrees;
    if (!takeField(rest, name))
        return FmcParse::MissingBlank;
    // Tested before the other fields, so "AB " is passed over whatever follows, while "AB" without
    // a blank is malformed.
    if (name.size() < kShortestNavaidName)
        return FmcParse::PassedOver;
    const bool hasType = !rest.empty();
    // Only the first character counts, so "ILS" gives "I"; it must be read before skipField
    // removes the field.
    const char type = hasType ? rest.front() : ' ';
    skipField(rest);
    if (!takeField(rest, latHemisphere) || !takeField(rest, latDegrees) || !takeField(rest, latMinutes))
        return FmcParse::MissingBlank;
    if (!degreesAndMinutes(latDegrees, latMinutes, entry.latitude))
        return FmcParse::NotANumber;
    // The minutes that follow need no closing blank. Trailing blanks are trimmed by ReadFmcNumber,
    // but a further word makes them NotANumber.
    if (!takeField(rest, lonHemisphere) || !takeField(rest, lonDegrees))
        return FmcParse::MissingBlank;
    // The minutes are whatever is left, read as one number.
    if (!degreesAndMinutes(lonDegrees, rest, entry.longitude))
        return FmcParse::NotANumber;
    entry.name.assign(name);
    entry.typeLetter.clear();
    if (hasType)
        entry.typeLetter.push_back(type);
    entry.latHemisphere.assign(latHemisphere);
    entry.lonHemisphere.assign(lonHemisphere);
    return FmcParse::Usable;
}

bool FmcLineReader::open(const std::filesystem::path& path, std::string& error)
{
    close();
    if (!file_.open(path, error))
        return false;
    // Must not be zero, since fill grows the buffer by doubling.
    buffer_.resize(kChunk);
    return true;
}

void FmcLineReader::close() noexcept
{
    file_.close();
    offset_ = 0;
    pos_ = end_ = 0;
    eof_ = false;
    // Otherwise a carriage return ending the previous file could swallow a line feed that starts
    // the next one.
    lines_.reset();
}

// Moves the unread bytes to the front and appends what the file has next;
// the buffer grows only for a line longer than it.
void FmcLineReader::fill()
{
    if (pos_ > 0) {
        // The ranges may overlap, hence memmove.
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    // With 40 KiB kept in a 64 KiB buffer only 24 KiB is free, under the 32 KiB minimum, so it
    // doubles to 128 KiB. The guaranteed room also means a read of 0 bytes is the end of the file.
    if (buffer_.size() - end_ < kChunk / 2)
        buffer_.resize(buffer_.size() * 2);
    const int64_t got = file_.readAt(offset_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0)
        throw std::runtime_error("the system refused to read the file");
    if (got == 0)
        eof_ = true;
    offset_ += static_cast<uint64_t>(got);
    end_ += static_cast<size_t>(got);
}

bool FmcLineReader::next(std::string_view& line)
{
    if (!file_.isOpen())
        return false;
    size_t start = pos_;    // where the line begins
    size_t searched = pos_; // bytes before this belong to the line and hold no line end
    for (;;) {
        const CrLineSplitter::Piece piece = lines_.next(std::string_view(buffer_).substr(searched, end_ - searched));
        if (searched == start) // a line feed dropped at the start moves it
            start = static_cast<size_t>(piece.text.data() - buffer_.data());
        searched += piece.used;
        if (piece.ended) {
            // searched lies just past the carriage return, so the 1 leaves that out. For
            // "AB\r\nCD\r" the second line starts at 4, searched is 7, and the view covers bytes 4
            // and 5.
            line = std::string_view(buffer_.data() + start, searched - 1 - start);
            pos_ = searched;
            return true;
        }
        if (eof_) {
            // Marks everything as read, so the call after a last unterminated line returns false.
            pos_ = end_;
            if (start == end_)
                return false;
            line = std::string_view(buffer_.data() + start, end_ - start);
            return true;
        }
        // Keeps the partial line through fill, which moves it to the front and may reallocate, so
        // positions are rebuilt from pos_. A start of 60000 and searched of 65536 become 0 and
        // 5536.
        pos_ = start;
        const size_t offset = searched - pos_;
        fill();
        start = pos_;
        searched = pos_ + offset;
    }
}

} // namespace pilvane
