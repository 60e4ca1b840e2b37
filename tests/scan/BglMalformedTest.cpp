// Files no scenery compiler writes: the reader must end cleanly, in time
// linear in the file size, with either entries or a BglError.
#include "BglReader.h"
#include "BglTestUtil.h"

#include <gtest/gtest.h>

#include <random>

namespace pilvane {
namespace {

using test::BglContent;
using test::BuildBgl;
using test::ByteWriter;
using test::ReadEntries;
using test::TempDir;

// Reads, and tells whether the walk failed; any other exception fails the test.
size_t readCount(const ByteWriter& w, const TempDir& dir, bool* failed = nullptr)
{
    try {
        const size_t n = ReadEntries(w, dir).size();
        if (failed)
            *failed = false;
        return n;
    } catch (const BglError&) {
        if (failed)
            *failed = true;
        return 0;
    }
}

BglContent everySection()
{
    BglContent c;
    for (int i = 0; i < 5; ++i) {
        c.ndbs.push_back({"N" + std::to_string(i), "NDB " + std::to_string(i), test::PackLat(i), test::PackLon(i)});
        c.vors.push_back({"V" + std::to_string(i), "VOR", test::PackLat(i), test::PackLon(-i), 10 * i});
        c.airportsA.push_back({"AIRPORT A" + std::to_string(i), test::PackLat(-i), test::PackLon(i)});
    }
    c.recordsPerRun = 2;
    return c;
}

TEST(BglMalformed, TruncatedAtEveryLengthEndsCleanly)
{
    TempDir dir;
    BglContent c = everySection();
    const ByteWriter full = BuildBgl(c);
    const size_t all = readCount(full, dir);
    ASSERT_EQ(all, 15u);
    for (size_t len = 0; len < full.size(); ++len) {
        ByteWriter cut = full;
        cut.bytes().resize(len);
        bool failed = false;
        EXPECT_LE(readCount(cut, dir, &failed), all) << len;
        EXPECT_FALSE(failed) << "missing bytes read as zero and only end runs; length " << len;
    }

    BglContent b;
    b.airportsB = {{"ONE Rwy 1", 0, 0}, {"TWO", 0, 0}, {"THREE", 0, 0}};
    b.recordsPerRun = 2;
    const ByteWriter fullB = BuildBgl(b);
    for (size_t len = 0; len < fullB.size(); ++len) {
        ByteWriter cut = fullB;
        cut.bytes().resize(len);
        EXPECT_LE(readCount(cut, dir), 3u) << len;
    }
}

TEST(BglMalformed, OffsetsOutsideTheFileOrTheirRange)
{
    TempDir dir;
    struct Case {
        const char* what;
        ByteWriter file;
        bool fails;
    };
    std::vector<Case> cases;
    {
        ByteWriter w(128);
        w.i32(78, 0x7FFFFF00); // far past the end: the list reads as zeros
        cases.push_back({"section start past the end", w, false});
    }
    {
        ByteWriter w(300);
        w.i32(78, 200).u8(200, 0x15).i32(205, 1000000); // run past the end
        cases.push_back({"run offset past the end", w, false});
    }
    {
        ByteWriter w(300);
        w.i32(78, 200).u8(200, 0x15).i32(205, 0x7FFFFFF0); // 200 + offset leaves 32 bits
        cases.push_back({"section start plus offset overflows", w, true});
    }
    {
        ByteWriter w(300);
        w.i32(102, 200).u8(200, 0x15).i32(205, -500); // before the start of the file
        cases.push_back({"negative position", w, true});
    }
    {
        ByteWriter w(300);
        w.i32(66, 200).u8(200, 0x01).i16(201, 7).u32(203, 0x80000000u);
        cases.push_back({"section-B offset of 2^31", w, true});
    }
    {
        ByteWriter w(300);
        w.i32(18, 200).i16(22, -30000).i16(24, 30000); // slot 6554 is past 32767 bytes
        cases.push_back({"VOR slot position beyond 16 bits", w, true});
    }
    {
        ByteWriter w(300);
        w.i32(78, 200).u8(200, 0x15).i32(205, 20).u8(220, 0x04).u8(221, 0x3A);
        cases.push_back({"frequency nibble above 9", w, true});
    }
    for (Case& c : cases) {
        bool failed = false;
        readCount(c.file, dir, &failed);
        EXPECT_EQ(failed, c.fails) << c.what;
    }
}

TEST(BglMalformed, LoopsThatWouldNeverEndAreStopped)
{
    TempDir dir;
    struct Case {
        const char* what;
        ByteWriter file;
        size_t maxEntries;
    };
    std::vector<Case> cases;
    {
        ByteWriter w(300);
        w.i32(102, 200).u8(200, 0x15).i32(205, 20).u8(220, 7).u8(221, 0); // kind 7, length 0
        cases.push_back({"section-A length 0", w, 1});
    }
    for (int16_t len : {0, -30}) {
        ByteWriter w(300);
        w.i32(66, 200).u8(200, 0x01).i16(201, 7).u32(203, 20);
        w.u8(220, 0x03).i16(221, len);
        cases.push_back({"section-B record length 0 or less", w, 1});
    }
    {
        ByteWriter w(300);
        w.i32(66, 200).u8(200, 0x01).i16(201, 0).u32(203, 20); // distance 0: the same header
        w.u8(220, 0x03).i16(221, 30).raw(247, "LOOP");
        cases.push_back({"section-B header pointing at itself", w, 1});
    }
    {
        ByteWriter w(300);
        w.i32(66, 200);
        w.u8(200, 0x01).i16(201, 7).u32(203, 40);
        w.u8(207, 0x01).i16(208, -7).u32(210, 40); // back to the first header
        w.u8(240, 0x03).i16(241, 30).raw(267, "LOOP");
        cases.push_back({"section-B chain leading back", w, 2});
    }
    {
        ByteWriter w(300);
        w.i32(66, 200);
        w.u8(200, 0x01).i16(201, 7).u32(203, 40);
        w.u8(207, 0x03).i16(208, 30); // a record where the next header should be
        w.u8(240, 0x03).i16(241, 30).raw(267, "ONCE");
        cases.push_back({"section-B record at a header position", w, 1});
    }
    for (Case& c : cases) {
        bool failed = false;
        const size_t n = readCount(c.file, dir, &failed);
        EXPECT_FALSE(failed) << c.what;
        EXPECT_LE(n, c.maxEntries) << c.what;
    }
}

// Index entries pointing into the middle of one run of n NDB records, so
// the walk hands on n + (n-1) + ... records, then one entry to a run of
// `tail` records of their own.
ByteWriter overlappingNdbRuns(int entries, int runLen, int tail)
{
    ByteWriter w(128);
    const int n = 200;
    const int index = n;
    const int run = index + (entries + 1) * 9 + 1;
    const int tailRun = run + runLen * 42 + 1;
    w.i32(78, n);
    for (int i = 0; i < entries; ++i)
        w.u8(index + i * 9, 0x15).i32(index + i * 9 + 5, run + (i % runLen) * 42 - n);
    w.u8(index + entries * 9, 0x15).i32(index + entries * 9 + 5, tailRun - n);
    for (int i = 0; i < runLen; ++i)
        w.u8(run + i * 42, 0x04).u8(run + i * 42 + 1, 0x50).text(run + i * 42 + 18, "RUN", 24);
    for (int i = 0; i < tail; ++i)
        w.u8(tailRun + i * 42, 0x04).u8(tailRun + i * 42 + 1, 0x50).text(tailRun + i * 42 + 18, "TAIL", 24);
    w.grow(tailRun + tail * 42 + 1);
    return w;
}

TEST(BglMalformed, WalksFarBeyondTheFileAreReportedNotCutShort)
{
    TempDir dir;
    // Real files put each record in one run: a large one reads whole.
    BglContent large;
    for (int i = 0; i < 30000; ++i) {
        std::string name = "NDB ";
        name += std::to_string(i);
        large.ndbs.push_back({"N", name, test::PackLat(i % 80), test::PackLon(i % 170)});
    }
    for (int i = 0; i < 3000; ++i) {
        std::string name = "B";
        name += std::to_string(i);
        large.airportsB.push_back({name, 7, 9});
    }
    large.recordsPerRun = 1;
    EXPECT_EQ(ReadEntries(BuildBgl(large), dir).size(), 33000u);

    // A few entries sharing a run stay well inside the limit.
    const ByteWriter shared = overlappingNdbRuns(3, 10, 5);
    EXPECT_EQ(ReadEntries(shared, dir).size(), 10u + 9u + 8u + 5u);

    // 400 entries into one run of 400 records: the five NDBs after it were
    // once dropped without a word. Now the file fails, naming a position.
    const ByteWriter pathological = overlappingNdbRuns(400, 400, 5);
    ASSERT_LT(pathological.size(), 22000u);
    try {
        ReadEntries(pathological, dir);
        ADD_FAILURE() << "the walk ended quietly";
    } catch (const BglError& e) {
        EXPECT_GE(e.offset(), 0);
        EXPECT_NE(std::string(e.what()).find("at byte"), std::string::npos) << e.what();
    }
}

TEST(BglMalformed, RecordsScatteredAllOverTheFileAreReported)
{
    // Index entries taking turns among five distant regions: every record
    // would refill the reader's windows. Far past what a real file needs, the
    // file is reported instead of read for minutes.
    TempDir dir;
    const int regions = 5, perRegion = 900, gap = 40000;
    const int entries = regions * perRegion;
    const int n = 200;
    const int base = n + entries * 9 + 16;
    ByteWriter w(128);
    w.i32(78, n);
    for (int i = 0; i < entries; ++i) {
        const int at = base + (i % regions) * gap + (i / regions) * 43; // runs of one record
        w.u8(n + i * 9, 0x15).i32(n + i * 9 + 5, at - n);
        w.u8(at, 0x04).u8(at + 1, 0x50).text(at + 18, "SCATTERED", 24);
    }
    w.grow(base + regions * gap + 64);
    bool failed = false;
    readCount(w, dir, &failed);
    EXPECT_TRUE(failed);

    // The same records in three regions fit the reader's windows: read whole.
    ByteWriter three(128);
    three.i32(78, n);
    const int fewer = 3 * perRegion;
    for (int i = 0; i < fewer; ++i) {
        const int at = base + (i % 3) * gap + (i / 3) * 43;
        three.u8(n + i * 9, 0x15).i32(n + i * 9 + 5, at - n);
        three.u8(at, 0x04).u8(at + 1, 0x50).text(at + 18, "NEAR", 24);
    }
    three.grow(base + 3 * gap + 64);
    EXPECT_EQ(ReadEntries(three, dir).size(), static_cast<size_t>(fewer));
}

TEST(BglMalformed, ChainsOfTooManyAirportBlocksFail)
{
    // Headers 7 bytes apart, none with a record: the set that catches a
    // looping chain would otherwise grow with the file.
    TempDir dir;
    const int headers = 70000;
    ByteWriter w(128);
    const int m = 200;
    w.i32(66, m);
    for (int i = 0; i < headers; ++i)
        w.u8(m + i * 7, 0x01).i16(m + i * 7 + 1, 7).u32(m + i * 7 + 3, headers * 7 + 16); // zeros
    bool failed = false;
    readCount(w, dir, &failed);
    EXPECT_TRUE(failed);
}

TEST(BglMalformed, DecodingFailureNamesTheRecord)
{
    TempDir dir;
    ByteWriter w(300);
    w.i32(78, 200).u8(200, 0x15).i32(205, 20).u8(220, 0x04).u8(221, 0x3A);
    try {
        ReadEntries(w, dir);
        ADD_FAILURE() << "no failure";
    } catch (const BglError& e) {
        EXPECT_EQ(e.offset(), 220);
        EXPECT_EQ(std::string(e.what()), "NDB frequency digit above 9 (at byte 220)");
    }
}

TEST(BglMalformed, RandomCorruptionNeverEscapesTheReader)
{
    TempDir dir;
    BglContent c = everySection();
    c.airportsA.clear();
    c.airportsB = {{"B ONE Rwy 2", 1u << 20, 1u << 21}, {"B TWO", 7, 9}};
    const ByteWriter base = BuildBgl(c);
    std::mt19937 rng(20261216);
    // Each record handed on is a step of the walk. However the bytes lie, a
    // walk takes no more steps than a generous multiple of the file's size
    // (an intact file of this size holds a few dozen records); one that does
    // is running away and is stopped here rather than left to run.
    struct RunAway {};
    const auto stepLimit = [](size_t fileSize) { return 256 * fileSize + (size_t{1} << 20); };
    int failed = 0;
    for (int round = 0; round < 1500; ++round) {
        ByteWriter w = base;
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < flips; ++i)
            w.bytes()[rng() % w.size()] = static_cast<uint8_t>(rng());
        if (round % 5 == 0)
            w.bytes().resize(rng() % w.size());
        SCOPED_TRACE(round);
        w.save(dir / "t.bgl");
        RandomAccessFile file;
        std::string error;
        ASSERT_TRUE(file.open(dir / "t.bgl", error)) << error;
        size_t steps = 0;
        const size_t limit = stepLimit(w.size());
        try {
            ReadBglFile(file, [&](NavaidEntry&) {
                if (++steps > limit)
                    throw RunAway{};
            });
        } catch (const BglError&) {
            ++failed; // a damaged file may fail, but must fail as a BglError
        } catch (const RunAway&) {
            FAIL() << "the walk of " << w.size() << " bytes went on past " << limit << " records";
        }
    }
    // The corruption reaches both ends: files that fail and files that are read.
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, 1500);
}

TEST(BglMalformed, RefusedReadIsAFailure)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.bgl");
    RandomAccessFile file;
    std::string error;
    if (!file.open(dir / "folder.bgl", error) || file.size() == 0)
        GTEST_SKIP() << "this system does not open folders as files";
    EXPECT_THROW(ReadBglFile(file, [](NavaidEntry&) {}), BglError);
}

} // namespace
} // namespace pilvane
