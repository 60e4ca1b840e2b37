/*
 * Follows a navaid entry on its way to a stored WPS row. Tables of cases check the plain functions
 * first: coordinate digits, the Group text, the building of a row and the exclusion of airports.
 * NavaidWriter is then run on a temporary database, where it inserts rows, keeps the counters,
 * updates the view and yields to it. Its rows stay in an open transaction until a checkpoint or
 * finish commits them, and a writer destroyed without finish loses what was not committed. The
 * counters and the view belong to the fixture, so they can be checked after the writer is gone.
 */
#include "FakeClock.h"
#include "NavaidWriter.h"
#include "ScriptedConversation.h"
#include "TestSupport.h"
#include "WpsRow.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pilvane {

// GoogleTest finds this printer through the namespace of its argument, so it has to stand outside
// the unnamed namespace below.
void PrintTo(const WpsRow& r, std::ostream* os)
{
    *os << "{" << r.Name << "|" << r.Group << "|" << r.Type << "|" << r.NS << "|" << r.WE << "|" << r.Lat << "|"
        << r.Lon << "|" << r.Frequency << "}";
}

namespace {

using test::ScriptedConversation;
using test::StoredRow;
using test::TempDir;

TEST(FormatCoordinate, DegreesMinutesSecondsDigits)
{
    struct Case {
        // Without a sign: the hemisphere is kept apart, in the NS and WE fields of the row.
        double magnitude;
        // The number of degree digits, 2 for a latitude and 3 for a longitude, filled up with
        // zeros on the left.
        int width;
        const char* text;
    };
    // 151.21 gives 151 degrees, 0.21 * 60 = 12.6 minutes and 0.6 * 60 = 36 seconds, so "1511236".
    // 12.9999 gives 59.994 minutes and 0.994 * 60 = 59.64 seconds, which round to 60 while the
    // minutes stay at 59, so "125960".
    const Case cases[] = {
        {45.5, 2, "453000"},
        {33.5, 2, "333000"},
        {5.25, 2, "051500"},
        {151.21f, 3, "1511236"},
        {0.25, 3, "0001500"},
        {0.0, 3, "0000000"},
        {0.0, 2, "000000"},
        // Seconds of 59.5 or more are written as 60, nothing is carried.
        {12.9999f, 2, "125960"},
        {122.3333f, 3, "1221960"},
        {12.9999, 2, "125960"},
        {179.999999, 3, "1795960"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCoordinate(c.magnitude, c.width), c.text) << c.magnitude;
}

// The defaults recur in the expected rows: 45.5 becomes "453000", 151.21 becomes "1511236", and
// the first fifteen characters of the source path are kGroup. The kind is 'A' for an airport, 'N'
// for an NDB and 'V' for a VOR.
NavaidEntry entry(char kind, std::string name, float lat = 45.5f, float lon = 151.21f, std::string ident = "ABC  ",
                  double freq = 0.0, std::string source = "C:\\FS98\\SCENERY\\WORLD.BGL")
{
    NavaidEntry e;
    e.Kind = kind;
    e.Name = std::move(name);
    e.Ident = std::move(ident);
    e.Latitude = lat;
    e.Longitude = lon;
    e.Frequency = freq;
    e.SourceFile = std::move(source);
    return e;
}

// The same entry with its texts in UTF-8, as newer files may hold them.
NavaidEntry utf8(NavaidEntry e)
{
    // Only the flag changes, not the bytes: it decides whether they are read as UTF-8 or as
    // Windows-1252.
    e.Utf8 = true;
    return e;
}

constexpr const char* kGroup = "C:\\FS98\\SCENERY";

TEST(BuildWpsRow, NamesAndFieldsFollowTheRules)
{
    const std::string pad24 = std::string(24, ' ');
    struct Case {
        const char* what;
        NavaidEntry in;
        // NS is -1 for a latitude of zero or more and 0 below it; WE is -1 for a longitude below
        // zero and 0 otherwise. So -33.5 and -0.25 give 0 and -1, and a position at 0, 0 gives -1
        // and 0.
        WpsRow row;
    };
    // Strings with NUL padding are built with an explicit length, since a plain literal would end
    // at its first NUL. The Finnish name has 25 characters in 29 bytes; the cut to 24 characters
    // drops only its last letter, whereas a cut at 24 bytes would lose more.
    const Case cases[] = {
        {"VOR name and identifier, blanks trimmed",
         entry('V', "ALPHA" + std::string(19, ' '), 45.5f, 151.21f, "ABC  ", 113.0),
         {"ALPHA (ABC)", kGroup, "V", -1, 0, "453000", "1511236", 113.0}},
        {"NDB keeps inner blanks",
         entry('N', "  NEW  YORK" + std::string(13, ' '), -33.5f, -0.25f, "NY   ", 350.5),
         {"NEW  YORK", kGroup, "N", 0, -1, "333000", "0001500", 350.5}},
        {"NUL padding is trimmed like blanks",
         entry('N', std::string("KILO\0\0\0\0", 8), 0.0f, 0.0f, std::string("K\0\0\0\0", 5), 205.0),
         {"KILO", kGroup, "N", -1, 0, "000000", "0000000", 205.0}},
        {"VOR identifier padded with NUL",
         entry('V', std::string("BRAVO\0\0\0", 8), 5.25f, 0.0f, std::string("BRV\0\0", 5), 108.05),
         {"BRAVO (BRV)", kGroup, "V", -1, 0, "051500", "0000000", 108.05}},
        {"Windows-1252 letters become UTF-8",
         entry('A', "\xC9VREUX"), {"\xC3\x89VREUX", kGroup, "A", -1, 0, "453000", "1511236", 0.0}},
        {"airport name cut to 24 characters",
         entry('A', "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"),
         {"ABCDEFGHIJKLMNOPQRSTUVWX", kGroup, "A", -1, 0, "453000", "1511236", 0.0}},
        {"airport with an empty name is written",
         entry('A', pad24), {"", kGroup, "A", -1, 0, "453000", "1511236", 0.0}},
        {"an airport has no frequency",
         entry('A', "FIELD", 45.5f, 151.21f, " ", 122.8), {"FIELD", kGroup, "A", -1, 0, "453000", "1511236", 0.0}},
        {"UTF-8 names are kept as they are, letters the code page lacks too",
         utf8(entry('A', "  \xE6\x9D\xB1\xE4\xBA\xAC \xC3\x89vreux  ")),
         {"\xE6\x9D\xB1\xE4\xBA\xAC \xC3\x89vreux", kGroup, "A", -1, 0, "453000", "1511236", 0.0}},
        {"UTF-8 airport name cut to 24 characters, not bytes",
         utf8(entry('A', "\xC3\x84\xC3\xA4nekoski \xC3\x96ljym\xC3\xA4ki kentt\xC3\xA4")),
         {"\xC3\x84\xC3\xA4nekoski \xC3\x96ljym\xC3\xA4ki kentt", kGroup, "A", -1, 0, "453000", "1511236", 0.0}},
        {"UTF-8 VOR name and identifier",
         utf8(entry('V', "Z\xC3\xBCrich", 45.5f, 151.21f, "ZUE", 114.85)),
         {"Z\xC3\xBCrich (ZUE)", kGroup, "V", -1, 0, "453000", "1511236", 114.85}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With default exclusions none of these names may be left out, so an empty result here is
        // an error and the test stops before reading the row.
        const std::optional<WpsRow> row = BuildWpsRow(c.in, kGroup, AirportExclusions());
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(*row, c.row);
    }
}

TEST(BuildWpsRow, AirportsAreLeftOutByTheirNamesAndTheExcludeTexts)
{
    struct Case {
        char kind;
        const char* name;
        // Either of the two texts is enough to exclude an airport, and an empty text matches
        // nothing. Matching ignores case, for accented letters too.
        ExcludeFilters filters;
        bool excluded;
        bool utf8 = false; // the name as a newer file may hold it
    };
    // The dash is character 30, so a test made after the cut to 24 would miss it. The string has a
    // name because the case table keeps only a pointer to its characters.
    const std::string thirtyEndingInDash = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123-";
    // The dash counts when it is the last character after trimming, so "CLOSED FIELD-   " is left
    // out. In the alphabet case X is letter 24, so "xyz" can only be found in the uncut name.
    const Case cases[] = {
        {'A', "CLOSED FIELD-   ", {}, true},
        {'A', "Main Field RWY 09", {"rwy", ""}, true},
        {'A', "Main Field RWY 09", {"", "rWy"}, true},
        {'A', "Main Field RWY 09", {"", ""}, false},
        {'A', "Main Field", {" ", ""}, true},         // a blank excludes names with blanks
        {'A', "  Mainfield  ", {" ", ""}, false},     // ... after trimming
        {'A', thirtyEndingInDash.c_str(), {}, true},  // tested before the cut to 24
        {'A', "ABCDEFGHIJKLMNOPQRSTUVWXYZ", {"xyz", ""}, true},
        {'A', "\xC9VREUX", {"\xC3\xA9vr", ""}, true}, // é typed, É stored
        {'A', "TOKYO", {"\xE6\x9D\xB1", ""}, false},  // a filter the code page cannot hold
        {'N', "RWY BEACON", {"rwy", "beacon"}, false},  // exclude texts apply to airports only
        {'V', "CLOSED-", {}, false},                    // ... and so does the dash
        {'A', "Z\xC3\xBCrich Kloten", {"", "z\xC3\x9CR"}, true, true},            // ü stored, Ü typed, in UTF-8
        {'A', "\xE6\x9D\xB1\xE4\xBA\xAC Intl", {"\xE6\x9D\xB1", ""}, true, true}, // beyond the code page
        {'A', "\xE6\x9D\xB1\xE4\xBA\xAC Intl", {"\xE6\x9D\xB2", ""}, false, true},
        {'A', "\xE6\x9D\xB1\xE4\xBA\xAC-  ", {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AirportExclusions exclusions(c.filters);
        NavaidEntry e = entry(c.kind, c.name);
        // Read as Windows-1252, the two bytes of a UTF-8 letter would become two other letters and
        // the filter would not match.
        e.Utf8 = c.utf8;
        EXPECT_EQ(!BuildWpsRow(e, kGroup, exclusions).has_value(), c.excluded);
    }
}

TEST(WpsGroupText, FileListEntryCutToFifteenCharacters)
{
    struct Case {
        std::string source;
        const char* group;
    };
    // The text is simply the first 15 characters of the path, not its folder: "C:\FS98\SCENERY"
    // happens to be exactly 15 long. In the path with accents, "/home/" has 6 characters, the next
    // name 3 and "/scene" 6, again 15.
    const Case cases[] = {
        {"C:\\FS98\\SCENERY\\WORLD.BGL", "C:\\FS98\\SCENERY"},
        {"D:\\A.BGL", "D:\\A.BGL"},                                             // short: the whole entry
        {"/home/\xC3\xA9t\xC3\xA9/scenery/x.bgl", "/home/\xC3\xA9t\xC3\xA9/scene"}, // characters, not bytes
        {"caf\xE9.bgl", "caf\xC3\xA9.bgl"},                                         // never invalid UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(WpsGroupText(c.source), c.group) << c.source;
}

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override { test::MakeHostDb(dbPath); }

    // Takes one entry through the whole life of a writer, on a connection of its own, and commits
    // it.
    AddOutcome add(const NavaidEntry& e, const ExcludeFilters& filters = {})
    {
        Database db = Database::open(dbPath);
        AddOutcome outcome;
        {
            // The inner block destroys the writer before the connection closes, as an unfinished
            // writer still has to roll back through it.
            NavaidWriter writer(db, counters, view, filters);
            outcome = writer.AddNavaid(e);
            writer.finish();
        }
        db.close();
        return outcome;
    }

    TempDir dir;
    std::filesystem::path dbPath = dir / "kvfdb.mdb";
    ScanCounters counters;
    ScriptedConversation view;
};

// The round trip through the table: every field in its column, the Group
// from the entry's file.
TEST_F(WriterTest, RowsReachTheTableAsBuilt)
{
    Database db = Database::open(dbPath);
    {
        NavaidWriter writer(db, counters, view, {});
        EXPECT_EQ(writer.AddNavaid(entry('V', "ALPHA   ", 45.5f, 151.21f, "ABC  ", 113.0)), AddOutcome::Added);
        EXPECT_EQ(writer.AddNavaid(entry('N', " NEW YORK ", -33.5f, -0.25f, "NY   ", 350.5, "D:\\A.BGL")),
                  AddOutcome::Added);
        EXPECT_EQ(writer.AddNavaid(entry('A', "\xC9VREUX", 5.25f, -151.21f, " ", 122.8)), AddOutcome::Added);
        writer.finish();
    }
    db.close();
    // The signs have moved into NS and WE, leaving the coordinate texts unsigned, and the 122.8
    // given for the airport is stored as 0.
    const std::vector<StoredRow> want = {
        {"ALPHA (ABC)", "C:\\FS98\\SCENERY", "V", -1, 0, "453000", "1511236", 113.0},
        {"NEW YORK", "D:\\A.BGL", "N", 0, -1, "333000", "0001500", 350.5},
        {"\xC3\x89VREUX", "C:\\FS98\\SCENERY", "A", -1, -1, "051500", "1511236", 0.0},
    };
    EXPECT_EQ(test::ReadRows(dbPath), want);
}

TEST_F(WriterTest, LeftOutAirportsAreNeitherCountedNorStoredNorYielded)
{
    struct Case {
        const char* name;
        ExcludeFilters filters;
    };
    const Case cases[] = {
        {"CLOSED FIELD-", {}},
        {"Main Field RWY 09", {"rwy", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through all cases, so counts and yields of an earlier case would
        // otherwise carry over.
        counters = {};
        view = {};
        EXPECT_EQ(add(entry('A', c.name), c.filters), AddOutcome::Skipped);
        EXPECT_EQ(counters, ScanCounters{});
        // The counters add up to 0 here, which is a multiple of a hundred. No yield therefore
        // means that a left-out airport never gets as far as that check.
        EXPECT_EQ(view.yields, 0);
        EXPECT_EQ(test::CountRows(dbPath), 0);
    }
}

TEST_F(WriterTest, DuplicateKeyIsCountedAndFirstRowKept)
{
    Database db = Database::open(dbPath);
    {
        NavaidWriter writer(db, counters, view, {});
        EXPECT_EQ(writer.AddNavaid(entry('N', "ALPHA", 10.f, 20.f, "A1   ", 300.0)), AddOutcome::Added);
        // Same key (name, type, lat, lon), other identifier, frequency and file.
        EXPECT_EQ(writer.AddNavaid(entry('N', "ALPHA", 10.f, 20.f, "A2   ", 400.0, "E:\\OTHER.BGL")),
                  AddOutcome::Duplicate);
        // Shares its name and position with the NDB but not the key, because the Type differs and
        // a VOR's stored name includes the identifier, "ALPHA (A1)".
        EXPECT_EQ(writer.AddNavaid(entry('V', "ALPHA", 10.f, 20.f, "A1   ", 113.0)), AddOutcome::Added);
        EXPECT_EQ(writer.AddNavaid(entry('V', "ALPHA", 10.f, 20.f, "A1   ", 113.0)), AddOutcome::Duplicate);
        writer.finish();
    }
    db.close();
    // NDB and VOR count stored rows only; duplicates go to NDBD and VORD.
    EXPECT_EQ(counters.NDB, 1);
    EXPECT_EQ(counters.NDBD, 1);
    EXPECT_EQ(counters.VOR, 1);
    EXPECT_EQ(counters.VORD, 1);
    EXPECT_EQ(view.box(CounterBox::NDBD), "1");
    EXPECT_EQ(view.box(CounterBox::VORD), "1");
    const auto rows = test::ReadRows(dbPath);
    ASSERT_EQ(rows.size(), 2u);
    // The frequency 300 of the first entry stays; the duplicate with 400 neither replaces nor
    // updates it.
    EXPECT_EQ(rows[0].Frequency, 300.0);
    EXPECT_EQ(rows[0].Group, "C:\\FS98\\SCENERY");
}

TEST_F(WriterTest, OtherRefusalFailsWithoutCountingButStillYieldsAtMultiplesOfHundred)
{
    std::filesystem::remove(dbPath);
    // The CHECK refuses the name BAD by a constraint other than the unique key, so the writer has
    // to tell the two refusals apart and report Failed, not Duplicate.
    test::MakeHostDb(dbPath, "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT, \"Group\" TEXT, Type TEXT, "
                             "NS INTEGER, WE INTEGER, Lat TEXT, Lon TEXT, Frequency NUMERIC, CHECK (Name <> 'BAD'));"
                             "CREATE UNIQUE INDEX WPS_Key ON WPS(Name, Type, Lat, Lon);");
    Database db = Database::open(dbPath);
    {
        NavaidWriter writer(db, counters, view, {});
        // The counters add up to 0 at the first entry: the event loop gets its turn.
        EXPECT_EQ(writer.AddNavaid(entry('N', "BAD")), AddOutcome::Failed);
        EXPECT_EQ(view.yields, 1);
        EXPECT_EQ(counters, ScanCounters{});
        EXPECT_EQ(view.box(CounterBox::NDB), "") << "a refused row is not shown as counted";
        // The refusal does not spoil the open transaction: the next row is accepted and committed
        // by finish.
        EXPECT_EQ(writer.AddNavaid(entry('N', "GOOD")), AddOutcome::Added);
        writer.finish();
    }
    db.close();
    EXPECT_EQ(counters.NDB, 1);
    EXPECT_EQ(counters.Sum(), 1);
    EXPECT_EQ(test::CountRows(dbPath), 1);
}

TEST_F(WriterTest, YieldsWhenCountersReachAMultipleOfHundred)
{
    Database db = Database::open(dbPath);
    {
        NavaidWriter writer(db, counters, view, {});
        for (int i = 0; i < 250; ++i) {
            std::string name = "N";
            name += std::to_string(i);
            writer.AddNavaid(entry('N', name));
        }
        // The sum is tested after the row is counted. The first row makes it 1, so there is no
        // yield at the start.
        EXPECT_EQ(view.yields, 2); // at 100 and 200
        // The box follows each added row, not just the yields, or it would still show 200.
        EXPECT_EQ(view.box(CounterBox::NDB), "250");
        writer.finish();
    }
    db.close();
    EXPECT_EQ(test::CountRows(dbPath), 250);
}

TEST_F(WriterTest, RowsBecomeVisibleWhenCommittedAndVanishWithoutFinish)
{
    Database db = Database::open(dbPath);
    {
        NavaidWriter writer(db, counters, view, {});
        writer.AddNavaid(entry('N', "ONE"));
        writer.checkpoint();
        // CountRows works from the path, through another connection, so it sees only committed
        // rows.
        EXPECT_EQ(test::CountRows(dbPath), 1);
        writer.AddNavaid(entry('N', "TWO"));
        // No finish: the writer is abandoned and its open work rolled back.
    }
    // Leaving the block must end the transaction, so that the connection can be used or closed
    // without open work. Only ONE, committed by the checkpoint, remains.
    EXPECT_FALSE(db.inTransaction());
    db.close();
    EXPECT_EQ(test::CountRows(dbPath), 1);
}

// The open transaction is committed once two seconds have passed since the
// last commit, and not before; another connection sees the rows then.
TEST_F(WriterTest, OpenRowsAreCommittedOnceTwoSecondsHavePassed)
{
    using std::chrono::milliseconds;
    // The clock is not handed to the writer, so it has to be in place before the writer starts
    // timing its first interval.
    test::FakeClock clock;
    Database db = Database::open(dbPath);
    {
        NavaidWriter writer(db, counters, view, {});
        writer.AddNavaid(entry('N', "ONE"));
        clock.advance(milliseconds(1999));
        writer.checkpointIfDue();
        EXPECT_EQ(test::CountRows(dbPath), 0);
        // This brings the time to exactly 2000 ms, which already counts as due.
        clock.advance(milliseconds(1));
        writer.checkpointIfDue();
        EXPECT_EQ(test::CountRows(dbPath), 1);

        // The next interval counts from that commit.
        writer.AddNavaid(entry('N', "TWO"));
        // Counted from the commit at 2000 ms, the row TWO is still open at 3999 ms and is
        // committed at 4000 ms.
        clock.advance(milliseconds(1999));
        writer.checkpointIfDue();
        EXPECT_EQ(test::CountRows(dbPath), 1);
        clock.advance(milliseconds(1));
        writer.checkpointIfDue();
        EXPECT_EQ(test::CountRows(dbPath), 2);
        writer.finish();
    }
    db.close();
}

// A full database: whatever the engine does with the open transaction, the
// counters shown must end up matching the rows stored.
TEST_F(WriterTest, FullDatabaseLeavesCountersMatchingTheTable)
{
    Database db = Database::open(dbPath);
    // The file may not grow beyond eight pages, so SQLite reports a full database long before 2000
    // rows are in.
    db.exec("PRAGMA max_page_count = 8");
    bool stopped = false;
    int failed = 0;
    {
        NavaidWriter writer(db, counters, view, {});
        try {
            for (int i = 0; i < 2000; ++i)
                if (writer.AddNavaid(entry('N', "NAVAID NUMBER " + std::to_string(i))) == AddOutcome::Failed)
                    ++failed;
            // Inside the try as well, because the lack of space may only show when the transaction
            // is committed.
            writer.finish();
        } catch (const std::exception&) {
            stopped = true;
        }
    }
    db.close();
    // A full disk ends the run; it does not refuse row after row.
    EXPECT_TRUE(stopped);
    // A full database must arrive as an exception, not as Failed, which stands for the refusal of
    // a single row.
    EXPECT_EQ(failed, 0);
    // SQLite may roll back the whole transaction when the database is full. Rows already counted
    // are then gone, so both the counter and its box have to return to what is stored.
    EXPECT_EQ(test::CountRows(dbPath), counters.NDB);
    EXPECT_EQ(view.box(CounterBox::NDB), std::to_string(counters.NDB));
}

} // namespace
} // namespace pilvane
