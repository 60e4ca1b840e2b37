#include "Text.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace pilvane {
namespace {

TEST(Text, Cp1252RoundTripsThroughUtf8)
{
    struct Case {
        std::string cp1252, utf8;
    };
    const Case cases[] = {
        {"PARIS", "PARIS"},
        {"\xC9vreux", "\xC3\x89vreux"},          // É
        {"K\xF8" "benhavn", "K\xC3\xB8" "benhavn"}, // ø
        {"\x80", "\xE2\x82\xAC"},                // euro sign
        {"\x8A\x9A", "\xC5\xA0\xC5\xA1"},        // Š š
        {"\x81", "\xC2\x81"},                    // undefined byte keeps its value
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
    }
    EXPECT_EQ(Utf8ToCp1252("\xE6\x9D\xB1"), std::nullopt); // a CJK character has no place
    EXPECT_EQ(Utf8ToCp1252("\xC3"), std::nullopt);         // cut UTF-8
}

TEST(Text, ContainsNoCaseFoldsLettersOfTheCodePage)
{
    EXPECT_TRUE(ContainsNoCase("Main Field RWY 09", "rwy"));
    EXPECT_TRUE(ContainsNoCase("\xC9VREUX", "\xE9vr")); // É / é
    EXPECT_TRUE(ContainsNoCase("anything", ""));
    EXPECT_FALSE(ContainsNoCase("Field", "fields"));
    EXPECT_FALSE(ContainsNoCase("A\xD7" "B", "a\xF7" "b")); // × and ÷ are not letters
}

TEST(Text, OnlyWellFormedUtf8IsDecoded)
{
    struct Case {
        const char* what;
        std::string bytes;
        char32_t cp;
        size_t length; // 0: not UTF-8
    };
    const Case cases[] = {
        {"ASCII", "A", U'A', 1},
        {"two bytes", "\xC3\xA9", U'\u00E9', 2},
        {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3},
        {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"overlong slash", "\xC0\xAF", 0, 0},
        {"overlong A", "\xC1\x81", 0, 0},
        {"overlong three bytes", "\xE0\x81\x81", 0, 0},
        {"surrogate", "\xED\xA0\x80", 0, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"cut sequence", "\xE2\x82", 0, 0},
        {"lone continuation byte", "\x80", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Utf8Char got = DecodeUtf8(c.bytes);
        EXPECT_EQ(got.length, c.length);
        if (c.length) {
            EXPECT_EQ(got.cp, c.cp);
        } else { // nor does the conversion to the code page take them
            EXPECT_EQ(Utf8ToCp1252(c.bytes + "x"), std::nullopt);
        }
    }
}

TEST(Text, NamesCompareWithoutTheLetterCaseOfTheCodePage)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Flight Simulator", "FLIGHT SIMULATOR", true},
        {"\xC3\x84\xC3\x96", "\xC3\xA4\xC3\xB6", true}, // ÄÖ äö
        {"\xC5\xBD", "\xC5\xBE", true},                 // Ž ž
        {"\xC5\xB8", "\xC3\xBF", true},                 // Ÿ ÿ
        {"\xC5\xA0", "\xC2\x8A", false},                // Š is no control character
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {"\xC3\x97", "\xC3\xB7", false}, // × ÷ are no letter pair
        {"\xFF", "\xFE", false},
        {"\xFF", "\xFF", true},
        {"\xC0\xAF", "/", false},    // an overlong form is no character
        {"\xFF", "\xC3\xBF", false}, // a stray byte is not the character of its value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(NamesEqualNoCase(c.a, c.b), c.equal);
        // Sorted listings are searched by the key.
        EXPECT_EQ(NameKeyNoCase(c.a) == NameKeyNoCase(c.b), c.equal);
    }
}

// Windows' listing order: letters in upper case, so '_' and the other
// signs between 'Z' and 'a' come after every letter; the spelling breaks ties.
TEST(Text, FileNamesAreOrderedAsWindowsListsThem)
{
    const std::vector<std::string> sorted = {"10.bgl", "9.BGL", "9.bgl", "a", "a.bgl", "AB.bgl", "Ab_", "A_.bgl",
                                             "b.bgl", "Z", "ZA", "z_", "\xC3\x84.bgl"};
    for (size_t i = 0; i < sorted.size(); ++i) {
        for (size_t j = 0; j < sorted.size(); ++j)
            EXPECT_EQ(FileNameLess(sorted[i], sorted[j]), i < j) << sorted[i] << " / " << sorted[j];
    }
}

TEST(Text, LinesEndAtCarriageReturnsInAnyPieces)
{
    // Every way of cutting the text into two pieces gives the same lines.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\r\nB", {"A", "B"}},
        {"A\rB\r", {"A", "B"}},
        {"A\nB\n", {"A\nB\n"}},
        {"\r\n\r\n", {"", ""}},
        {"A\r\r\nB", {"A", "", "B"}},
        {"A\r\n\nB", {"A", "\nB"}},
    };
    for (const Case& c : cases) {
        for (size_t cut = 0; cut <= c.text.size(); ++cut) {
            SCOPED_TRACE(testing::PrintToString(c.text) + " cut at " + std::to_string(cut));
            CrLineSplitter splitter;
            std::vector<std::string> lines;
            std::string line;
            bool open = false;
            for (std::string_view piece : {std::string_view(c.text).substr(0, cut), std::string_view(c.text).substr(cut)}) {
                while (!piece.empty()) {
                    const CrLineSplitter::Piece got = splitter.next(piece);
                    piece.remove_prefix(got.used);
                    line += got.text;
                    open = open || !got.text.empty();
                    if (got.ended) {
                        lines.push_back(line);
                        line.clear();
                        open = false;
                    }
                }
            }
            if (open)
                lines.push_back(line);
            EXPECT_EQ(lines, c.lines);
        }
    }
}

TEST(Text, Utf8LeftCountsCharactersNotBytes)
{
    EXPECT_EQ(Utf8Left("/home/\xC3\xA9t\xC3\xA9/scenery/x.bgl", 8), "/home/\xC3\xA9t");
    EXPECT_EQ(Utf8Left("short", 15), "short");
}

TEST(Text, InvalidUtf8BytesAreReadAsTheHostCodePage)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},              // valid: kept
        {"caf\xE9.bgl", "caf\xC3\xA9.bgl"},           // Latin-1 byte
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},            // overlong '/'
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // a surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"}, // above U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // valid 4 bytes
        {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},       // cut sequence
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToValidUtf8(c.in), c.out) << c.in;
}

TEST(Text, LongTextsAreShortenedKeepingBothEnds)
{
    const std::string path = "/scenery/" + std::string(20'000'000, 'x') + "/end.bgl";
    const std::string shortened = ShortenForMessage(path);
    EXPECT_LE(shortened.size(), 200u);
    EXPECT_TRUE(shortened.starts_with("/scenery/x"));
    EXPECT_TRUE(shortened.ends_with("x/end.bgl"));
    EXPECT_NE(shortened.find("..."), std::string::npos);
    EXPECT_EQ(ShortenForMessage("short"), "short");
    // Never cuts a character in two.
    std::string accents;
    for (int i = 0; i < 300; ++i)
        accents += "\xC3\xA9";
    for (size_t max : {60u, 61u, 62u, 63u}) {
        const std::string cut = ShortenForMessage(accents, max);
        EXPECT_EQ(ToValidUtf8(cut), cut) << max;
        EXPECT_LE(cut.size(), max);
    }
}

} // namespace
} // namespace pilvane
