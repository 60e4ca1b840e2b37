// The headless tool over the simulator's scenery library, and its per-file report.
#include "BglReader.h"
#include "BglWriter.h"
#include "CliRunner.h"
#include "FakeWinePrefix.h"
#include "ListFile.h"
#include "NewerBglWriter.h"
#include "Platform.h"
#include "SceneryLibrary.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace pilvane::test {
namespace {

namespace fs = std::filesystem;

// One NDB "SAME" at one place with the frequency each layer gives it.
test::BglContent Same(uint8_t tens, std::vector<test::BglVor> vors = {})
{
    test::BglContent c;
    c.ndbs.push_back({"SAME", "SHARED BEACON", test::PackLat(10), test::PackLon(20), {tens, 0x03, 0x00}});
    c.vors = std::move(vors);
    return c;
}

class CliSceneryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::MakeHostDb(db);
        // The lower layer first in the file, the higher one in another folder.
        test::BuildBgl(Same(0x20, {{"LOW", "LOW ONLY", test::PackLat(1), test::PackLon(1), 10}}))
            .save(mkdir(sim / "Scenery" / "Low" / "scenery") / "low.bgl");
        test::BuildBgl(Same(0x50)).save(mkdir(dir / "Addon" / "SCENERY") / "HIGH.BGL");
        // A newer-format file in the same area: the same beacon where the old
        // reader puts it, and an airport of its own.
        RandomAccessFile high;
        std::string error;
        ASSERT_TRUE(high.open(dir / "Addon" / "SCENERY" / "HIGH.BGL", error)) << error;
        std::vector<NavaidEntry> beacon;
        ReadBglFile(high, [&](NavaidEntry& e) { beacon.push_back(e); });
        ASSERT_EQ(beacon.size(), 1u);
        test::BuildNewerBgl(
            {{0x17, {{{test::NewerNdb("SAME", "SHARED BEACON", beacon[0].Latitude, beacon[0].Longitude)}}}},
             {0x03, {{{test::NewerAirport("KNEW", "NEWER FIELD", 11, 21)}}}}})
            .save(dir / "Addon" / "SCENERY" / "NEW.BGL");
        test::BuildBgl(Same(0x70)).save(mkdir(sim / "Scenery" / "Low" / "scenery" / "below") / "deep.bgl");
        test::BuildBgl(Same(0x80)).save(mkdir(sim / "Scenery" / "Off" / "scenery") / "off.bgl");
        test::WriteBytes(cfg, "[General]\r\nTitle=FS\r\n"
                              "[Area.001]\r\nTitle=Low\r\nLocal=Scenery\\Low\r\nLayer=1\r\n"
                              "[Area.002]\r\nTitle=High\r\nLocal=" + PathToUtf8(dir / "Addon") + "\r\nLayer=2\r\n"
                              "[Area.003]\r\nTitle=Off\r\nLocal=Scenery\\Off\r\nLayer=3\r\nActive=FALSE\r\n");
    }
    static fs::path mkdir(const fs::path& p)
    {
        fs::create_directories(p);
        return p;
    }

    test::TempDir dir;
    fs::path db = dir / "kvfdb.mdb";
    fs::path sim = dir / "FS2002";
    fs::path cfg = sim / "SCENERY.CFG";
};

TEST_F(CliSceneryTest, ScanOfTheLibraryKeepsTheHigherLayersRowAndReportsEachFile)
{
    const fs::path report = dir / "report.csv";
    const CliRun r =
        RunCli("scan --db " + Quoted(db) + " --scenery-library " + Quoted(cfg) + " --report " + Quoted(report));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Left out: Area \"Off\" (layer 3): not active"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("NDB              1          2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("VOR              1          0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Airport          1          0"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("newer scenery format"), std::string::npos) << r.out;

    const std::vector<test::StoredRow> rows = test::ReadRows(db);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Name, "SHARED BEACON");
    ASSERT_TRUE(rows[0].Frequency);
    EXPECT_NEAR(*rows[0].Frequency, 350.0, 0.01) << "the higher layer's beacon is the one kept";
    EXPECT_EQ(rows[1].Name, "NEWER FIELD");
    EXPECT_EQ(rows[1].Lat, "110000");

    const std::string high = PathToUtf8(dir / "Addon" / "SCENERY" / "HIGH.BGL");
    const std::string newer = PathToUtf8(dir / "Addon" / "SCENERY" / "NEW.BGL");
    const std::string low = PathToUtf8(sim / "Scenery" / "Low" / "scenery" / "low.bgl");
    EXPECT_EQ(test::ReadBytes(report),
              "Entry,Path,Outcome,NDB added,NDB duplicate,VOR added,VOR duplicate,Airport added,Airport duplicate\r\n" +
                  high + "," + high + ",read,1,0,0,0,0,0\r\n" + newer + "," + newer + ",read,0,1,0,0,1,0\r\n" + low +
                  "," + low + ",read,0,1,1,0,0,0\r\n");
}

TEST_F(CliSceneryTest, ListSceneryPrintsAListFileOfTheLibrary)
{
    // Without notes, standard output alone.
    test::WriteBytes(cfg, "[Area.001]\r\nTitle=Low\r\nLocal=Scenery\\Low\r\nLayer=1\r\n"
                          "[Area.002]\r\nTitle=High\r\nLocal=" + PathToUtf8(dir / "Addon") + "\r\nLayer=2\r\n");
    // As a user makes a list: the output put in a file by the shell.
    const fs::path lst = dir / "my.lst";
    const CliRun r = RunCli("list-scenery " + Quoted(cfg) + " > " + Quoted(lst));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> files = ReadSceneryLibrary(cfg).files;
    ASSERT_EQ(files.size(), 3u) << "a newer-format file is listed too";
    EXPECT_EQ(ReadListFile(lst).entries, files);
    std::string bytes;
    for (const std::string& f : files)
        bytes += *Utf8ToLocalBytes(f) + "\r\n";
    EXPECT_EQ(test::ReadBytes(lst), bytes) << "lines end in CR LF, as in a list file";
#ifndef _WIN32
    // A disk that takes nothing under the output is said, not passed over.
    const CliRun full = RunCli("list-scenery " + Quoted(cfg), "sh -c '\"$0\" \"$@\" > /dev/full'");
    EXPECT_EQ(full.status, 1) << full.out;
    EXPECT_NE(full.out.find("pilvane-cli: cannot write the list: No space left on device\n"), std::string::npos)
        << full.out;
#endif

    const std::pair<const char*, const char*> mistakes[] = {
        {"list-scenery a.cfg b.cfg", "give at most one scenery library"},
        {"list-scenery --nothing", "unknown option --nothing"},
        {"scan --scenery-library a.cfg b.bgl", "give either --list FILE.lst, --scenery-library [CFG]"},
    };
    for (const auto& [args, text] : mistakes) {
        const CliRun m = RunCli(args);
        EXPECT_EQ(m.status, 2) << args;
        EXPECT_NE(m.out.find(text), std::string::npos) << m.out;
    }
    const CliRun missing = RunCli("list-scenery " + Quoted(dir / "none.cfg"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("cannot read the scenery library"), std::string::npos) << missing.out;
}

// A library the list cannot be made of is a failure of the run (status 1),
// not a mistake on the command line, and the reason is told.
TEST_F(CliSceneryTest, ALibraryThatGivesNoListEndsWithStatusOne)
{
    struct Case {
        const char* what;
        std::function<bool()> make; // false: cannot be made here
        const char* text;
    };
    const Case cases[] = {
#ifndef _WIN32
        {"a FIFO", [&] { return ::mkfifo(cfg.c_str(), 0600) == 0; }, "not a regular file"},
#endif
        {"no areas",
         [&] {
             test::WriteBytes(cfg, "[General]\r\nTitle=FS2002\r\n");
             return true;
         },
         "it holds no [Area] sections; is it a scenery library?"},
        {"more files than the list holds",
         [&] {
             // 32,768: 217 areas of 151 files, and one more.
             const fs::path many = mkdir(sim / "Many" / "scenery");
             for (int i = 0; i < 151; ++i)
                 test::WriteBytes(many / test::Numbered("m", i, ".bgl"), "x");
             std::string text = "[Area.1]\r\nLocal=Scenery\\Low\r\nLayer=1\r\n";
             for (int i = 0; i < 217; ++i)
                 text += "[Area." + std::to_string(i + 2) + "]\r\nLocal=Many\r\nLayer=2\r\n";
             test::WriteBytes(cfg, text);
             return true;
         },
         "the scenery library names more than 32,767 files, more than the list can hold"},
    };
    for (const Case& c : cases) {
        fs::remove(cfg);
        if (!c.make())
            continue;
        for (const std::string& args :
             {"list-scenery " + Quoted(cfg), "scan --db " + Quoted(db) + " --scenery-library " + Quoted(cfg)}) {
            const CliRun r = RunCli(args);
            EXPECT_EQ(r.status, 1) << c.what << ": " << args << "\n" << r.out;
            EXPECT_TRUE(r.says(c.text)) << c.what << ": " << args << "\n" << r.out;
        }
    }
    EXPECT_TRUE(test::ReadRows(db).empty());
}

// What a library holds cannot move the cursor, clear the screen or retitle
// the terminal: its control characters are shown as symbols.
TEST_F(CliSceneryTest, LeftOutLinesShowControlCharactersAsSymbols)
{
    test::WriteBytes(cfg, "[Area.001]\r\nTitle=Low\r\nLocal=Scenery\\Low\r\nLayer=1\r\n"
                          "[Area.002]\r\nTitle=\x1B[2J\x1B]0;owned\aEvil\x7F\r\nLocal=Gone\x1B[A\r\nLayer=2\r\n");
    const CliRun r = RunCli("list-scenery " + Quoted(cfg));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find_first_of("\x1B\x07\x7F"), std::string::npos) << r.out;
    EXPECT_TRUE(r.says("Left out: Area \"\xE2\x90\x9B[2J\xE2\x90\x9B]0;owned\xE2\x90\x87"
                       "Evil\xE2\x90\xA1\" (layer 2): "
                       "the folder Gone\xE2\x90\x9B[A is missing (looked for " +
                       PathToUtf8(sim / PathFromUtf8("Gone\xE2\x90\x9B[A")) + ")"))
        << r.out;
}

// Without a name, the library of the simulator folder the registry names;
// its C:\ paths are found in the same Wine prefix.
TEST(CliSceneryDefault, LibraryOfTheRegistrysSimulatorFolder)
{
    if (kHasRegistry)
        GTEST_SKIP() << "the Wine prefix stands in for the registry only outside Windows";
    test::TempDir dir;
    const test::WinePrefix prefix(dir / "prefix");
    const fs::path simDir = prefix.folder("FS2002", {});
    prefix.simFolder("C:\\FS2002");
    fs::create_directories(dir / "prefix" / "drive_c" / "Addons" / "Isle" / "Scenery");
    fs::create_directories(simDir / "scenery" / "world" / "scenery");
    test::WriteBytes(dir / "prefix" / "drive_c" / "Addons" / "Isle" / "Scenery" / "isle.bgl", "x");
    test::WriteBytes(simDir / "scenery" / "world" / "scenery" / "w.bgl", "x");
    test::WriteBytes(simDir / "scenery.cfg", "[Area.1]\r\nTitle=World\r\nLocal=Scenery\\World\r\nLayer=1\r\n"
                                         "[Area.2]\r\nTitle=Isle\r\nLocal=c:\\addons\\isle\r\nLayer=2\r\n");
    const std::string env = "WINEPREFIX=" + Quoted(prefix.root());
    const CliRun r = RunCli("list-scenery", env);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> listed = ParseListText(r.out);
    ASSERT_EQ(listed.size(), 2u) << r.out;
    EXPECT_TRUE(fs::equivalent(PathFromUtf8(listed[0]),
                               dir / "prefix" / "drive_c" / "Addons" / "Isle" / "Scenery" / "isle.bgl"))
        << listed[0];
    EXPECT_TRUE(fs::equivalent(PathFromUtf8(listed[1]), simDir / "scenery" / "world" / "scenery" / "w.bgl"))
        << listed[1];

    const CliRun none = RunCli("list-scenery", "WINEPREFIX=" + Quoted(dir / "nowhere"));
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("the simulator's scenery library was not found"), std::string::npos) << none.out;
}

// Flight Simulator X keeps its library with every user's data; its Local
// paths still count from the simulator's folder, found or named.
TEST(CliSceneryDefault, FlightSimulatorXsLibraryCountsFromItsFolder)
{
    if (kHasRegistry)
        GTEST_SKIP() << "the Wine prefix stands in for the registry only outside Windows";
    test::TempDir dir;
    const test::WinePrefix prefix(dir / "prefix");
    const fs::path fsx = prefix.folder("FSX", {});
    const fs::path data = prefix.folder("ProgramData/Microsoft/FSX", {});
    fs::create_directories(fsx / "Scenery" / "World" / "scenery");
    test::WriteBytes(fsx / "Scenery" / "World" / "scenery" / "w.bgl", "x");
    test::WriteBytes(data / "scenery.cfg", "[Area.1]\r\nTitle=World\r\nLocal=Scenery\\World\r\nLayer=1\r\n");
    prefix.registry("[Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\10.0] 1\n"
                    "\"SetupPath\"=\"C:\\\\FSX\"\n");
    for (const std::string& named : {std::string(), " " + Quoted(data / "scenery.cfg")}) {
        const CliRun r = RunCli("list-scenery" + named, "WINEPREFIX=" + Quoted(prefix.root()));
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<std::string> listed = ParseListText(r.out);
        ASSERT_EQ(listed.size(), 1u) << r.out;
        EXPECT_TRUE(fs::equivalent(PathFromUtf8(listed[0]), fsx / "Scenery" / "World" / "scenery" / "w.bgl"))
            << listed[0];
    }
}

} // namespace
} // namespace pilvane::test
