// Cutting FMC data files into lines and lines into entries.
#include "FmcLine.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

namespace pilvane {
namespace {

using test::TempDir;

struct Expected {
    std::string name, type, latHemisphere;
    double latitude;
    std::string lonHemisphere;
    double longitude;
};

struct LineCase {
    const char* line;
    FmcParse result;
    Expected entry; // checked when the result is Usable
};

void ExpectEntry(const FmcEntry& got, const Expected& want)
{
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.typeLetter, want.type);
    EXPECT_EQ(got.latHemisphere, want.latHemisphere);
    EXPECT_NEAR(got.latitude, want.latitude, 1e-12);
    EXPECT_EQ(got.lonHemisphere, want.lonHemisphere);
    EXPECT_NEAR(got.longitude, want.longitude, 1e-12);
}

TEST(FmcLineTest, AirportLinesFollowTheCuttingRules)
{
    const LineCase cases[] = {
        {"EFHK 0179 N 60 30 E 024 15 Helsinki-Vantaa", FmcParse::Usable, {"EFHK", "", "N", 60.5, "E", 24.25}},
        // A blank must follow the longitude minutes; with exactly 8 fields there is none.
        {"EFHK 0179 N 60 30 E 024 15", FmcParse::MissingBlank, {}},
        {"EFHK 0179 N 60 30 E 024 15 ", FmcParse::Usable, {"EFHK", "", "N", 60.5, "E", 24.25}},
        {"", FmcParse::MissingBlank, {}},
        {"EFHK", FmcParse::MissingBlank, {}},
        {"X 1 s 12 30.5 W 5 15.25 ", FmcParse::Usable, {"X", "", "s", 12.0 + 30.5 / 60, "W", 5.0 + 15.25 / 60}},
        // Two blanks in a row enclose an empty field: empty hemispheres.
        {"EFHK 0179  60 30  024 15 x", FmcParse::Usable, {"EFHK", "", "", 60.5, "", 24.25}},
        // The second field is skipped whatever it holds, even when empty.
        {"EFHK  S 1 0 W 2 0 ", FmcParse::Usable, {"EFHK", "", "S", 1.0, "W", 2.0}},
        // A tab is no separator: the fields shift and a hemisphere lands in a number.
        {"EFHK\t0179 N 60 30 E 024 15 ", FmcParse::NotANumber, {}},
        {"EFHK 0179 N 6O 30 E 024 15 ", FmcParse::NotANumber, {}},
        {"EFHK 0179 N 60 30,5 E 024 15 ", FmcParse::NotANumber, {}},
        {"EFHK 0179 N 60 30 E 024 x ", FmcParse::NotANumber, {}},
        {"EFHK 0179 N 60 30 E  15 ", FmcParse::NotANumber, {}},
        {"EFHK 0179 N 60 30 E 024", FmcParse::MissingBlank, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(std::string("line: [") + c.line + "]");
        FmcEntry entry;
        ASSERT_EQ(ParseFmcAirport(c.line, entry), c.result) << FmcParseText(ParseFmcAirport(c.line, entry));
        if (c.result == FmcParse::Usable)
            ExpectEntry(entry, c.entry);
    }
}

TEST(FmcLineTest, NavaidLinesFollowTheCuttingRules)
{
    const LineCase cases[] = {
        {"HEL VOR N 60 18.45 E 024 55.93", FmcParse::Usable, {"HEL", "V", "N", 60 + 18.45 / 60, "E", 24 + 55.93 / 60}},
        {"RUSKA INT N 60 40 E 025 10", FmcParse::Usable, {"RUSKA", "I", "N", 60 + 40.0 / 60, "E", 25 + 10.0 / 60}},
        // Two characters: passed over; three: imported.
        {"GM NDB N 60 12 E 011 05", FmcParse::PassedOver, {}},
        {"G NDB", FmcParse::PassedOver, {}},
        {"GMA NDB N 60 12 E 011 05", FmcParse::Usable, {"GMA", "N", "N", 60.2, "E", 11 + 5.0 / 60}},
        // The first field needs its blank before its length counts.
        {"GM", FmcParse::MissingBlank, {}},
        {"", FmcParse::MissingBlank, {}},
        // The longitude minutes are the whole rest: more text there is no number.
        {"HEL VOR N 60 18 E 024 55 EXTRA", FmcParse::NotANumber, {}},
        {"HEL VOR N 60 18 E 024 55 12", FmcParse::NotANumber, {}},
        {"HEL VOR N 60 18 E 024 ", FmcParse::NotANumber, {}},
        {"HEL VOR N 60 18 E 024", FmcParse::MissingBlank, {}},
        {"ABC VOR s 10 30 w 20 0", FmcParse::Usable, {"ABC", "V", "s", 10.5, "w", 20.0}},
        {"ABC VOR  10 30  20 0", FmcParse::Usable, {"ABC", "V", "", 10.5, "", 20.0}},
        // An empty type field: the type letter is the blank that follows.
        {"ABC  N 10 30 E 20 0", FmcParse::Usable, {"ABC", " ", "N", 10.5, "E", 20.0}},
        // Nothing after the name: an empty type, then a missing hemisphere.
        {"ABC ", FmcParse::MissingBlank, {}},
        {"ABC X", FmcParse::MissingBlank, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(std::string("line: [") + c.line + "]");
        FmcEntry entry;
        ASSERT_EQ(ParseFmcNavaid(c.line, entry), c.result);
        if (c.result == FmcParse::Usable)
            ExpectEntry(entry, c.entry);
    }
}

// Restores the numeric locale on the way out.
class NumericLocale {
public:
    NumericLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {}
    ~NumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    // Switches to a locale with a decimal comma when the system has one.
    bool useDecimalComma()
    {
        for (const char* name : {"de_DE.UTF-8", "fi_FI.UTF-8", "fr_FR.UTF-8", "de_DE", "German"})
            if (std::setlocale(LC_NUMERIC, name))
                return true;
        return false;
    }

private:
    std::string saved_;
};

TEST(FmcLineTest, NumbersUseAPointWhateverTheLocale)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"12", true, 12},       {"12.5", true, 12.5},  {".5", true, 0.5},     {"5.", true, 5},
        {"+3", true, 3},        {"-3.25", true, -3.25}, {" 7 ", true, 7},     {"\t7\t", true, 7},
        {"1e2", true, 100},     {"007", true, 7},      {"", false, 0},        {" ", false, 0},
        {"1,5", false, 0},      {"inf", false, 0},     {"nan", false, 0},     {"0x10", false, 0},
        {"--1", false, 0},      {"+-1", false, 0},     {"1.2.3", false, 0},   {"12a", false, 0},
        {"1e999", false, 0},    {"1 2", false, 0},     {".", false, 0},       {"\r", false, 0},
    };
    NumericLocale locale;
    for (const bool comma : {false, true}) {
        if (comma && !locale.useDecimalComma())
            break;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("text: [") + c.text + "]" + (comma ? " in a decimal-comma locale" : ""));
            double value = -999;
            EXPECT_EQ(ReadFmcNumber(c.text, value), c.ok);
            if (c.ok) {
                EXPECT_EQ(value, c.value);
            }
        }
    }
}

std::vector<std::string> ReadAllLines(const std::filesystem::path& path)
{
    FmcLineReader reader;
    std::string error;
    EXPECT_TRUE(reader.open(path, error)) << error;
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.next(line))
        lines.emplace_back(line);
    return lines;
}

TEST(FmcLineTest, LinesEndAtACarriageReturnWithItsLineFeed)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::string longLine(200000, 'L');
    // A carriage return as the last byte of the reader's first 64 KiB, its
    // line feed in the next read.
    const std::string edge(65535, 'E');
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"\r\n", {""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        // A lone line feed ends nothing.
        {"a\nb\r\n", {"a\nb"}},
        {"a\r\n\n", {"a", "\n"}},
        {"a\r\r\n", {"a", ""}},
        {longLine + "\r\nx", {longLine, "x"}},
        {edge + "\r\nz\r\n", {edge, "z"}},
        {std::string("n\0ul\r\n", 6), {std::string("n\0ul", 4)}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE("file of " + std::to_string(c.bytes.size()) + " bytes: " + c.bytes.substr(0, 12));
        test::WriteBytes(dir / "data.fmc", c.bytes);
        EXPECT_EQ(ReadAllLines(dir / "data.fmc"), c.lines);
    }

    FmcLineReader reader;
    std::string error;
    EXPECT_FALSE(reader.open(dir / "missing.fmc", error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace pilvane
