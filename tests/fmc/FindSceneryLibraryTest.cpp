// Where the simulators keep their scenery libraries, looked up in fake Wine
// prefixes.
#include "FakeWinePrefix.h"
#include "Find98.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#ifndef _WIN32 // Wine prefixes hold drive links named "c:", which Windows cannot.

namespace pilvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WineEscaped;

// TempDir stands first among the bases, so the folder exists before WinePrefix is given its path
// and goes away after WinePrefix does. Swapping the two would break that.
class FakePrefix : private TempDir, public test::WinePrefix {
public:
    FakePrefix() : WinePrefix(TempDir::path()) {}
};

// The registry file doubles the backslashes inside a key name, so four in the source give two in
// the file. KeyLine("9.0", true) gives a line starting [Software\\Wow6432Node\\Microsoft.
std::string KeyLine(const std::string& version, bool wow64 = false)
{
    return std::string("[Software\\\\") + (wow64 ? "Wow6432Node\\\\" : "") +
           "Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\" + version + "] 1700000000\n";
}

// The path is passed with single backslashes and escaped here. The name goes in as it is, so it
// must hold no quote or backslash.
std::string ValueLine(const std::string& name, const std::string& windowsPath)
{
    return "\"" + name + "\"=\"" + WineEscaped(windowsPath) + "\"\n";
}

// A bare key line: the ValueLine put after it belongs to this key, up to the next line in
// brackets.
const std::string kShellFolders = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1\n";

// Compares what lies on disk, not the spelling, so two spellings of one file count as equal. With
// the error code a missing file gives false instead of an exception.
bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

TEST(FindSceneryLibraryTest, EachSimulatorsLibraryIsFoundWhereItKeepsIt)
{
    struct Case {
        const char* what;
        std::string registry;
        // below drive_c: where the library lies, and the folder Local paths count from
        const char* file;
        const char* simFolder;
        const char* alsoThere = nullptr; // another simulator's library, passed over
    };
    // The last two cases fix the order of the search. 98 without a library lets 2004 be tried, and
    // 98 wins over X although X's key comes first in the registry text and X's library exists too.
    const Case cases[] = {
        {"Flight Simulator 98", KeyLine("6.1") + ValueLine("Path", "C:\\FS98"), "FS98/SCENERY.CFG", "FS98"},
        {"2004 in a 64-bit prefix, the name in lower case",
         KeyLine("9.0", true) + ValueLine("EXE Path", "C:\\Program Files\\FS9"), "Program Files/FS9/scenery.cfg",
         "Program Files/FS9"},
        {"X, the data folder as the prefix names it",
         KeyLine("10.0") + ValueLine("SetupPath", "C:\\FSX\\") + kShellFolders +
             ValueLine("Common AppData", "C:\\Documents and Settings\\All Users\\Application Data"),
         "Documents and Settings/All Users/Application Data/Microsoft/FSX/scenery.cfg", "FSX"},
        {"X, the data folder Windows names by default", KeyLine("10.0") + ValueLine("SetupPath", "c:\\fsx"),
         "ProgramData/Microsoft/FSX/scenery.cfg", "FSX"},
        {"98's folder holds no library, 2004's does",
         KeyLine("6.1") + ValueLine("Path", "C:\\FS98") + KeyLine("9.0") + ValueLine("EXE Path", "C:\\FS9"),
         "FS9/SCENERY.CFG", "FS9"},
        {"98 comes before X", KeyLine("10.0") + ValueLine("SetupPath", "C:\\FSX") + KeyLine("6.1") +
                                  ValueLine("Path", "C:\\FS98"),
         "FS98/Scenery.Cfg", "FS98", "ProgramData/Microsoft/FSX/scenery.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePrefix prefix;
        // Each case gets all four folders, empty, so an existing folder alone must not count as a
        // find.
        for (const char* folder : {"FS98", "FS9", "FSX", "Program Files/FS9"})
            prefix.folder(folder, {});
        const fs::path file = prefix.root() / "drive_c" / c.file;
        for (const char* below : {c.file, c.alsoThere}) {
            if (!below)
                continue;
            const fs::path at = prefix.root() / "drive_c" / below;
            fs::create_directories(at.parent_path());
            test::WriteBytes(at, "[Area.1]\r\n");
        }
        prefix.registry(c.registry);
        std::string detail;
        const std::optional<SceneryLibraryLocation> found = FindSceneryLibraryInWinePrefix(prefix.root(), detail);
        // Ends the test here on failure, because the lines below read through the optional.
        ASSERT_TRUE(found) << detail;
        EXPECT_TRUE(SameFile(found->file, file)) << found->file;
        // For X this is the folder SetupPath names, not the data folder that holds the library.
        EXPECT_TRUE(SameFile(found->simFolder, prefix.root() / "drive_c" / c.simFolder)) << found->simFolder;
    }
}

TEST(FindSceneryLibraryTest, NothingFoundSaysWhatEachLookupMet)
{
    FakePrefix prefix;
    prefix.folder("FS98", {});
    // Each simulator fails in its own way: 98's folder exists but is empty, 2004's folder is
    // missing, and X has a folder but no library under ProgramData, the default used when no
    // Common AppData is given.
    prefix.registry(KeyLine("6.1") + ValueLine("Path", "C:\\FS98") + KeyLine("9.0") +
                    ValueLine("EXE Path", "C:\\Gone") + KeyLine("10.0") + ValueLine("SetupPath", "C:\\FS98"));
    std::string detail;
    EXPECT_FALSE(FindSceneryLibraryInWinePrefix(prefix.root(), detail));
    // One text must hold all three reasons, so a later lookup may not overwrite what an earlier
    // one reported.
    for (const char* said : {"Flight Simulator 98: there is no file ", "Flight Simulator 2004: there is no folder C:\\Gone",
                             "Flight Simulator X: there is no file C:\\ProgramData\\Microsoft\\FSX\\scenery.cfg"})
        EXPECT_NE(detail.find(said), std::string::npos) << said << "\n" << detail;
}

// A library named by the user counts its Local paths from its own folder,
// unless it is the one X keeps apart from its folder.
TEST(FindSceneryLibraryTest, ANamedLibraryCountsFromTheSimulatorItBelongsTo)
{
    FakePrefix prefix;
    const fs::path fsx = prefix.folder("FSX", {});
    const fs::path data = prefix.folder("ProgramData/Microsoft/FSX", {});
    const fs::path other = prefix.folder("P3D", {});
    test::WriteBytes(data / "scenery.cfg", "[Area.1]\r\n");
    test::WriteBytes(other / "scenery.cfg", "[Area.1]\r\n");
    prefix.registry(KeyLine("10.0") + ValueLine("SetupPath", "C:\\FSX"));
    // The call gets just the file's path, yet the answer is the folder SetupPath names, in another
    // part of the prefix.
    EXPECT_TRUE(SameFile(SceneryLibraryAt(data / "scenery.cfg").simFolder, fsx));
    // No key in this registry names P3D, so the folder of the library itself is the answer.
    EXPECT_TRUE(SameFile(SceneryLibraryAt(other / "scenery.cfg").simFolder, other));
}

} // namespace
} // namespace pilvane

#endif
