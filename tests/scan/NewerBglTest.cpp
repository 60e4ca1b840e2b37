// The newer scenery format (FS2004 and later): files built here, damaged
// ones, and real files beside the project.
#include "BglReader.h"
#include "BglTestUtil.h"
#include "NewerBglWriter.h"
#include "WpsRow.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace pilvane {
namespace {

using test::BuildNewerBgl;
using test::ByteWriter;
using test::NewerAirport;
using test::NewerBglOf;
using test::NewerNdb;
using test::NewerRecord;
using test::NewerSection;
using test::NewerVor;
using test::ReadEntries;
using test::TempDir;

// These are section types from the section table, not record ids. The two can differ: a section of
// type 0x03 is filled below with airport records of ids 0x0003, 0x003C, 0x0056 and 0x00AB.
constexpr uint32_t kAirports = 0x03;
constexpr uint32_t kVors = 0x13;
constexpr uint32_t kNdbs = 0x17;

// Type, name and frequency of a row.
using Shown = std::tuple<std::string, std::string, double>;

// Turns entries into rows with no exclusions and the fixed group "g". An entry for which
// BuildWpsRow gives no row is dropped without a trace, so the result can be shorter than the
// input, and a caller that indexes it must check its size first.
std::vector<WpsRow> rowsOf(const std::vector<NavaidEntry>& entries)
{
    const AirportExclusions none{ExcludeFilters{}};
    std::vector<WpsRow> rows;
    for (const NavaidEntry& e : entries)
        if (std::optional<WpsRow> row = BuildWpsRow(e, "g", none))
            rows.push_back(*row);
    return rows;
}

std::vector<Shown> shown(const std::vector<NavaidEntry>& entries)
{
    std::vector<Shown> out;
    for (const WpsRow& r : rowsOf(entries))
        out.emplace_back(r.Type, r.Name, r.Frequency);
    return out;
}

// Every field of a row but the group, printable by the test framework.
auto fields(const WpsRow& r)
{
    // The tuple holds copies of the values. A field added to WpsRow must be added here too, or the
    // comparisons in these tests pass over it.
    return std::tuple(r.Name, r.Type, r.NS, r.Lat, r.WE, r.Lon, r.Frequency);
}

// Puts all the records into one subsection of one section, the smallest file layout that still has
// each level of the walk.
std::vector<NewerSection> one(uint32_t type, std::vector<NewerRecord> records)
{
    return {NewerSection{type, {{std::move(records)}}}};
}

TEST(NewerBgl, RecordsBecomeRowsByKindTypeAndGeneration)
{
    struct Case {
        const char* what;
        std::vector<NewerSection> sections;
        std::vector<Shown> rows;
    };
    const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC"; // no place in Windows-1252
    // The section type decides what is walked. The 0x99 section holds a well-formed NDB record
    // that must give no row, and the record of size 0 in the 0x27 section would be reported as
    // damage if it were looked at. Only the last section may yield something, which also shows
    // that the walk goes on after the others.
    const std::vector<NewerSection> passedOver = {
        {0x22, {{{NewerRecord(0x0022, 0x28).u32(0x20, test::NewerIdent("WPT"))}}}}, // waypoints
        {0x27, {{{NewerRecord(0x0027, 0x40).sizeSays(0)}}}},                        // names, size 0
        {0x99, {{{NewerNdb("NOT", "NOT READ", 1, 2)}}}},
        {kNdbs, {{{NewerNdb("AFT", "AFTER THEM", 1, 2)}}}},
    };
    // Frequencies are stored in Hz: 350500 becomes 350.5 for an NDB, 113900000 becomes 113.9 for a
    // VOR. VORs of types 1 to 3 give a row when the lowest bit of their flags is set: type 3 with
    // 0x07 is kept, with 0x06 it is not. A name that is not valid UTF-8 is taken as Windows-1252,
    // so byte FC becomes C3 BC. The explicit length 8 keeps the NUL and the bytes after it in the
    // string.
    const Case cases[] = {
        {"NDB in kHz",
         one(kNdbs, {NewerNdb("SPF", "SPRINGFIELD", 45.5, -93.25, 350500)}),
         {{"N", "SPRINGFIELD", 350.5}}},
        {"VOR in MHz", one(kVors, {NewerVor("ABC", "ALPHA", 1, 2, 1, 0x01, 113900000)}), {{"V", "ALPHA (ABC)", 113.9}}},
        {"VOR types 2 and 3",
         one(kVors, {NewerVor("TWO", "TERMINAL", 1, 2, 2), NewerVor("HI", "HIGH", 1, 2, 3, 0x07)}),
         {{"V", "TERMINAL (TWO)", 113.9}, {"V", "HIGH (HI)", 113.9}}},
        {"DME only, ILS, VOT",
         one(kVors, {NewerVor("DME", "DME ONLY", 1, 2, 1, 0x00), NewerVor("DM3", "DME", 1, 2, 3, 0x06),
                     NewerVor("ITST", "LOCALIZER", 1, 2, 4, 0x01), NewerVor("VOT", "TEST", 1, 2, 5, 0x01),
                     NewerVor("NO", "TYPE 0", 1, 2, 0, 0x01)}),
         {}},
        {"airport of FS2004",
         one(kAirports, {NewerAirport("KAAA", "FIELD 2004", 1, 2, 0x0003)}),
         {{"A", "FIELD 2004", 0.0}}},
        {"airport of FSX",
         one(kAirports, {NewerAirport("KAAA", "FIELD FSX", 1, 2, 0x003C)}),
         {{"A", "FIELD FSX", 0.0}}},
        {"airport of Prepar3D 5",
         one(kAirports, {NewerAirport("KAAA", "FIELD P3D", 1, 2, 0x00AB)}),
         {{"A", "FIELD P3D", 0.0}}},
        {"airport of MSFS 2020",
         one(kAirports, {NewerAirport("KAAA", "FIELD MSFS", 1, 2, 0x0056)}),
         {{"A", "FIELD MSFS", 0.0}}},
        {"airport record of another id", one(kAirports, {NewerAirport("KAAA", "LATER", 1, 2, 0x0058)}), {}},
        {"airport without a name", one(kAirports, {NewerAirport("KT5T", std::nullopt, 1, 2)}), {{"A", "KT5T", 0.0}}},
        {"UTF-8 name",
         one(kAirports, {NewerAirport("LSZH", "Z\xC3\xBCrich " + tokyo, 1, 2)}),
         {{"A", "Z\xC3\xBCrich " + tokyo, 0.0}}},
        {"Windows-1252 name",
         one(kNdbs, {NewerNdb("ZUE", "Z\xFCrich \x80", 1, 2)}),
         {{"N", "Z\xC3\xBCrich \xE2\x82\xAC", 350.5}}},
        {"name ends at its first NUL",
         one(kVors, {NewerVor("AB", std::string("ABC\0\xFFjunk", 8), 1, 2)}),
         {{"V", "ABC (AB)", 113.9}}},
        {"other records in a section read",
         one(kNdbs, {NewerRecord(0x0099, 0x30), NewerNdb("AB", "KEPT", 1, 2), NewerRecord(0x0013, 0x28)}),
         {{"N", "KEPT", 350.5}}},
        {"sections not read, one with a record of size 0", passedOver, {{"N", "AFTER THEM", 350.5}}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ByteWriter file = BuildNewerBgl(c.sections);
        // The same bytes are read by ReadEntries and, below, by ReadBglBytes from memory. Both
        // must give the same rows, so that the two ways in cannot drift apart.
        EXPECT_EQ(shown(ReadEntries(file, dir)), c.rows);
        std::vector<NavaidEntry> inMemory;
        EXPECT_EQ(ReadBglBytes(file.bytes(), [&](NavaidEntry& e) { inMemory.push_back(e); }), BglFormat::Newer);
        EXPECT_EQ(shown(inMemory), c.rows);
    }
}

// Latitude counts down from the north pole: 90 - lat * 180 / 2^29 degrees. Longitude counts up
// from 180 west: lon * 360 / (3 * 2^28) - 180. For the first case this gives 41.35187 and
// -89.15308, which is 41 degrees 21'07" north and 89 degrees 09'11" west. NS and WE are -1 for
// north and west, 0 for south and east; the equator counts as north, and 180 degrees is written as
// east from either side.
TEST(NewerBgl, PositionsBecomeTheRowsDigits)
{
    struct Case {
        const char* what;
        uint32_t lat, lon;
        int64_t ns;
        const char* latText;
        int64_t we;
        const char* lonText;
    };
    const Case cases[] = {
        {"the field of the real test files", 145098707, 203221113, -1, "412107", -1, "0890911"},
        {"north pole, 180 west is 180 east", 0, 0, -1, "900000", 0, "1800000"},
        {"south pole, 180 east", 1u << 29, 3u << 28, 0, "900000", 0, "1800000"},
        {"equator, a unit past 180 east", 1u << 28, (3u << 28) + 1, -1, "000000", 0, "1800000"},
        {"270 east is 90 west", 1u << 28, 1006632960, -1, "000000", -1, "0900000"},
    };
    std::vector<NewerRecord> ndbs;
    // Overwrites the position the builder stored with the raw units, longitude at 0x0C and
    // latitude at 0x10. The case's text serves as the name, so a row in the wrong place shows up
    // in the comparison.
    for (const Case& c : cases)
        ndbs.push_back(NewerNdb("AB", c.what, 0, 0).u32(0x0C, c.lon).u32(0x10, c.lat));
    TempDir dir;
    const std::vector<WpsRow> rows = rowsOf(ReadEntries(NewerBglOf(kNdbs, ndbs), dir));
    // Must stop the test here: with a row dropped, the loop would compare rows with the wrong
    // cases.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(fields(rows[i]), fields(WpsRow{c.what, "g", "N", c.ns, c.we, c.latText, c.lonText, 350.5}));
    }
}

TEST(NewerBgl, IdentsAreBase38Digits)
{
    // The low five bits are not part of the ident, which is why setting them with 0x1F changes
    // nothing. 0x0263DFE1 >> 5 is 1253119, in base 38 the digits 22, 31, 30, 31; letters start at
    // 12, so this reads KTST. All bits set gives 1, 26, 14, 0, 21, 17: both 0 and 1 come out as a
    // blank, and the ident has six characters.
    const std::pair<uint32_t, const char*> cases[] = {
        {0x0263DFE1, "KTST"}, // as the real test files hold it
        {test::NewerIdent("K0A9") | 0x1F, "K0A9"},
        {test::NewerIdent("A B"), "A B"},
        {0, ""},
        {0xFFFFFFFF, " OC JF"},
    };
    for (const auto& [packed, ident] : cases)
        EXPECT_EQ(NewerBglIdent(packed), ident) << packed;
}

TEST(NewerBgl, SectionsInTableOrderRecordsInFileOrder)
{
    // Two subsections in one section, with a third value that the other sections leave at its
    // default; the records must be read all the same. The last section of the file starts with an
    // empty subsection, which must not end the walk.
    NewerSection terrainEntries{
        kNdbs, {{{NewerNdb("N2", "SECOND", 1, 2)}}, {{NewerNdb("N3", "THIRD", 1, 2)}}}, 0x10001};
    const ByteWriter file = BuildNewerBgl({
        {kVors, {{{NewerVor("V1", "FIRST", 1, 2)}}}},
        terrainEntries,
        {kAirports, {{{NewerAirport("A4", "FOURTH", 1, 2), NewerAirport("A5", "FIFTH", 1, 2)}}}},
        {kNdbs, {{}, {{NewerNdb("N6", "SIXTH", 1, 2)}}}},
    });
    TempDir dir;
    std::vector<std::string> names;
    for (const WpsRow& r : rowsOf(ReadEntries(file, dir)))
        names.push_back(r.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"FIRST (V1)", "SECOND", "THIRD", "FOURTH", "FIFTH", "SIXTH"}));
}

// Reads a little-endian number without a range check, so at + 3 must lie within the bytes. Each
// byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not fit a
// signed int.
uint32_t u32At(const ByteWriter& w, size_t at)
{
    const auto& b = w.bytes();
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

// Damage is reported as in a file of the old format: a BglError naming the
// byte, after the entries before it were handed on.
TEST(NewerBglDamage, IsReportedWithItsByteAfterTheEntriesBefore)
{
    const ByteWriter base = NewerBglOf(kNdbs, {NewerNdb("ONE", "FIRST", 1, 2), NewerNdb("TWO", "SECOND", 3, 4)});
    // With one section, the table entry of 20 bytes at 0x38 is followed by the subsection entry of
    // 16 bytes at 0x4C and the first record at 0x5C. The asserts below hold the builder to this
    // layout, because every patch and expected byte in the cases counts from it.
    constexpr size_t kSection = 0x38, kSubsection = 0x4C, kFirst = 0x5C;
    ASSERT_EQ(u32At(base, kSection + 12), kSubsection);
    ASSERT_EQ(u32At(base, kSubsection + 8), kFirst);
    const size_t second = kFirst + u32At(base, kFirst + 2);
    const size_t secondSize = u32At(base, second + 2);
    const size_t name = second + 0x28;
    const size_t end = base.size();
    ASSERT_EQ(second + secondSize, end);

    struct Case {
        const char* what;
        std::function<void(ByteWriter&)> damage;
        const char* reason;
        size_t at;
        size_t before; // entries handed on first
    };
    // Several values are chosen to wrap in 32 bits, where a careless sum would look valid:
    // 0x10000000 subsections of 16 bytes make 2^32, or 0, and 0xFFFFFFF0 + 0x20 makes 0x10. A
    // count of 3 finds both records first and fails at the end of the file, hence two entries
    // there. A record of size 0 would leave the walk standing on the spot.
    const Case cases[] = {
        {"header cut short", [](ByteWriter& w) { w.bytes().resize(0x30); }, "the header does not lie within the file",
         0, 0},
        {"section table past the end", [](ByteWriter& w) { w.u32(0x14, 100); },
         "the section table does not lie within the file", kSection, 0},
        {"section table past 2^32 bytes", [](ByteWriter& w) { w.u32(0x14, 0xFFFFFFFF); },
         "the section table does not lie within the file", kSection, 0},
        {"subsection table past the end", [&](ByteWriter& w) { w.u32(kSection + 12, static_cast<uint32_t>(end - 8)); },
         "a subsection table does not lie within the file", kSection, 0},
        {"subsection table near 2^32", [](ByteWriter& w) { w.u32(kSection + 12, 0xFFFFFFF8); },
         "a subsection table does not lie within the file", kSection, 0},
        {"subsections beyond the file", [](ByteWriter& w) { w.u32(kSection + 8, 0x10000000); },
         "a subsection table does not lie within the file", kSection, 0},
        {"subsection past the end", [&](ByteWriter& w) { w.u32(kSubsection + 12, static_cast<uint32_t>(end)); },
         "a subsection does not lie within the file", kSubsection, 0},
        {"subsection whose end would wrap",
         [](ByteWriter& w) { w.u32(kSubsection + 8, 0xFFFFFFF0).u32(kSubsection + 12, 0x20); },
         "a subsection does not lie within the file", kSubsection, 0},
        {"more records than the subsection holds", [](ByteWriter& w) { w.u32(kSubsection + 4, 3); },
         "a record does not lie within its subsection", end, 2},
        {"record of size 0", [&](ByteWriter& w) { w.u32(second + 2, 0); }, "a record shorter than 6 bytes", second, 1},
        {"record of size 5", [&](ByteWriter& w) { w.u32(second + 2, 5); }, "a record shorter than 6 bytes", second, 1},
        {"record past its subsection", [&](ByteWriter& w) { w.u32(second + 2, static_cast<uint32_t>(secondSize + 1)); },
         "a record does not lie within its subsection", second, 1},
        {"record size near 2^32", [&](ByteWriter& w) { w.u32(second + 2, 0xFFFFFFFF); },
         "a record does not lie within its subsection", second, 1},
        {"subrecord of size 0", [&](ByteWriter& w) { w.u32(name + 2, 0); }, "a subrecord shorter than 6 bytes", name,
         1},
        {"subrecord past its record", [&](ByteWriter& w) { w.u32(name + 2, 100); },
         "a subrecord does not lie within its record", name, 1},
        {"latitude beyond 90 degrees", [&](ByteWriter& w) { w.u32(second + 0x10, (1u << 29) + 1); },
         "a latitude beyond 90 degrees", second, 1},
        {"NDB record without its fields", [](ByteWriter& w) { w = NewerBglOf(kNdbs, {NewerRecord(0x0017, 0x27)}); },
         "an NDB record shorter than its fields", kFirst, 0},
        {"VOR record without its fields",
         [](ByteWriter& w) { w = NewerBglOf(kVors, {NewerRecord(0x0013, 0x20).u8(6, 1).u8(7, 1)}); },
         "a VOR record shorter than its fields", kFirst, 0},
        {"airport record without its fields",
         [](ByteWriter& w) { w = NewerBglOf(kAirports, {NewerRecord(0x0056, 0x40)}); },
         "an airport record shorter than its fields", kFirst, 0},
        {"bytes after the last subrecord",
         [](ByteWriter& w) {
             // Three bytes are fewer than the 6 a subrecord needs at least. The fault lies where
             // they begin, 0x34 + 0x18 = 0x4C bytes into the record.
             w = NewerBglOf(kAirports, {NewerAirport("KTST", std::nullopt, 1, 2, 0x0003).append("abc")});
         },
         "a subrecord does not lie within its record", kFirst + 0x34 + 0x18, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that one case's damage does not reach the next.
        ByteWriter w = base;
        c.damage(w);
        w.save(dir / "t.bgl");
        RandomAccessFile file;
        std::string error;
        ASSERT_TRUE(file.open(dir / "t.bgl", error)) << error;
        // Counted outside the try block, because the entries handed on before the throw are part
        // of what is checked.
        size_t handed = 0;
        try {
            ReadBglFile(file, [&](NavaidEntry&) { ++handed; });
            ADD_FAILURE() << "read without a fault";
        } catch (const BglError& e) {
            EXPECT_EQ(std::string(e.what()), std::string(c.reason) + " (at byte " + std::to_string(c.at) + ")");
            EXPECT_EQ(e.offset(), static_cast<int64_t>(c.at));
        }
        EXPECT_EQ(handed, c.before);
    }
}

TEST(NewerBglDamage, CutAtEveryLengthFailsCleanly)
{
    // Sections not read come first, so that every cut takes bytes the walk needs.
    const ByteWriter full = BuildNewerBgl({
        {0x22, {{{NewerRecord(0x0022, 0x28)}}}},
        {0x27, {{{NewerRecord(0x0027, 0x40).sizeSays(0)}}}},
        {kNdbs, {{{NewerNdb("NDB", "BEACON", 1, 2)}}}},
        {kVors, {{{NewerVor("ITST", "LOCALIZER", 1, 2, 4), NewerVor("VOR", "STATION", 3, 4)}}}},
        {kAirports, {{{NewerAirport("KTST", "FIELD", 5, 6, 0x0056)}}}},
    });
    TempDir dir;
    const std::vector<Shown> all = shown(ReadEntries(full, dir));
    ASSERT_EQ(all.size(), 3u);
    // Stops one byte short of the full file, so no length in the loop is an undamaged file.
    for (size_t len = 0; len < full.size(); ++len) {
        SCOPED_TRACE(len);
        ByteWriter cut = full;
        cut.bytes().resize(len);
        std::vector<NavaidEntry> before;
        bool failed = false;
        try {
            ReadBglBytes(cut.bytes(), [&](NavaidEntry& e) { before.push_back(e); });
        } catch (const BglError& e) {
            failed = true;
            EXPECT_GE(e.offset(), 0);
        }
        // Fewer than four bytes do not tell the format: an empty file of the old one.
        EXPECT_EQ(failed, len >= 4);
        const std::vector<Shown> got = shown(before);
        // Even the longest cut must lose the last entry. This check also has to come first:
        // std::equal reads as many elements from all as got holds, and would run past its end if
        // got were longer.
        ASSERT_LT(got.size(), all.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
    }
}

TEST(NewerBglDamage, SubsectionsWalkingTheSameRecordsAgainFail)
{
    // Forty subsections over one run of a thousand records: a walk forty
    // times the file, far past anything a real file asks.
    std::vector<NewerRecord> run(1000, NewerNdb("AB", std::nullopt, 1, 2));
    ByteWriter w = BuildNewerBgl({{kNdbs, std::vector<test::NewerSubsection>(40, {run})}});
    const size_t table = u32At(w, 0x38 + 12);
    // Only the offsets are changed; each subsection keeps its own count and size, so each one is
    // valid by itself and only their sum gives the repetition away.
    for (size_t k = 1; k < 40; ++k) // all at the first subsection's records
        w.u32(table + 16 * k + 8, u32At(w, table + 8));
    // Cuts the file behind the first run. The other 39 runs are no longer referred to, and leaving
    // them in would make the file as large as the walk.
    w.bytes().resize(u32At(w, table + 8) + u32At(w, table + 12));
    size_t handed = 0;
    try {
        ReadBglBytes(w.bytes(), [&](NavaidEntry&) { ++handed; });
        ADD_FAILURE() << "read without a fault";
    } catch (const BglError& e) {
        EXPECT_NE(std::string(e.what()).find("subsections walk the same records again and again"), std::string::npos)
            << e.what();
    }
    // The first pass over the records must be complete and the walk must stop before all 40 passes
    // are done. The exact limit is left open.
    EXPECT_GE(handed, 1000u);
    EXPECT_LT(handed, 40000u);
}

// The real files lie beside the project; the tests read them there.
TEST(NewerBglRealFiles, GiveTheirAirportsAndNothingElse)
{
    const std::filesystem::path dir = PathFromUtf8(PILVANE_REAL_SCENERY_DIR);
    // Only a missing folder skips the test. If the folder is there but one of the files is not,
    // opening it fails the test.
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no real scenery files at " << PILVANE_REAL_SCENERY_DIR;
    const WpsRow field{"Testfield Regional", "g", "A", -1, -1, "412107", "0890911", 0.0};
    struct Case {
        const char* file;
        BglFormat format;
        std::vector<WpsRow> rows;
    };
    // The last two files hold no airport, VOR or NDB rows, so for them the format and the empty
    // result are what is checked; the last one must be recognised as the older format.
    const Case cases[] = {
        {"BglReader_KTST_TestAirport_v5.BGL", BglFormat::Newer, {field}}, // the ILS is passed over
        {"BglReader_KTST_TestAirport_v6.bgl", BglFormat::Newer, {field}},
        {"flightsimlib_DeathValley_Elevations.bgl", BglFormat::Newer, {}},
        {"littlenavmap_magdec_2018.bgl", BglFormat::Fs5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RandomAccessFile file;
        std::string error;
        ASSERT_TRUE(file.open(dir / c.file, error)) << error;
        std::vector<NavaidEntry> entries;
        EXPECT_EQ(ReadBglFile(file, [&](NavaidEntry& e) { entries.push_back(e); }), c.format);
        const std::vector<WpsRow> rows = rowsOf(entries);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(fields(rows[i]), fields(c.rows[i]));
    }
}

} // namespace
} // namespace pilvane
