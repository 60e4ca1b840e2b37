#include "ListFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#endif

#include <functional>
#include <optional>
#include <set>

namespace pilvane {
namespace {

namespace fs = std::filesystem;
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
    EXPECT_EQ(error, "its folder does not exist");

    std::string big;
    for (size_t i = 0; i < kMaxListEntries + 5; ++i)
        big += "F\r\n";
    test::WriteBytes(dir / "big.lst", big);
    const ListFileResult r = ReadListFile(dir / "big.lst");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.full);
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

#ifndef _WIN32
// The names in a folder.
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Runs body in a child process that has a file system of kib KiB mounted on
// folder, in a mount namespace of its own (and a user namespace where the
// user may not mount): a disk that really fills up, seen by no one else.
// Gives body's answer, or nothing where no such namespace may be made.
std::optional<std::string> OnSmallDisk(const fs::path& folder, unsigned kib, const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        bool ns = ::unshare(CLONE_NEWNS) == 0;
        if (!ns && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            test::WriteBytes("/proc/self/setgroups", "deny");
            test::WriteBytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
            test::WriteBytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
            ns = true;
        }
        const std::string size = "size=" + std::to_string(kib) + "k";
        // Private first, so that the mount stays in this namespace.
        if (!ns || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
            ::_exit(77);
        const std::string answer = body();
        const bool sent = ::write(fds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return std::nullopt;
    return answer;
}

// A disk that fills up while the list is written: the write fails with the
// reason in plain words, the old list is whole, and no work file is left.
TEST(ListFileWrite, AFullDiskLeavesTheOldListWhole)
{
    test::TempDir dir;
    const fs::path small = dir / "small";
    fs::create_directory(small);
    const std::string old = "C:\\OLD\\ONE.BGL\r\nC:\\OLD\\TWO.BGL\r\n";
    const std::optional<std::string> answer = OnSmallDisk(small, 64, [&] {
        test::WriteBytes(small / "a.lst", old);
        // 200 KiB of entries on a 64 KiB disk.
        const Lines entries(2000, "C:\\SCENERY\\" + std::string(90, 'N') + ".BGL");
        std::string error;
        const bool written = WriteListFile(small / "a.lst", entries, error);
        std::string names;
        for (const std::string& name : Names(small))
            names += name + " ";
        return std::string(written ? "written" : error) + "|" +
               (test::ReadBytes(small / "a.lst") == old ? "old" : "cut") + "|" + names;
    });
    if (!answer)
        GTEST_SKIP() << "no mount namespace here, so no small disk";
    EXPECT_EQ(*answer, "the disk is full|old|a.lst ");
}

// What is in the file's place decides: a device, a FIFO or a folder is never
// replaced, a read-only file keeps its content, and nothing is left beside.
TEST(ListFileWrite, RefusesWhatIsNoWritableListFile)
{
    test::TempDir dir;
    const fs::path fifo = dir / "fifo.lst";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directory(dir / "folder.lst");
    fs::create_symlink("/dev/null", dir / "device.lst");
    fs::create_symlink("loop2.lst", dir / "loop1.lst");
    fs::create_symlink("loop1.lst", dir / "loop2.lst");
    test::WriteBytes(dir / "ro.lst", "old\r\n");
    const test::ReadOnlyFile readOnly(dir / "ro.lst");
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"fifo.lst", "it is not a regular file"}, {"device.lst", "it is not a regular file"},
        {"folder.lst", "a folder has that name"}, {"loop1.lst", "too many links"},
        {"ro.lst", "permission denied"},
    };
    const std::set<std::string> before = Names(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "ro.lst" && !readOnly.why().empty())
            continue; // root, and no immutable flag here
        std::string error;
        EXPECT_FALSE(WriteListFile(dir / c.name, {"new"}, error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(Names(dir.path()), before);
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
    EXPECT_EQ(test::ReadBytes(dir / "ro.lst"), "old\r\n");
}

// Through a link the file it names is replaced and the link stays; the new
// file keeps the old one's permissions (and owner, as root). A link to
// nothing makes the file it names. A work file of another run is left alone.
TEST(ListFileWrite, ReplacesTheFileALinkNamesAndKeepsItsPermissions)
{
    test::TempDir dir;
    fs::create_directory(dir / "real");
    const fs::path real = dir / "real" / "a.lst";
    test::WriteBytes(real, "old\r\n");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(real.c_str(), 4321, 4322), 0);
    }
    fs::create_symlink(fs::path("real") / "a.lst", dir / "link.lst");
    fs::create_symlink(dir / "real" / "new.lst", dir / "dangling.lst");
    test::WriteBytes(dir / "real" / "a.lst.part", "someone else's");

    std::string error;
    ASSERT_TRUE(WriteListFile(dir / "link.lst", {"A", "B"}, error)) << error;
    ASSERT_TRUE(WriteListFile(dir / "dangling.lst", {"C"}, error)) << error;

    EXPECT_TRUE(fs::is_symlink(dir / "link.lst"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.lst"));
    EXPECT_EQ(test::ReadBytes(real), "A\r\nB\r\n");
    EXPECT_EQ(test::ReadBytes(dir / "real" / "new.lst"), "C\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
    }
    EXPECT_EQ(Names(dir / "real"), (std::set<std::string>{"a.lst", "a.lst.part", "new.lst"}));
    EXPECT_EQ(test::ReadBytes(dir / "real" / "a.lst.part"), "someone else's");
}

// Files that are no list file are refused or read no further than their size
// at opening, so that none of them blocks or runs on for ever: a FIFO without
// a writer, and the kernel's files, which call themselves regular with a size
// of 0 (/proc/kmsg waits for the next kernel message).
TEST(ListFileRead, NeverWaitsForAFileThatDoesNotEnd)
{
    test::TempDir dir;
    const fs::path fifo = dir / "fifo.lst";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const ListFileResult fromFifo = ReadListFile(fifo);
    EXPECT_FALSE(fromFifo.ok);
    EXPECT_EQ(fromFifo.error, "not a regular file");

    EXPECT_FALSE(ReadListFile("/dev/zero").ok);
    for (const char* kernelFile : {"/proc/self/status", "/proc/kmsg"}) {
        SCOPED_TRACE(kernelFile);
        EXPECT_TRUE(ReadListFile(kernelFile).entries.empty());
    }
}
#endif

} // namespace
} // namespace pilvane
