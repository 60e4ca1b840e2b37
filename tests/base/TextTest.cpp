#include "Text.h"

#include <gtest/gtest.h>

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
