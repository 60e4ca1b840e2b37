#include "ListFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace pilvane {
namespace {

using Lines = std::vector<std::string>;

TEST(ListFile, LinesEndAtCarriageReturnOrEndOfFile)
{
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"empty file", "", {}},
        {"CR LF after every line", "A\r\nB\r\n", {"A", "B"}},
        {"last line without an end", "A\r\nB", {"A", "B"}},
        {"empty line in the middle", "A\r\n\r\nB\r\n", {"A", "", "B"}},
        {"line feeds only: one entry", "A\nB\n", {"A\nB\n"}},
        {"lone CR ends a line too", "A\rB\r", {"A", "B"}},
        {"blanks are kept", "  C:\\X.BGL \r\n", {"  C:\\X.BGL "}},
        {"one empty line", "\r\n", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseListText(c.bytes), c.lines) << c.what;
}

TEST(ListFile, WriteIsByteExactAndReadsBack)
{
    test::TempDir dir;
    const Lines entries = {"C:\\FS98\\SCENERY\\WORLD.BGL", "D:\\ADDON\\CITY.BGL"};
    std::string error;
    ASSERT_TRUE(WriteListFile(dir / "a.lst", entries, error)) << error;
    const std::string bytes = test::ReadBytes(dir / "a.lst");
    EXPECT_EQ(bytes.size(), 46u);
    EXPECT_EQ(bytes, "C:\\FS98\\SCENERY\\WORLD.BGL\r\nD:\\ADDON\\CITY.BGL\r\n");
    const ListFileResult back = ReadListFile(dir / "a.lst");
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(back.entries, entries);

    ASSERT_TRUE(WriteListFile(dir / "empty.lst", {}, error));
    EXPECT_EQ(std::filesystem::file_size(dir / "empty.lst"), 0u);

    const Lines doubled = {"C:\\\\ROOT.BGL", "C:\\\\ROOT.BGL", ""};
    ASSERT_TRUE(WriteListFile(dir / "b.lst", doubled, error));
    EXPECT_EQ(ReadListFile(dir / "b.lst").entries, doubled);
}

TEST(ListFile, PathsAreStoredInTheSystemCodePage)
{
    test::TempDir dir;
    const std::string utf8 = "C:\\SC\xC3\x89NERY\\\xE2\x82\xAC.BGL"; // É and the euro sign
    std::string error;
    ASSERT_TRUE(WriteListFile(dir / "a.lst", {utf8}, error)) << error;
#ifdef _WIN32
    EXPECT_EQ(test::ReadBytes(dir / "a.lst"), "C:\\SC\xC9NERY\\\x80.BGL\r\n");
    EXPECT_FALSE(WriteListFile(dir / "b.lst", {"C:\\\xE6\x9D\xB1.BGL"}, error)) << "no place in Windows-1252";
#else
    EXPECT_EQ(test::ReadBytes(dir / "a.lst"), utf8 + "\r\n");
#endif
    EXPECT_EQ(ReadListFile(dir / "a.lst").entries, std::vector<std::string>{utf8});
}

TEST(ListFile, FailuresAreReported)
{
    test::TempDir dir;
    EXPECT_FALSE(ReadListFile(dir / "missing.lst").ok);
    std::string error;
    EXPECT_FALSE(WriteListFile(dir / "no-such-folder" / "a.lst", {"x"}, error));
    EXPECT_FALSE(error.empty());

    std::string big;
    for (size_t i = 0; i < kMaxListEntries + 5; ++i)
        big += "F\r\n";
    test::WriteBytes(dir / "big.lst", big);
    const ListFileResult r = ReadListFile(dir / "big.lst");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.entries.size(), kMaxListEntries);
}

TEST(ListFile, ReadingInPiecesSplitsLinesAsAWholeReadWould)
{
    // The reader takes the file in pieces of 64 KiB: line ends that straddle
    // a piece boundary must come out the same.
    test::TempDir dir;
    const size_t piece = 64 * 1024;
    for (const size_t at : {piece - 2, piece - 1, piece, piece + 1}) {
        // Lines of a path's length up to the line end at byte `at`.
        std::string lines;
        while (at - lines.size() > 1002)
            lines += std::string(1000, 'A') + "\r\n";
        lines += std::string(at - lines.size(), 'A');
        for (const std::string end : {"\r\n", "\r", "\r\r\n"}) {
            const std::string bytes = lines + end + "B\r\nC";
            test::WriteBytes(dir / "p.lst", bytes);
            const ListFileResult r = ReadListFile(dir / "p.lst");
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(r.entries, ParseListText(bytes)) << at << " " << end.size();
        }
    }
}

TEST(ListFile, AFullListStopsReadingAtTheLimit)
{
    test::TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    std::string exact;
    for (size_t i = 0; i < kMaxListEntries; ++i)
        exact += "F\r\n";
    const Case cases[] = {
        {"exactly the limit", exact, true},
        {"the limit without a last line end", exact.substr(0, exact.size() - 2), true},
        {"one empty line more", exact + "\r\n", false},
        // 20 MB of CR bytes: 20 million empty lines, read only up to the limit.
        {"a file of carriage returns", std::string(20'000'000, '\r'), false},
    };
    for (const Case& c : cases) {
        test::WriteBytes(dir / "l.lst", c.bytes);
        const ListFileResult r = ReadListFile(dir / "l.lst");
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.entries.size(), kMaxListEntries) << c.what;
    }
}

TEST(ListFile, ALineLongerThanAnyPathStopsTheList)
{
    // No path is longer than 32,767 characters; a longer line is no entry,
    // and the list stops before it with its number.
    test::TempDir dir;
    const std::string longest(kMaxListLineBytes, 'L');
    const std::string over(kMaxListLineBytes + 1, 'O');
    // The reader's pieces are 64 KiB: 600 lines of 102 bytes put the long
    // line across the first boundary.
    std::string before;
    for (int i = 0; i < 600; ++i)
        before += std::string(100, 'P') + "\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        Lines entries;
        size_t longLine; // 0: the list loads
    };
    const Case cases[] = {
        {"a line of the longest length", "A\r\n" + longest + "\r\nB\r\n", {"A", longest, "B"}, 0},
        {"the longest line last, without an end", "A\r\n" + longest, {"A", longest}, 0},
        {"one byte more", "A\r\n" + over + "\r\nB\r\n", {"A"}, 2},
        {"one byte more, last and without an end", "A\r\nB\r\n" + over, {"A", "B"}, 3},
        {"the first line", over + "\r\n", {}, 1},
        // Line feeds belong to the line and count.
        {"line feeds only", std::string(kMaxListLineBytes + 1, '\n'), {}, 1},
        {"across a piece", before + over + "\r\n", Lines(600, std::string(100, 'P')), 601},
    };
    for (const Case& c : cases) {
        test::WriteBytes(dir / "l.lst", c.bytes);
        const ListFileResult r = ReadListFile(dir / "l.lst");
        EXPECT_EQ(r.ok, c.longLine == 0) << c.what;
        EXPECT_EQ(r.longLine, c.longLine) << c.what;
        if (c.longLine != 0) {
            EXPECT_EQ(r.error, "line " + std::to_string(c.longLine) + " is longer than 32,767 bytes") << c.what;
        }
        EXPECT_EQ(r.entries, c.entries) << c.what;
    }
}

TEST(ListFile, ALargeFileOfOrdinaryLinesLoads)
{
    test::TempDir dir;
    Lines entries;
    std::string bytes;
    for (size_t i = 0; i < 20000; ++i) {
        entries.push_back("C:\\FLIGHT SIMULATOR\\SCENERY\\ADDON " + std::to_string(i) + "\\SCENERY\\" +
                          std::string(200, 'N') + ".BGL");
        bytes += entries.back() + "\r\n";
    }
    test::WriteBytes(dir / "big.lst", bytes);
    const ListFileResult r = ReadListFile(dir / "big.lst");
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.longLine, 0u);
    EXPECT_EQ(r.entries, entries);
}

TEST(ListFile, AFolderIsReportedInPlainWords)
{
    test::TempDir dir;
    const ListFileResult r = ReadListFile(dir.path());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "it is a folder, not a list file");
}

} // namespace
} // namespace pilvane
