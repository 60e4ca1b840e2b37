#include "SceneryLibrary.h"
#include "Platform.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pilvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A simulator folder with areas of scenery, built per test.
class SceneryLibraryTest : public ::testing::Test {
protected:
    fs::path touch(const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        test::WriteBytes(file, "bgl");
        return file;
    }
    // A Windows path as Local holds it.
    static std::string backslashed(const fs::path& p)
    {
        std::string s = PathToUtf8(p);
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }
    SceneryLibrary read(const std::string& cfg, const WindowsPathResolver& resolve = {})
    {
        fs::create_directories(sim);
        test::WriteBytes(sim / "SCENERY.CFG", cfg);
        return ReadSceneryLibrary(sim / "SCENERY.CFG", resolve);
    }
    std::vector<std::string> names(const std::vector<fs::path>& files)
    {
        std::vector<std::string> out;
        for (const fs::path& f : files)
            out.push_back(PathToUtf8(f));
        return out;
    }

    TempDir dir;
    fs::path sim = dir / "FS2002";
};

TEST_F(SceneryLibraryTest, ActiveAreasGiveTheirFilesHighestLayerFirstAndTheRestAreNoted)
{
    // Relative Local, in other letter case than on disk; SCENERY and .BGL in capitals.
    const fs::path base = sim / "Scenery" / "Base" / "SCENERY";
    const fs::path b1 = touch(base / "b.BGL"), a1 = touch(base / "A.bgl");
    touch(base / "Deeper" / "below.bgl"); // a folder below scenery is not read
    touch(base / "texture.r8");
    fs::create_directories(base / "dir.bgl");
    // Absolute Local, outside the simulator folder.
    const fs::path addon = dir / "Addons" / "Island";
    const fs::path z = touch(addon / "scenery" / "z.bgl");
    fs::create_directories(sim / "Scenery" / "NoSub" / "texture");
    touch(dir / "Off" / "scenery" / "off.bgl");

    const std::string cfg = "; made by hand\r\n"
                            "[General]\r\n"
                            "Title=FS2002 World Scenery\r\n"
                            "Local=Scenery\\General\r\n"
                            "\r\n"
                            "[Area.001]\r\n"
                            "Title=Base\r\n"
                            "local=SCENERY\\BASE\r\n"
                            "Layer=1\r\n"
                            "Active=TRUE\r\n"
                            "Required=FALSE\r\n"
                            "\r\n"
                            "[AREA.002]\r\n"
                            "Title=Caf\xE9 Off\r\n"
                            "Local=" + backslashed(dir / "Off") + "\r\n"
                            "Layer=5\r\n"
                            "Active=false\r\n"
                            "[Area.003]\r\n"
                            "Title=Missing\r\n"
                            "Local=Scenery\\Missing\r\n"
                            "Layer=3\r\n"
                            "[Area.004]\r\n"
                            "Title=No subfolder\r\n"
                            "Local=Scenery\\NoSub\r\n"
                            "Layer=2\r\n"
                            "[Area.005]\r\n"
                            "Title=Network\r\n"
                            "Remote=\\\\server\\scenery\r\n"
                            "Layer=4\r\n"
                            "[Area.006]\r\n"
                            "  TITLE = Island  \r\n"
                            ";Local=Scenery\\Base\r\n"
                            "LOCAL=" + PathToUtf8(addon) + "\r\n"
                            "LAYER=9\r\n";
    const SceneryLibrary library = read(cfg);

    ASSERT_TRUE(library.ok) << library.error;
    EXPECT_EQ(library.files, names({z, a1, b1}));
    std::vector<std::string> notes;
    for (const SceneryNote& n : library.notes)
        notes.push_back(SceneryNoteLine(n));
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "Area \"Caf\xC3\xA9 Off\" (layer 5): not active",
                         "Area \"Network\" (layer 4): only a remote folder (\\\\server\\scenery)",
                         "Area \"Missing\" (layer 3): the folder Scenery\\Missing is missing",
                         "Area \"No subfolder\" (layer 2): the folder Scenery\\NoSub has no scenery folder",
                     }));
    EXPECT_EQ(SceneryNotesText(library.notes).substr(0, 33), "Left out of the scenery library:\n");
    EXPECT_EQ(SceneryNotesText({}), "");
}

// A byte order mark makes the file UTF-8; lines may end in LF alone; an
// area without Active is active; one layer keeps the file's order.
TEST_F(SceneryLibraryTest, ByteOrderMarkLineFeedsAndDefaults)
{
    const fs::path one = touch(sim / "One" / "scenery" / "x.bgl");
    const fs::path two = touch(sim / "Two" / "Scenery" / "x.bgl");
    const SceneryLibrary library = read("\xEF\xBB\xBF[Area.10]\nTitle=Zw\xC3\xB6lf\nLocal=Two\nLayer=7\n"
                                        "[Area.11]\nTitle=One\nLocal=.\\One\\\nLayer=7\n"
                                        "[Area.12]\nTitle=Gone\nActive=FALSE\nLocal=One\nLayer=8\n");
    EXPECT_EQ(library.files, names({two, one}));
    ASSERT_EQ(library.notes.size(), 1u);
    EXPECT_EQ(library.notes[0].title, "Gone");
}

// Two areas that hold the same file are two sets of entries; a Local with a
// drive letter is found through the resolver, and without one only where
// paths have drive letters.
TEST_F(SceneryLibraryTest, DriveLetterPathsGoThroughTheResolver)
{
    const fs::path d = touch(dir / "drive_d" / "Addon" / "Scenery" / "d.bgl");
    const std::string cfg = "[Area.1]\r\nTitle=D\r\nLocal=D:\\Addon\r\nLayer=1\r\n";
    const WindowsPathResolver resolve = [&](std::string_view p) -> std::optional<fs::path> {
        if (p == "D:\\Addon")
            return dir / "drive_d" / "Addon";
        return std::nullopt;
    };
    EXPECT_EQ(read(cfg, resolve).files, names({d}));
    const SceneryLibrary unresolved = read(cfg, [](std::string_view) { return std::optional<fs::path>(); });
    EXPECT_TRUE(unresolved.files.empty());
    ASSERT_EQ(unresolved.notes.size(), 1u);
    EXPECT_EQ(unresolved.notes[0].reason, "the folder D:\\Addon is missing");
}

TEST_F(SceneryLibraryTest, UnreadableFileIsNoLibrary)
{
    EXPECT_FALSE(ReadSceneryLibrary(sim / "SCENERY.CFG").ok);
    fs::create_directories(sim / "SCENERY.CFG");
    EXPECT_FALSE(ReadSceneryLibrary(sim / "SCENERY.CFG").ok);
}

TEST(SceneryLibraryName, IsToldByTheCfgEnding)
{
    const std::pair<const char*, bool> cases[] = {
        {"scenery.cfg", true}, {"C:\\FS\\SCENERY.CFG", true}, {"mine.Cfg", true},
        {"list.lst", false},   {"cfg", false},                {"scenery.cfg.lst", false},
    };
    for (const auto& [name, library] : cases)
        EXPECT_EQ(IsSceneryLibraryName(PathFromUtf8(name)), library) << name;
}

} // namespace
} // namespace pilvane
