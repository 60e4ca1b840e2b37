// The headless tool as a user runs it: exit status, messages, counters.
#include "BglWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include "Platform.h"

#include <array>
#include <cstdio>

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
constexpr const char* kCli = "pilvane-cli.exe";
#else
#include <sys/wait.h>
constexpr const char* kCli = "pilvane-cli";
#endif

namespace pilvane {
namespace {

struct CliRun {
    int status;
    std::string out; // standard output and standard error together
};

std::string quoted(const std::filesystem::path& p)
{
    return std::string("\"").append(p.string()).append("\"");
}

CliRun run(const std::string& args)
{
    // The tool is built beside the tests' own folder.
    const auto cli = ProgramFolder().parent_path() / "app" / kCli;
    std::string command = quoted(cli) + " " + args + " 2>&1";
#ifdef _WIN32
    // cmd /c drops the first and the last quote of its command line.
    command = "\"" + command + "\"";
#endif
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    const int raw = pclose(pipe);
#ifdef _WIN32
    return {raw, out};
#else
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
#endif
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::MakeHostDb(db);
        test::BglContent c;
        c.ndbs.push_back({"ONE", "FIRST", test::PackLat(1), test::PackLon(1)});
        c.vors.push_back({"TWO", "SECOND", test::PackLat(2), test::PackLon(2), 10});
        c.airportsA.push_back({"THIRD FIELD", test::PackLat(3), test::PackLon(3)});
        test::BuildBgl(c).save(dir / "a.bgl");
    }
    test::TempDir dir;
    std::filesystem::path db = dir / "kvfdb.mdb";
};

TEST_F(CliTest, ScanReportsCountersAndExitStatus)
{
    CliRun r = run("scan --db " + quoted(db) + " " + quoted(dir / "a.bgl"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Scan complete! NAVAIDs in your selected BGLs have been added to your database."),
              std::string::npos);
    EXPECT_NE(r.out.find("NDB              1          0"), std::string::npos) << r.out;
    EXPECT_EQ(test::CountRows(db), 3);

    // From a list file, twice: the second run counts duplicates.
    test::WriteBytes(dir / "files.lst", (dir / "a.bgl").string() + "\r\n");
    r = run("scan --db " + quoted(db) + " --exclude field --list " + quoted(dir / "files.lst"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Airport          0          0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("VOR              0          1"), std::string::npos) << r.out;
}

TEST_F(CliTest, FailuresGiveAMessageAndANonZeroStatus)
{
    struct Case {
        std::string args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"scan --db " + quoted(dir / "none.mdb") + " " + quoted(dir / "a.bgl"), 1,
         "Could not open the Corvath database"},
        {"scan --db " + quoted(db) + " " + quoted(dir / "missing.bgl"), 1,
         "File error. Path to file not correct. Scan will be aborted."},
        {"scan --db " + quoted(db) + " --list " + quoted(dir / "none.lst"), 1, "cannot read the list file"},
        {"scan --db " + quoted(db), 2, "give either --list"},
        {"scan --bogus", 2, "unknown option --bogus"},
        {"frobnicate", 2, "unknown command"},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "none.mdb"));
    EXPECT_EQ(run("--help").status, 0);
}

TEST_F(CliTest, ClearAnswersItsQuestionsFromFlags)
{
    ASSERT_EQ(run("scan --db " + quoted(db) + " " + quoted(dir / "a.bgl")).status, 0);

    CliRun r = run("clear --all --db " + quoted(db));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("[No]"), std::string::npos) << r.out;
    EXPECT_EQ(test::CountRows(db), 3);

    r = run("clear --keep-intersections --yes --backup --db " + quoted(db));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Action Completed!"), std::string::npos) << r.out;
    EXPECT_EQ(test::CountRows(db), 0);
    EXPECT_EQ(test::CountRows(dir / "kvfdb.bak"), 3);

    r = run("clear --all --yes --db " + quoted(dir / "none.mdb"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error in accessing database!"), std::string::npos) << r.out;
    EXPECT_EQ(run("clear --yes --db " + quoted(db)).status, 2);
}

} // namespace
} // namespace pilvane
