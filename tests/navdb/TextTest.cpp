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

} // namespace
} // namespace pilvane
