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

// Text crosses to UTF-16 (ODBC's and Windows' wide text) and back whole
// where it is well formed. What is not a character becomes U+FFFD, so the
// text that reaches the database stays valid, one U+FFFD for each stray byte
// of UTF-8.
TEST(Text, Utf8AndUtf16CrossWholeAndMarkWhatIsNoCharacter)
{
    struct ToUtf16 {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    };
    const ToUtf16 toUtf16[] = {
        {"letters of three planes", "M\xC3\x9CN \xE2\x82\xAC \xF0\x9F\x98\x80", u"M\u00DCN \u20AC \U0001F600"},
        {"empty", "", u""},
        {"Latin-1 byte", "a\xFF", u"a\uFFFD"},
        {"cut sequence", "\xE2\x82.", u"\uFFFD\uFFFD."},
        {"surrogate written as UTF-8", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
    };
    for (const ToUtf16& c : toUtf16) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        // The platform's wide text, of either width, reads back the same.
        EXPECT_EQ(WideToUtf8(Utf8ToWide(c.utf8)), Utf16ToUtf8(c.utf16));
    }

    struct ToUtf8 {
        const char* what;
        std::u16string utf16;
        std::string utf8;
        std::u32string wine; // the registry's reading: a lone surrogate is '?'
    };
    const ToUtf8 toUtf8[] = {
        {"pair", u"a\U0001F600", "a\xF0\x9F\x98\x80", U"a\U0001F600"},
        {"lone high at the end", {u'a', 0xD83D}, "a\xEF\xBF\xBD", U"a?"},
        {"lone low", {0xDE00, u'b'}, "\xEF\xBF\xBD" "b", U"?b"},
        {"pair the wrong way round", {0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD", U"??"},
        {"high before a letter", {0xD83D, u'c'}, "\xEF\xBF\xBD" "c", U"?c"},
    };
    for (const ToUtf8& c : toUtf8) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(Utf16ToUtf32(c.utf16, U'?'), c.wine);
    }
}

// Letter case of ASCII only, whatever the locale: bytes above 0x7F (a
// Latin-1 'Ä', a UTF-8 sequence) stay as they are.
TEST(Text, AsciiLettersFoldAndNothingElse)
{
    struct Case {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"ODBC:", "odbc:", true},
        {"Timeout", "TIMEOUT", true},
        {"\xC4", "\xE4", false},                 // Ä ä in Latin-1
        {"\xC3\x84", "\xC3\xA4", false},         // Ä ä in UTF-8
        {"[", "{", false},                       // 0x5B and 0x7B differ by 0x20 but are no letters
        {"@", "`", false},
        {"pwd", "pwdx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(EqualNoCaseAscii(c.a, c.b), c.equal);
        EXPECT_EQ(AsciiLower(c.a) == AsciiLower(c.b), c.equal);
        EXPECT_EQ(StartsWithNoCaseAscii(c.a + "rest", c.b), c.equal);
        EXPECT_EQ(ContainsNoCaseAscii("<" + c.a + ">", c.b), c.equal);
    }
    EXPECT_EQ(AsciiLower("Main \xC9VREUX [Z]"), "main \xC9vreux [z]");
    EXPECT_EQ(AsciiUpper('z'), 'Z');
    EXPECT_EQ(AsciiUpper('{'), '{');
    EXPECT_TRUE(ContainsNoCaseAscii("anything", ""));
    EXPECT_FALSE(StartsWithNoCaseAscii("od", "odbc:"));
}

TEST(Text, BlanksAreTrimmedAndTextsSplit)
{
    using namespace std::string_view_literals;
    struct Trim {
        std::string_view text, blanks, trimmed;
    };
    const Trim trims[] = {
        {"  a b  ", " ", "a b"},
        {"   ", " ", ""},
        {"", " ", ""},
        {"\t a\t", " ", "\t a\t"},
        {"\t a\t", " \t", "a"},
        {"\0 AB\0CD \0"sv, " \0"sv, "AB\0CD"sv},
    };
    for (const Trim& c : trims)
        EXPECT_EQ(Trimmed(c.text, c.blanks), c.trimmed) << c.text;

    using Pieces = std::vector<std::string_view>;
    struct SplitCase {
        std::string_view text, separators;
        Pieces kept, dropped; // empty pieces kept, and dropped
    };
    const SplitCase splits[] = {
        {"a;b", ";", {"a", "b"}, {"a", "b"}},
        {"", ";", {""}, {}},
        {";", ";", {"", ""}, {}},
        {"\\Software\\\\Wine\\", "\\", {"", "Software", "", "Wine", ""}, {"Software", "Wine"}},
        {"C:/a\\b", "\\/", {"C:", "a", "b"}, {"C:", "a", "b"}},
    };
    for (const SplitCase& c : splits) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Split(c.text, c.separators), c.kept);
        EXPECT_EQ(Split(c.text, c.separators, EmptyPieces::Drop), c.dropped);
    }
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
