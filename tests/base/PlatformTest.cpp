/*
 * Runs the platform layer against real files, each test that needs them working in a temporary
 * folder of its own. It covers hidden and plain files, name lookup without regard to letter case,
 * conversion of path bytes to and from the system code page, opening for random access, and
 * replacing a file as a whole. Two helpers read back a file's bytes and a folder's names, so the
 * replacement tests can check both the content and what is left lying around. Expectations that
 * differ between Windows and other systems are chosen by the preprocessor.
 */
#include "Platform.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <sstream>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace pilvane {
namespace {

namespace fs = std::filesystem;

TEST(Platform, HiddenFilesAreNoPlainFiles)
{
    test::TempDir dir;
    test::WriteBytes(dir / "plain.bgl", "x");
    test::WriteBytes(dir / "hidden.bgl", "x");
    test::MakeHidden(dir / "hidden.bgl");
#ifndef _WIN32
    // Outside Windows the leading dot in the name is enough to hide a file, with no attribute set.
    test::WriteBytes(dir / ".dot.bgl", "x");
    EXPECT_EQ(IsHidden(dir / ".dot.bgl"), true);
    EXPECT_FALSE(IsPlainFile(dir / ".dot.bgl"));
#endif
    fs::create_directory(dir / "folder");
    EXPECT_EQ(IsHidden(dir / "plain.bgl"), false);
    EXPECT_TRUE(IsPlainFile(dir / "plain.bgl"));
#ifdef _WIN32
    EXPECT_EQ(IsHidden(dir / "hidden.bgl"), true);
    EXPECT_FALSE(IsPlainFile(dir / "hidden.bgl"));
    // A missing file is neither hidden nor visible, so the answer is empty rather than false.
    EXPECT_EQ(IsHidden(dir / "missing.bgl"), std::nullopt);
#endif
    EXPECT_FALSE(IsPlainFile(dir / "folder"));
    EXPECT_FALSE(IsPlainFile(dir / "missing.bgl"));
}

TEST(Platform, NamesAreFoundInAnyLetterCaseExactSpellingFirst)
{
    test::TempDir dir;
    // The error_code overload makes an unreadable entry count as no match instead of throwing out
    // of the search.
    const auto regular = [](const fs::path& p) {
        std::error_code ec;
        return fs::is_regular_file(p, ec);
    };
    struct Case {
        const char* what;
        std::vector<std::string> files, folders;
        const char* found; // nullptr: nothing
        bool filesOnly = false;
    };
    // In the name order case "KVFDB.MDB" wins although it is created second: 'V' (0x56) sorts
    // before 'v' (0x76), so the result does not hang on creation or listing order.
    const Case cases[] = {
        {"exact spelling", {"kvfdb.mdb"}, {}, "kvfdb.mdb"},
        {"other letter case", {"KVFDB.MDB"}, {}, "KVFDB.MDB"},
#ifndef _WIN32 // names that differ only in case
        {"exact spelling wins", {"KVFDB.MDB", "Kvfdb.mdb", "kvfdb.mdb"}, {}, "kvfdb.mdb"},
        {"else the first in name order", {"Kvfdb.mdb", "KVFDB.MDB"}, {}, "KVFDB.MDB"},
        {"a folder is passed over when only files count", {"KVFDB.MDB"}, {"kvfdb.mdb"}, "KVFDB.MDB", true},
#endif
        {"a folder counts unless told otherwise", {}, {"kvfdb.mdb"}, "kvfdb.mdb"},
        {"only a folder when files count", {}, {"KVFDB.mdb"}, nullptr, true},
        {"another name", {"kvfdb.mdb.bak", "kvfdb"}, {}, nullptr},
        {"empty folder", {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / c.what;
        // The description doubles as the folder name, so descriptions must stay unique and valid
        // as file names; one case's files then cannot turn up in another's search.
        fs::create_directory(folder);
        for (const std::string& f : c.files)
            test::WriteBytes(folder / f, "x");
        for (const std::string& f : c.folders)
            fs::create_directory(folder / f);
        const std::optional<fs::path> got =
            c.filesOnly ? FindNameNoCase(folder, "kvfdb.mdb", regular) : FindNameNoCase(folder, "kvfdb.mdb");
        // Must be an ASSERT, since the spelling check below dereferences the result.
        ASSERT_EQ(got.has_value(), c.found != nullptr) << (got ? *got : fs::path());
        if (c.found) {
            EXPECT_EQ(got->filename().string(), c.found);
        }
    }
    EXPECT_EQ(FindNameNoCase(dir / "missing", "kvfdb.mdb"), std::nullopt);
}

TEST(Platform, PathsInFilesUseTheSystemCodePage)
{
    const std::string utf8 = "C:\\SC\xC3\x89NERY";
#ifdef _WIN32
    // Expects a system code page that, like 1252, holds É as the single byte C9. The CJK character
    // below has no place in such a page, so its conversion gives nothing.
    EXPECT_EQ(Utf8ToLocalBytes(utf8), "C:\\SC\xC9NERY");
    EXPECT_EQ(LocalBytesToUtf8("C:\\SC\xC9NERY"), utf8);
    EXPECT_EQ(Utf8ToLocalBytes("\xE6\x9D\xB1"), std::nullopt);
#else
    EXPECT_EQ(Utf8ToLocalBytes(utf8), utf8);
    EXPECT_EQ(LocalBytesToUtf8(utf8), utf8);
#endif
}

std::string contentOf(const fs::path& path)
{
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
// A FIFO put where a file was expected would block an ordinary open until a
// writer comes; the file is judged by the handle opened instead.
TEST(Platform, OpeningAFifoOrAFolderIsRefusedAtOnce)
{
    test::TempDir dir;
    const fs::path fifo = dir / "swapped.bgl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        fs::path path;
        const char* error;
    } const cases[] = {{fifo, "not a regular file"}, {dir.path(), "it is a folder"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        // The open runs on its own thread, so that one which blocks shows up as a timeout instead
        // of hanging the whole run.
        auto opened = std::async(std::launch::async, [&] {
            RandomAccessFile file;
            std::string error;
            const bool ok = file.open(c.path, error);
            return std::make_pair(ok, error);
        });
        if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Opening the write end releases a reader stuck in open. This has to come before FAIL
            // returns, because the destructor of a future from std::async waits for its task.
            const int unblock = ::open(fifo.c_str(), O_WRONLY); // lets the test end
            opened.wait();
            ::close(unblock);
            FAIL() << "open waited for a writer";
        }
        const auto [ok, error] = opened.get();
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.error);
    }
}
#endif

// The target keeps its old content until the new one is complete on disk,
// and no temporary file outlives a failure.
TEST(ReplacementFile, ReplacesOnlyWhenCompleteAndLeavesNothingBehind)
{
    test::TempDir dir;
    const fs::path target = dir / "report.csv";
    std::ofstream(target, std::ios::binary) << "old";
    // Takes the first temporary name, which forces create to move on to ".part1"; this file must
    // come through unchanged.
    std::ofstream(dir / "report.csv.part", std::ios::binary) << "someone else's";

    {
        ReplacementFile file;
        std::string error;
        ASSERT_TRUE(file.create(target, error)) << error;
        EXPECT_EQ(file.path(), dir / "report.csv.part1") << "a file that exists is never written over";
        file.write("new ");
        file.write(std::string(200000, 'x'));
        EXPECT_EQ(contentOf(target), "old") << "the target is untouched while the new content is written";
        ASSERT_TRUE(file.commit(error)) << error;
    }
    EXPECT_EQ(contentOf(target), "new " + std::string(200000, 'x'));
    EXPECT_EQ(contentOf(dir / "report.csv.part"), "someone else's");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"report.csv", "report.csv.part"}));

    // Never committed: the temporary file goes with the object.
    {
        ReplacementFile file;
        std::string error;
        ASSERT_TRUE(file.create(target, error)) << error;
        file.write("abandoned");
    }
    EXPECT_EQ(contentOf(target), "new " + std::string(200000, 'x'));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"report.csv", "report.csv.part"}));

    // A folder in the target's place, and a target in a folder that is not there.
    const fs::path folder = dir / "folder";
    fs::create_directories(folder / "inside");
    for (const fs::path& bad : {folder, dir / "nowhere" / "r.csv"}) {
        SCOPED_TRACE(bad.string());
        ReplacementFile file;
        std::string error;
        // A bad target may be refused at create or only at commit; either way the error text must
        // be filled.
        if (file.create(bad, error)) {
            file.write("text");
            EXPECT_FALSE(file.commit(error));
        }
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"folder", "report.csv", "report.csv.part"}));
}

#ifndef _WIN32
// A disk that fills up while the file is written: the write fails for real
// (a file size limit, in a child process of its own).
TEST(ReplacementFile, AFullDiskKeepsTheOldFile)
{
    test::TempDir dir;
    const fs::path target = dir / "list.lst";
    std::ofstream(target, std::ios::binary) << "C:\\OLD.BGL\r\n";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. Ignored, a write past the limit fails with an
        // error that the code under test can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ReplacementFile file;
        std::string error;
        if (!file.create(target, error))
            ::_exit(3);
        // 1,048,576 bytes against a limit of 4,096, so the content cannot fit.
        file.write(std::string(1 << 20, 'x'));
        // The exit code tells the parent what happened: 3 create failed, 4 commit claimed success,
        // 5 the wrong error text, 0 as expected. _exit runs no destructors, so the child does not
        // delete the shared temporary folder, and the temporary file must already be gone when
        // commit returns.
        const bool committed = file.commit(error);
        ::_exit(committed ? 4 : error.find("cannot write") != std::string::npos ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only after a normal exit; a child killed by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must fail and say so";
    EXPECT_EQ(contentOf(target), "C:\\OLD.BGL\r\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"list.lst"});
}
#endif

} // namespace
} // namespace pilvane
