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
    {
        // Many index entries into one long run: quadratic without a bound.
        const int runLen = 2000;
        const int entries = 4000;
        ByteWriter w(128);
        const int n = 200;
        const int run = n + entries * 9 + 1;
        w.i32(78, n);
        for (int i = 0; i < entries; ++i)
            w.u8(n + i * 9, 0x15).i32(n + i * 9 + 5, run - n);
        for (int i = 0; i < runLen; ++i)
            w.u8(run + i * 42, 0x04);
        w.grow(run + runLen * 42 + 1);
        cases.push_back({"index entries sharing one long run", w, 4 * w.size() / 42 + 200});
    }
    for (Case& c : cases) {
        bool failed = false;
        const size_t n = readCount(c.file, dir, &failed);
        EXPECT_FALSE(failed) << c.what;
        EXPECT_LE(n, c.maxEntries) << c.what;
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
    for (int round = 0; round < 1500; ++round) {
        ByteWriter w = base;
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < flips; ++i)
            w.bytes()[rng() % w.size()] = static_cast<uint8_t>(rng());
        if (round % 5 == 0)
            w.bytes().resize(rng() % w.size());
        readCount(w, dir); // must return or throw BglError, nothing else
    }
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
