/*
 * Builds small scenery byte images in memory and checks what the reader decodes from them, down to
 * the exact digits of a table row. In the section tests a ByteWriter is filled by hand or by
 * BuildBgl, ReadEntries takes it with a TempDir, and the returned entries are compared in the
 * order they were found. The pure helpers for coordinates, frequencies and name cutting are
 * checked directly first, as later expectations use BglToLat and BglToLon themselves. Offsets
 * inside a section count from that section's start, so tests that place bytes by hand keep the
 * start in a short local and add to it. The last test goes through ReadBglBytes as well, so that
 * bytes in memory and a file on disk must agree.
 */
#include "BglReader.h"
#include "WpsRow.h"
#include "BglTestUtil.h"

#include <gtest/gtest.h>

namespace pilvane {
namespace {

using test::BglAirport;
using test::BglContent;
using test::BglNdb;
using test::BglVor;
using test::BuildBgl;
using test::ByteWriter;
using test::ReadEntries;
using test::TempDir;

TEST(BglCoordinates, LatitudeAndLongitudeInSinglePrecision)
{
    struct Case {
        float raw;
        float lat;
    };
    // Raw values up to 5000875 count north from the equator at 55565.277 units to a degree. Higher
    // ones count south, backwards from 16777215: 16777215 - 13998951 = 2778264, and 2778264 /
    // 55565.277 is about 50 degrees south.
    const Case lats[] = {
        {5000875.f, 90.0f},                                  // exactly 90 degrees is north
        {0.f, 0.0f},
        {13998951.f, -static_cast<float>(static_cast<float>(2778264.0) / 55565.277)},
        {16777215.f, -0.0f},
        {2500000.f, static_cast<float>(2500000.0 / 55565.277)},
    };
    // Exact equality is meant, so a change in rounding shows. It can't tell -0.0f from 0.0f, as
    // the two compare equal.
    for (const Case& c : lats)
        EXPECT_EQ(BglToLat(c.raw), c.lat) << c.raw;
    EXPECT_NEAR(BglToLat(13998951.f), -50.0f, 0.0001f);
    EXPECT_LT(BglToLat(5000876.f), 0.0f);

    // Longitude splits a full turn into 16777216 units: 12582912 is three quarters, 270 degrees,
    // which becomes -90. Unlike latitude, 16777215 is still one unit short of zero here and must
    // stay slightly west.
    EXPECT_EQ(BglToLon(0.f), 0.0f);
    EXPECT_EQ(BglToLon(12582912.f), -90.0f);
    EXPECT_EQ(BglToLon(8388608.f), 180.0f); // exactly 180 stays 180
    EXPECT_GT(BglToLon(16777215.f), -0.01f);
    EXPECT_LT(BglToLon(16777215.f), 0.0f);
}

TEST(BglFrequency, PackedDecimalNdbFrequencies)
{
    // The first byte holds tens and units as two decimal digits, the second the hundreds and the
    // third the tenths: 0x50, 0x03, 0x05 gives 300 + 50 + 0.5.
    EXPECT_DOUBLE_EQ(DecodeNdbFrequency(0x50, 0x03, 0x05), 350.5);
    EXPECT_DOUBLE_EQ(DecodeNdbFrequency(0x05, 0x02, 0x00), 205.0);
    // The second byte isn't held to one decimal digit: 0x0F counts as 15 hundreds, giving 1599.9.
    EXPECT_DOUBLE_EQ(DecodeNdbFrequency(0x99, 0x0F, 0x09), 1599.9);
    // Either half of the first byte can spoil it: 0x3A and 0x0F have a bad low digit, 0xA0 a bad
    // high one, 0xFF both.
    for (uint8_t bad : {0x3A, 0xA0, 0xFF, 0x0F})
        EXPECT_THROW(DecodeNdbFrequency(bad, 0x03, 0x00), BglError) << int(bad);
}

TEST(BglRwyCut, KeepsWhatStandsBeforeTheLastRwy)
{
    // The cut falls right at the marker, so the blank before it stays, and no blank is needed for
    // a match, as "EndsRwy" shows.
    const std::pair<const char*, const char*> cases[] = {
        {"Springfield Rwy 27", "Springfield "},
        {"Field Rwy 09 Rwy 27", "Field Rwy 09 "},
        {"Rwy 09", ""},
        {"Springfield RWY 27", "Springfield RWY 27"}, // letter case counts
        {"Rw", "Rw"},
        {"", ""},
        {"EndsRwy", "Ends"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CutAtRwy(in), out) << in;
}

TEST(BglReader, EmptyHeaderYieldsNothing)
{
    TempDir dir;
    EXPECT_TRUE(ReadEntries(ByteWriter(128), dir).empty());
    EXPECT_TRUE(ReadEntries(ByteWriter(0), dir).empty()); // an empty file reads as zeros
}

TEST(BglReader, DecodesEverySectionInOrderWithRawTexts)
{
    BglContent c;
    c.ndbs.push_back({"SPF  ", "SPRINGFIELD", test::PackLat(45.5), test::PackLon(-93.25), {0x50, 0x03, 0x05}});
    // The explicit lengths keep the NUL bytes in the strings; without them the text would end at
    // the first NUL.
    c.ndbs.push_back({std::string("K\0\0\0\0", 5), std::string("KILO\0\0\0", 7), test::PackLat(-33.5), test::PackLon(151.21),
                      {0x05, 0x02, 0x00}});
    c.vors.push_back({"ABC", "ALPHA", test::PackLat(10), test::PackLon(20), 100});
    c.airportsA.push_back({"Main Field", test::PackLat(1), test::PackLon(2)});
    c.leadingPadding = 5000;
    TempDir dir;
    const auto entries = ReadEntries(BuildBgl(c), dir);
    ASSERT_EQ(entries.size(), 4u);

    EXPECT_EQ(entries[0].Kind, 'N');
    EXPECT_EQ(entries[0].Ident, "SPF  ");
    // The name field is 24 bytes wide and comes back untrimmed: 11 letters and 13 blanks.
    EXPECT_EQ(entries[0].Name, "SPRINGFIELD" + std::string(13, ' '));
    EXPECT_DOUBLE_EQ(entries[0].Frequency, 350.5);
    EXPECT_NEAR(entries[0].Latitude, 45.5f, 1e-4);
    EXPECT_NEAR(entries[0].Longitude, -93.25f, 1e-4);

    EXPECT_EQ(entries[1].Ident, std::string("K\0\0\0\0", 5));
    EXPECT_EQ(entries[1].Name.size(), 24u);
    EXPECT_DOUBLE_EQ(entries[1].Frequency, 205.0);
    EXPECT_LT(entries[1].Latitude, 0.0f);

    EXPECT_EQ(entries[2].Kind, 'V');
    EXPECT_EQ(entries[2].Ident, "ABC  ");
    EXPECT_DOUBLE_EQ(entries[2].Frequency, 100 * 0.05 + 108);

    EXPECT_EQ(entries[3].Kind, 'A');
    // Airports carry no ident in this format's entries, so a single blank stands in; their name
    // has no padding, unlike that of an NDB.
    EXPECT_EQ(entries[3].Ident, " ");
    EXPECT_EQ(entries[3].Name, "Main Field");
    EXPECT_EQ(entries[3].Frequency, 0.0);
}

TEST(BglReader, NdbIndexEntryWithoutRecordsIsPassedOver)
{
    ByteWriter w(400);
    const int n = 200;
    w.i32(78, n);
    // An index entry takes 9 bytes: the marker 0x15, then at byte 5 the 32-bit offset of its run.
    // The next entry therefore starts at n + 9 and has its offset at n + 14.
    w.u8(n, 0x15).i32(n + 5, 50);  // run at n+50 starts with 0x07: nothing
    w.u8(n + 9, 0x15).i32(n + 14, 100);
    w.u8(n + 50, 0x07);
    // Within an NDB record the frequency starts at byte 1, the ident at 13 and the name at 18,
    // which makes 18 + 24 = 42 bytes.
    w.u8(n + 100, 0x04).u8(n + 101, 0x50).u8(n + 102, 3).text(n + 113, "OK", 5).text(n + 118, "SECOND", 24);
    TempDir dir;
    const auto entries = ReadEntries(w, dir);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Ident, "OK   ");
}

// A VOR section of channels LO..HI with one VOR on each channel listed.
ByteWriter vorFile(int lo, int hi, std::initializer_list<int> channels, int32_t sectionStart = 200,
                   int32_t listOffset = 0)
{
    ByteWriter w(128);
    const int v = sectionStart;
    w.i32(18, v).i16(22, static_cast<int16_t>(lo)).i16(24, static_cast<int16_t>(hi));
    // By default the lists start 16 bytes after the last 5-byte slot: channels 0 to 199 need 1000
    // bytes, so the first list is at 1016. A caller's own offset must likewise clear the slots.
    int32_t at = listOffset ? listOffset : (hi - lo + 1) * 5 + 16;
    for (int ch : channels) {
        const int slot = v + (ch - lo) * 5;
        // A slot is reached by channel minus lo, and holds a presence byte and the 32-bit offset
        // of that channel's list.
        w.u8(slot, 0x01).i32(slot + 1, at);
        w.u8(v + at, 0x15).i32(v + at + 5, at + 10);
        w.u8(v + at + 10, 0x04).text(v + at + 25, std::string("V").append(std::to_string(ch)), 5).text(v + at + 30, "VOR", 24);
        // Steps over the 9-byte index entry and a zero byte that ends the list, the 44-byte
        // record, and one more zero byte that ends the run. Without those gaps the walk for one
        // channel would run on into the next one's data.
        at += 10 + 44 + 1;
    }
    return w;
}

TEST(BglReader, VorChannelsGiveTheFrequency)
{
    TempDir dir;
    // Slots 0 to 199 are all examined; slot 100 is 113.0 MHz.
    auto entries = ReadEntries(vorFile(0, 199, {0, 100, 199}), dir);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_DOUBLE_EQ(entries[0].Frequency, 108.0);
    EXPECT_DOUBLE_EQ(entries[1].Frequency, 113.0);
    EXPECT_DOUBLE_EQ(entries[2].Frequency, 117.95);
    EXPECT_EQ(entries[1].Ident, "V100 ");

    // A channel range starting above 0.
    entries = ReadEntries(vorFile(40, 60, {45}), dir);
    ASSERT_EQ(entries.size(), 1u);
    // The frequency comes from the channel number, not the slot's place: channel 45 sits in slot 5
    // but gives 110.25, not 108.25.
    EXPECT_DOUBLE_EQ(entries[0].Frequency, 45 * 0.05 + 108);
}

TEST(BglReader, VorSectionOfOneChannelIsRead)
{
    TempDir dir;
    // The range includes both ends, so equal bounds still mean one slot.
    const auto entries = ReadEntries(vorFile(77, 77, {77}), dir);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_DOUBLE_EQ(entries[0].Frequency, 77 * 0.05 + 108);
}

TEST(BglReader, VorSectionSkippedWithoutStartOrWithInvertedRange)
{
    TempDir dir;
    // No VOR section: the header itself must not be read as a channel slot,
    // even when its first byte looks like a present channel.
    ByteWriter none(128);
    // Bytes 0, 40 and 60 form a complete slot, list and record, so only the zero section start
    // keeps an entry from appearing.
    none.u8(0, 0x01).i32(1, 40).u8(40, 0x15).i32(45, 60).u8(60, 0x04);
    EXPECT_TRUE(ReadEntries(none, dir).empty());

    ByteWriter inverted = vorFile(10, 20, {15});
    // Only the lower bound changes, to 21 against an upper bound of 20; the slot and record of
    // channel 15 are still in the file.
    inverted.i16(22, 21);
    EXPECT_TRUE(ReadEntries(inverted, dir).empty());
}

TEST(BglReader, VorListFarIntoTheSectionIsReached)
{
    TempDir dir;
    // 40000 is more than a signed 16-bit number can hold, so the list offset has to be used at its
    // full width.
    const auto entries = ReadEntries(vorFile(0, 3, {2}, 200, 40000), dir);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Ident, "V2   ");
}

TEST(BglReader, VorRunSkipsFiftyFourByteRecords)
{
    ByteWriter w(128);
    const int v = 200;
    w.i32(18, v).i16(22, 0).i16(24, 1);
    w.u8(v, 0x01).i32(v + 1, 20);
    w.u8(v + 20, 0x15).i32(v + 25, 40);
    // 40 + 54 = 94 is where the next record lies, and that one's 44 bytes lead to the end mark at
    // 138.
    w.u8(v + 40, 0x05);                                          // skipped whole
    w.u8(v + 94, 0x04).text(v + 109, "MID", 5).text(v + 114, "MIDDLE", 24); // decoded
    w.u8(v + 138, 0x07);                                         // ends the run
    w.u8(v + 182, 0x04).text(v + 197, "NOT", 5);                 // never reached
    TempDir dir;
    const auto entries = ReadEntries(w, dir);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Ident, "MID  ");
}

TEST(BglReader, AirportSectionAKindsAndNameField)
{
    ByteWriter w(128);
    const int a = 300;
    w.i32(102, a);
    w.u8(a, 0x15).i32(a + 5, 20);
    int p = a + 20;
    // Kinds 4 and 6 take 11 bytes each and yield no entry. They must be stepped over exactly for
    // the airports behind them to be found.
    w.u8(p, 4);
    p += 11;
    w.u8(p, 6);
    p += 11;
    // The name is 25 bytes shorter than the record: length 40 leaves 15 letters, so XYZ is
    // dropped, and length 25 leaves none.
    w.u8(p, 7).u8(p + 1, 40).raw(p + 22, "ABCDEFGHIJKLMNOXYZ"); // name is offsets 22 to 36
    p += 40;
    w.u8(p, 7).u8(p + 1, 25).raw(p + 22, "ZZZ"); // length 25: empty name
    p += 25;
    w.u8(p, 8);
    w.u8(p + 1, 40);
    TempDir dir;
    const auto entries = ReadEntries(w, dir);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(entries[1].Name, "");
}

TEST(BglReader, SectionBAirportsOnlyWhenNoSectionAAirport)
{
    BglContent c;
    c.airportsB.push_back({"Springfield Rwy 27", 12800000u, 0});
    c.airportsB.push_back({std::string(), 0, 0});
    c.recordsPerRun = 1; // two blocks
    TempDir dir;
    auto entries = ReadEntries(BuildBgl(c), dir);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, "Springfield ");
    EXPECT_EQ(entries[1].Name, "");
    EXPECT_EQ(entries[0].Latitude, BglToLat(static_cast<float>(12800000.0 / 256.0)));

    // The two section-B airports stay in the content; one airport in section A is enough to
    // silence them.
    c.airportsA.push_back({"ALPHA", 0, 0});
    entries = ReadEntries(BuildBgl(c), dir);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "ALPHA");
}

TEST(BglReader, SectionBStartingWithARecordIsReadFromItsStart)
{
    ByteWriter w(128);
    const int m = 200;
    w.i32(66, m);
    // Section-B records give their length at byte 1 and their name from byte 27, so lengths 30, 27
    // and 31 mean names of 3, 0 and 4 letters.
    w.u8(m, 0x03).i16(m + 1, 30).raw(m + 27, "ONE");
    w.u8(m + 30, 0x03).i16(m + 31, 27);
    // The first number is the distance from this header to the next one, the second the offset of
    // its records from the section start. The distance leads to m + 157, which holds zero and so
    // ends the chain.
    w.u8(m + 57, 0x01).i16(m + 58, 100).u32(m + 60, 80); // a header inside the run
    w.u8(m + 80, 0x03).i16(m + 81, 31).raw(m + 107, "FOUR");
    TempDir dir;
    const auto entries = ReadEntries(w, dir);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Name, "ONE");
    EXPECT_EQ(entries[1].Name, "");
    EXPECT_EQ(entries[2].Name, "FOUR");
}

TEST(BglReader, SectionBCoordinatesUseThirtyTwoBitsOverTwoFiftySix)
{
    BglContent c;
    const uint32_t lat = 13998951u * 256u + 200u;
    c.airportsB.push_back({"FAR SOUTH", lat, 0xFFFFFFFFu});
    TempDir dir;
    const auto entries = ReadEntries(BuildBgl(c), dir);
    ASSERT_EQ(entries.size(), 1u);
    // Repeats the rounding steps expected of the reader: to single precision before the division
    // by 256, and again after it. The longitude 0xFFFFFFFF likewise rounds up to 4294967296 before
    // it is divided.
    const float raw = static_cast<float>(static_cast<double>(static_cast<float>(static_cast<double>(lat))) / 256.0);
    EXPECT_EQ(entries[0].Latitude, BglToLat(raw));
    EXPECT_NEAR(entries[0].Latitude, -50.0f, 0.001f);
    EXPECT_EQ(entries[0].Longitude, BglToLon(static_cast<float>(4294967296.0 / 256.0)));
}

// The table's digits must not depend on the build: 32-bit x87 code once
// compared the unrounded 180.000003 with 180 and wrote 179°59'60" west for
// 180° east, and was a second off elsewhere.
TEST(BglReader, RowsGiveTheSameDigitsOnEveryBuild)
{
    struct Case {
        const char* what;
        uint32_t lat, lon; // section B: 32-bit values, 256 to a unit
        int ns;
        const char* latText;
        int we;
        const char* lonText;
    };
    // NS is -1 for north and WE is -1 for west, otherwise 0. Single precision near 2^31 has steps
    // of 256, so the extra 100 in the second case vanishes and the longitude is exactly 180.
    // Seconds round without a carry into minutes: one unit short of 180 is 179 degrees, 59 minutes
    // and 59.92 seconds, written 1795960.
    const Case cases[] = {
        {"180 east, a hair above in double", 0, 8388608u * 256u, -1, "000000", 0, "1800000"},
        {"180 east, a fraction above", 1000u * 256u, 8388608u * 256u + 100u, -1, "000105", 0, "1800000"},
        {"just short of 180", 0, 8388607u * 256u, -1, "000000", 0, "1795960"},
        {"90 north", 5000875u * 256u, 0, -1, "900000", 0, "0000000"},
        {"50 south, west", 13998951u * 256u + 200u, 12582912u * 256u, 0, "495960", -1, "0900000"},
    };
    BglContent c;
    for (const Case& k : cases)
        c.airportsB.push_back({k.what, k.lat, k.lon});
    TempDir dir;
    const auto entries = ReadEntries(BuildBgl(c), dir);
    ASSERT_EQ(entries.size(), std::size(cases));
    // Empty filters, so that no row is held back by an exclusion.
    const AirportExclusions none{ExcludeFilters{}};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto row = BuildWpsRow(entries[i], "g", none);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->NS, cases[i].ns);
        EXPECT_EQ(row->Lat, cases[i].latText);
        EXPECT_EQ(row->WE, cases[i].we);
        EXPECT_EQ(row->Lon, cases[i].lonText);
    }
}

} // namespace
} // namespace pilvane

namespace pilvane {
namespace {

// The format is told by the first value alone: old-format bytes behind that
// value are walked as the newer format, whose section table (empty here,
// as the old header holds nothing at its place) hands on nothing.
TEST(BglFormat, IsToldByTheFirstValueAlone)
{
    TempDir dir;
    const BglContent content = test::Content({test::Ndb("AB", "ALPHA", 10, 20)});
    ASSERT_EQ(ReadEntries(BuildBgl(content), dir).size(), 1u);

    struct Case {
        uint32_t first;
        BglFormat format;
    };
    const Case cases[] = {
        {0x19920201, BglFormat::Newer},
        {0x01029219, BglFormat::Fs5}, // the same bytes the other way round
        {0x19920200, BglFormat::Fs5},
        {0, BglFormat::Fs5},
    };
    for (const Case& c : cases) {
        ByteWriter w = BuildBgl(content);
        // Only the first four bytes change; the NDB section behind them stays intact, so the entry
        // count shows which reader ran.
        w.u32(0, c.first);
        std::vector<NavaidEntry> seen;
        EXPECT_EQ(ReadBglBytes(w.bytes(), [&](NavaidEntry& e) { seen.push_back(e); }), c.format) << c.first;
        EXPECT_EQ(BglFormatOf(w.bytes()), c.format) << c.first;
        EXPECT_EQ(seen.size(), c.format == BglFormat::Newer ? 0u : 1u) << c.first;
        EXPECT_EQ(ReadEntries(w, dir).size(), seen.size()) << "the file on disk reads as the bytes do";
    }
    // Too short to tell: the old layout, whose reader then finds nothing.
    const std::vector<uint8_t> stub = {0x01, 0x02, 0x92};
    // These are the first three bytes of 0x19920201 as stored, lowest byte first; without the
    // fourth they don't count as the newer format.
    EXPECT_EQ(BglFormatOf(stub), BglFormat::Fs5);
}

} // namespace
} // namespace pilvane
