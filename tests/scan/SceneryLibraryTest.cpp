#include "SceneryLibrary.h"
#include "Platform.h"
#include "TestSupport.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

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
    SceneryLibrary parse(const std::string& cfg, const WindowsPathResolver& resolve = {})
    {
        fs::create_directories(sim);
        return ParseSceneryLibrary(cfg, sim, resolve);
    }
    std::vector<std::string> names(const std::vector<fs::path>& files)
    {
        std::vector<std::string> out;
        for (const fs::path& f : files)
            out.push_back(PathToUtf8(f));
        return out;
    }
    static std::vector<std::string> noteLines(const SceneryLibrary& library)
    {
        std::vector<std::string> lines;
        for (const SceneryNote& n : library.notes)
            lines.push_back(SceneryNoteLine(n));
        return lines;
    }
    // The path as a note shows it.
    static std::string at(const fs::path& p) { return PathToUtf8(p); }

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
    EXPECT_EQ(notes,
              (std::vector<std::string>{
                  "Area \"Caf\xC3\xA9 Off\" (layer 5): not active",
                  "Area \"Network\" (layer 4): only a remote folder (\\\\server\\scenery)",
                  "Area \"Missing\" (layer 3): the folder Scenery\\Missing is missing (looked for " +
                      at(sim / "Scenery" / "Missing") + ")",
                  "Area \"No subfolder\" (layer 2): the folder Scenery\\NoSub has no scenery folder (looked in " +
                      at(sim / "Scenery" / "NoSub") + ")",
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
    // Resolved to a folder that is not there: the note says where it looked.
    const SceneryLibrary gone = read(cfg, [&](std::string_view) { return std::optional<fs::path>(dir / "gone"); });
    ASSERT_EQ(gone.notes.size(), 1u);
    EXPECT_EQ(gone.notes[0].reason, "the folder D:\\Addon is missing (looked for " + at(dir / "gone") + ")");
}

TEST_F(SceneryLibraryTest, UnreadableFileIsNoLibrary)
{
    EXPECT_FALSE(ReadSceneryLibrary(sim / "SCENERY.CFG").ok);
    fs::create_directories(sim / "SCENERY.CFG");
    EXPECT_FALSE(ReadSceneryLibrary(sim / "SCENERY.CFG").ok);
}

// What stands in the library's place is judged by the handle opened, so
// nothing that is not a regular file is waited on or read without end.
TEST_F(SceneryLibraryTest, OnlyARegularFileOfALibrarysSizeIsRead)
{
    fs::create_directories(sim);
    const fs::path cfg = sim / "SCENERY.CFG";
    struct Case {
        const char* what;
        std::function<bool()> make; // false: the system cannot make it here
        const char* error;
    };
    const Case cases[] = {
#ifndef _WIN32
        {"a folder", [&] { return fs::create_directory(cfg); }, "it is a folder"},
        {"a FIFO", [&] { return ::mkfifo(cfg.c_str(), 0600) == 0; }, "not a regular file"},
        {"a link to an endless device",
         [&] {
             if (!fs::exists("/dev/zero"))
                 return false;
             fs::create_symlink("/dev/zero", cfg);
             return true;
         },
         "not a regular file"},
#endif
        // Sparse: no disk is spent, but the size alone refuses it.
        {"a file past the size limit",
         [&] {
             test::WriteBytes(cfg, "[Area.1]\r\nLocal=x\r\n");
             fs::resize_file(cfg, kMaxSceneryLibraryBytes + 1);
             return true;
         },
         "it is larger than 16 MiB, far too large for a scenery library"},
    };
    for (const Case& c : cases) {
        fs::remove_all(cfg);
        if (!c.make())
            continue;
        const SceneryLibrary library = ReadSceneryLibrary(cfg);
        EXPECT_FALSE(library.ok) << c.what;
        EXPECT_EQ(library.error, c.error) << c.what;
        EXPECT_TRUE(library.files.empty() && library.notes.empty()) << c.what;
    }
    // Bytes given whole obey the same limit.
    const SceneryLibrary bytes = parse(std::string(kMaxSceneryLibraryBytes + 1, ';'));
    EXPECT_FALSE(bytes.ok);
    EXPECT_EQ(bytes.error, "it is larger than 16 MiB, far too large for a scenery library");
}

// A line may be as long as the limit, not longer, whether the file is read
// or given as bytes and whatever its encoding; the error names the line.
TEST_F(SceneryLibraryTest, ALineOverTheLimitRefusesTheLibraryAndIsNamed)
{
    const fs::path x = touch(sim / "X" / "scenery" / "x.bgl");
    const std::string longest(kMaxSceneryLineBytes - 1, 'c');
    const std::string ok = "[Area.1]\r\nLocal=X\r\n;" + longest + "\r\n";
    EXPECT_EQ(read(ok).files, names({x}));
    EXPECT_EQ(parse(ok).files, names({x}));

    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"CR LF lines", "[Area.1]\r\nLocal=X\r\n;" + longest + "c\r\n", "line 3"},
        {"CR alone", "[Area.1]\rLocal=X\r\r;" + longest + "c\r", "line 4"},
        {"the last line, unended", "[Area.1]\nLocal=X\n;" + longest + "c", "line 3"},
        {"one line and nothing else", std::string(5 * kMaxSceneryLineBytes, 'a'), "line 1"},
        {"UTF-16", std::string("\xFF\xFE[\0\n\0", 6) + std::string(kMaxSceneryLineBytes + 2, 'a'), "line 2"},
    };
    for (const Case& c : cases) {
        const std::string error =
            std::string(c.error) + " is longer than 32,768 bytes, far too long for a scenery library";
        const SceneryLibrary fromFile = read(c.bytes), fromBytes = parse(c.bytes);
        EXPECT_FALSE(fromFile.ok) << c.what;
        EXPECT_EQ(fromFile.error, error) << c.what;
        EXPECT_TRUE(fromFile.files.empty()) << c.what;
        EXPECT_FALSE(fromBytes.ok) << c.what;
        EXPECT_EQ(fromBytes.error, error) << c.what;
    }
}

// The same library in each encoding and with each line end the simulator
// reads gives the same list and the same notes.
TEST_F(SceneryLibraryTest, EveryEncodingAndLineEndTheSimulatorReads)
{
    const fs::path one = touch(sim / "One" / "scenery" / "x.bgl");
    const fs::path two = touch(sim / PathFromUtf8("Zw\xC3\xB6lf") / "scenery" / "y.bgl");
    // UTF-8 text; each case writes it in its own encoding.
    const std::vector<std::string> lines = {
        "[Area.1]",           "Title=One",
        "Local=One",          "Layer=1",
        "[Area.2]",           "Title=Zw\xC3\xB6lf",
        "Local=Zw\xC3\xB6lf", "Layer=2",
        "[Area.3]",           "Title=Off \xE2\x82\xAC \xF0\x9F\x98\x80",
        "Active=FALSE",       "Layer=3",
    };
    const auto joined = [&](const std::string& end) {
        std::string text;
        for (const std::string& l : lines)
            text += l + end;
        return text;
    };
    const auto utf16 = [](std::string_view utf8, bool little) {
        std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
        const auto put = [&](char32_t u) {
            const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
            out += little ? lo : hi;
            out += little ? hi : lo;
        };
        while (!utf8.empty()) {
            const Utf8Char c = DecodeUtf8(utf8);
            utf8.remove_prefix(c.length);
            if (c.cp >= 0x10000) {
                put(0xD800 + ((c.cp - 0x10000) >> 10));
                put(0xDC00 + ((c.cp - 0x10000) & 0x3FF));
            } else {
                put(c.cp);
            }
        }
        return out;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"UTF-8 after a byte order mark, CR LF", "\xEF\xBB\xBF" + joined("\r\n")},
        {"UTF-8 after a byte order mark, LF", "\xEF\xBB\xBF" + joined("\n")},
        {"UTF-8 after a byte order mark, CR", "\xEF\xBB\xBF" + joined("\r")},
        {"UTF-16 LE, CR LF", utf16(joined("\r\n"), true)},
        {"UTF-16 LE, CR", utf16(joined("\r"), true)},
        {"UTF-16 BE, LF", utf16(joined("\n"), false)},
        {"UTF-16 BE, CR", utf16(joined("\r"), false)},
    };
    for (const auto& [what, bytes] : cases) {
        for (const SceneryLibrary& library : {read(bytes), parse(bytes)}) {
            ASSERT_TRUE(library.ok) << what << ": " << library.error;
            EXPECT_EQ(library.files, names({two, one})) << what;
            EXPECT_EQ(noteLines(library),
                      std::vector<std::string>{"Area \"Off \xE2\x82\xAC \xF0\x9F\x98\x80\" (layer 3): not active"})
                << what;
        }
    }
    // Windows-1252 with CR alone: the name's byte is read in the code page.
    EXPECT_EQ(read("[Area.1]\rLocal=Zw\xF6lf\r").files, names({two}));
}

// Layer and Active as the simulator reads them: blanks, a leading '+' and a
// comment after the value. What cannot be read leaves the area out, named.
TEST_F(SceneryLibraryTest, LayerAndActiveValuesThatCannotBeReadAreNamed)
{
    const fs::path x = touch(sim / "X" / "scenery" / "x.bgl");
    struct Case {
        const char* section;
        const char* lines;
        const char* note; // empty: the area is listed
        int layer = 0;
    };
    const Case cases[] = {
        {"Area.1", "Layer=+3", "", 3},
        {"Area.1", "Layer=4 ; top", "", 4},
        {"Area.1", "Layer= 5 \t", "", 5},
        {"Area.1", "Layer=32767", "", 32767},
        {"Area.007", "", "", 7},
        {"Area.1", "Active=TRUE ; on\r\nLayer=2", "", 2},
        {"Area.1", "Active=true", "", 1},
        {"Area.1", "Active=1", "", 1},
        {"Area.1", "Layer=abc", "(layer ?): cannot read Layer=abc: not a number"},
        {"Area.1", "Layer=", "(layer ?): cannot read Layer=: not a number"},
        {"Area.1", "Layer=4abc", "(layer ?): cannot read Layer=4abc: not a number"},
        {"Area.1", "Layer=0", "(layer ?): cannot read Layer=0: not a layer from 1 to 32767"},
        {"Area.1", "Layer=-2", "(layer ?): cannot read Layer=-2: not a layer from 1 to 32767"},
        {"Area.1", "Layer=32768", "(layer ?): cannot read Layer=32768: not a layer from 1 to 32767"},
        {"Area.1", "Layer=99999999999999999999999",
         "(layer ?): cannot read Layer=99999999999999999999999: not a layer from 1 to 32767"},
        {"Area.x", "", "(layer ?): no Layer, and [Area.x] names no layer from 1 to 32767"},
        {"Area.0", "", "(layer ?): no Layer, and [Area.0] names no layer from 1 to 32767"},
        {"Area.1", "Active=garbage", "(layer 1): cannot read Active=garbage: neither TRUE nor FALSE"},
        {"Area.1", "Active=", "(layer 1): cannot read Active=: neither TRUE nor FALSE"},
        {"Area.1", "Active=\x1B[2J", "(layer 1): cannot read Active=\xE2\x90\x9B[2J: neither TRUE nor FALSE"},
        {"Area.1", "Active=FALSE ; off", "(layer 1): not active"},
        {"Area.1", "Active=0", "(layer 1): not active"},
        // Switched off, the area's layer does not matter.
        {"Area.1", "Active=FALSE\r\nLayer=abc", "(layer ?): not active"},
    };
    for (const Case& c : cases) {
        const std::string cfg = std::string("[") + c.section + "]\r\nTitle=T\r\nLocal=X\r\n" + c.lines + "\r\n";
        const SceneryLibrary library = parse(cfg);
        ASSERT_TRUE(library.ok) << cfg << library.error;
        if (*c.note == '\0') {
            EXPECT_EQ(library.files, names({x})) << cfg;
            EXPECT_TRUE(library.notes.empty()) << cfg;
            // The layer orders it: below an area one layer up, above one below.
            const fs::path up = touch(sim / "Up" / "scenery" / "u.bgl"),
                           down = touch(sim / "Down" / "scenery" / "d.bgl");
            const bool hasUpper = c.layer<kMaxSceneryLayer, hasLower = c.layer> 1;
            const std::string upper = "[Area.900]\r\nLocal=Up\r\nLayer=" + std::to_string(c.layer + 1) + "\r\n";
            const std::string lower = "[Area.901]\r\nLocal=Down\r\nLayer=" + std::to_string(c.layer - 1) + "\r\n";
            std::vector<fs::path> order;
            if (hasUpper)
                order.push_back(up);
            order.push_back(x);
            if (hasLower)
                order.push_back(down);
            EXPECT_EQ(parse((hasLower ? lower : "") + cfg + (hasUpper ? upper : "")).files, names(order)) << cfg;
        } else {
            EXPECT_TRUE(library.files.empty()) << cfg;
            EXPECT_EQ(noteLines(library), std::vector<std::string>{std::string("Area \"T\" ") + c.note}) << cfg;
        }
    }
}

TEST_F(SceneryLibraryTest, AFileWithoutAreasIsNoLibrary)
{
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"only other sections", "[General]\r\nTitle=FS2002\r\nLocal=Scenery\r\n"},
        {"a byte order mark alone", "\xFF\xFE"},
        {"UTF-16 without a byte order mark", std::string("[\0A\0r\0e\0a\0.\0\x31\0]\0", 16)},
        {"another kind of file", std::string("\x01\x02\0\0RIFF\xFF", 9)},
    };
    for (const auto& [what, bytes] : cases) {
        const SceneryLibrary library = read(bytes);
        EXPECT_FALSE(library.ok) << what;
        EXPECT_EQ(library.error, "it holds no [Area] sections; is it a scenery library?") << what;
    }
}

// A library cannot change what the terminal or the message shows: control
// characters show as symbols, bytes that are not text as U+FFFD, and long
// titles and paths are cut.
TEST_F(SceneryLibraryTest, NotesShowControlCharactersAsSymbols)
{
    const std::pair<SceneryNote, std::string> cases[] = {
        {{"\x1B]0;owned\x07", 2, "not active"}, "Area \"\xE2\x90\x9B]0;owned\xE2\x90\x87\" (layer 2): not active"},
        {{"a\x7F"
          "b\xC2\x9B"
          "c\xFF",
          1, "r\x1B[1A"},
         "Area \"a\xE2\x90\xA1"
         "b\xEF\xBF\xBD"
         "c\xEF\xBF\xBD\" (layer 1): r\xE2\x90\x9B[1A"},
        {{"t", 0, "why"}, "Area \"t\" (layer ?): why"},
    };
    for (const auto& [note, line] : cases)
        EXPECT_EQ(SceneryNoteLine(note), line);

    // From the file: a title with every C0 control but the line ends, DEL, a
    // C1 control (an undefined byte of the code page) and a huge length; a
    // folder whose own name holds a line feed and an escape.
    std::string title;
    for (char c = 1; c < 0x20; ++c)
        if (c != '\r' && c != '\n')
            title += c;
    title += "\x7F\x81" + std::string(20000, 'T') + "END";
#ifndef _WIN32
    sim = dir / "FS\n\x1B[31m";
#endif
    const SceneryLibrary library = parse("[Area.1]\r\nTitle=" + title + "\r\nLocal=Gone\r\nLayer=1\r\n");
    ASSERT_EQ(library.notes.size(), 1u);
    const std::string line = SceneryNoteLine(library.notes[0]);
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        << line;
    EXPECT_EQ(line.find('\x7F'), std::string::npos) << line;
    EXPECT_TRUE(line.starts_with("Area \"\xE2\x90\x81\xE2\x90\x82")) << line;
    EXPECT_NE(line.find("...TTT"), std::string::npos) << line;
    EXPECT_NE(line.find("END\" (layer 1): the folder Gone is missing (looked for "), std::string::npos) << line;
    EXPECT_LT(line.size(), 800u);
#ifndef _WIN32
    EXPECT_NE(line.find("FS\xE2\x90\x8A\xE2\x90\x9B[31m"), std::string::npos) << line;
#endif
    EXPECT_EQ(SceneryNotesText(library.notes), std::string(kSceneryNotesHeading) + "\n" + line);
}

// A Local of more folder names than any real path is left out at once,
// however many it has; up to the limit it is followed.
TEST_F(SceneryLibraryTest, ALocalDeeperThanTheLimitIsLeftOut)
{
    const fs::path base = touch(sim / "Base" / "scenery" / "b.bgl");
    std::string deepest;
    for (size_t i = 1; i < kMaxSceneryFolderDepth; ++i)
        deepest += ".\\";
    deepest += "Base";
    const std::string huge = [] {
        std::string s;
        for (int i = 0; i < 16000; ++i)
            s += "a\\";
        return s;
    }();
    const SceneryLibrary library = parse("[Area.1]\r\nTitle=Deepest\r\nLocal=" + deepest + "\r\nLayer=3\r\n" +
                                         "[Area.2]\r\nTitle=Deeper\r\nLocal=.\\" + deepest + "\r\nLayer=2\r\n" +
                                         "[Area.3]\r\nTitle=Huge\r\nLocal=" + huge + "\r\nLayer=1\r\n");
    ASSERT_TRUE(library.ok) << library.error;
    EXPECT_EQ(library.files, names({base}));
    ASSERT_EQ(library.notes.size(), 2u);
    for (const SceneryNote& note : library.notes) {
        EXPECT_TRUE(note.reason.starts_with("the folder .\\.\\") || note.reason.starts_with("the folder a\\a\\"))
            << note.reason;
        EXPECT_TRUE(note.reason.ends_with(" is more than 256 folders deep")) << note.reason;
        EXPECT_LT(note.reason.size(), 300u);
    }
}

// Many areas that name one crowded folder, in any spelling, cost one look
// at it: the resolver is asked once.
TEST_F(SceneryLibraryTest, ManyAreasNamingOneFolderResolveItOnce)
{
    const fs::path big = sim / "Scenery" / "Big";
    const std::vector<fs::path> bgl = {touch(big / "scenery" / "a.bgl"), touch(big / "scenery" / "b.bgl")};
    // A folder crowded with other files, as a texture folder is.
    for (int i = 0; i < 3000; ++i) {
        test::WriteBytes(big / "scenery" / test::Numbered("t", i, ".r8"), "");
        test::WriteBytes(big / test::Numbered("x", i, ".txt"), "");
    }
    const std::string spellings[] = {"Scenery\\Big", "SCENERY\\BIG\\", "scenery/big", ".\\Scenery\\..\\Scenery\\Big"};
    const int areas = 2000;
    std::string cfg;
    for (int i = 0; i < areas; ++i) {
        const bool drive = i % 5 == 4;
        cfg += "[Area." + std::to_string(i + 1) + "]\r\nLocal=" + (drive ? "D:\\Big" : spellings[i % 4]) + "\r\n";
    }
    int resolved = 0;
    const WindowsPathResolver resolve = [&](std::string_view) -> std::optional<fs::path> {
        ++resolved;
        return big;
    };
    const SceneryLibrary library = read(cfg, resolve);
    ASSERT_TRUE(library.ok) << library.error;
    EXPECT_EQ(resolved, 1);
    ASSERT_EQ(library.files.size(), 2u * areas);
    for (size_t i = 0; i < library.files.size(); ++i)
        ASSERT_EQ(library.files[i], at(bgl[i % 2])) << i;
}

// The list holds kMaxListEntries files: a library that names exactly that
// many is read; one more file stops the list there and says so.
TEST_F(SceneryLibraryTest, ALibraryPastTheListsLimitStopsThereAndSaysSo)
{
    // 32,767 = 217 areas of 151 files.
    static_assert(kMaxListEntries == 217 * 151);
    std::vector<fs::path> many;
    for (int i = 0; i < 151; ++i)
        many.push_back(touch(sim / "Many" / "scenery" / test::Numbered("f", 1000 + i, ".bgl")));
    const fs::path top = touch(sim / "Top" / "scenery" / "top.bgl");
    std::string full;
    for (int i = 0; i < 217; ++i)
        full += "[Area." + std::to_string(i + 1) + "]\r\nLocal=Many\r\nLayer=2\r\n";

    const SceneryLibrary exact = read(full + "[Area.999]\r\nLocal=Gone\r\nLayer=1\r\n");
    ASSERT_TRUE(exact.ok) << exact.error;
    EXPECT_FALSE(exact.full);
    EXPECT_EQ(exact.files.size(), kMaxListEntries);
    EXPECT_EQ(exact.notes.size(), 1u);

    const SceneryLibrary over = read(full + "[Area.999]\r\nTitle=Top\r\nLocal=Top\r\nLayer=3\r\n");
    EXPECT_FALSE(over.ok);
    EXPECT_TRUE(over.full);
    EXPECT_EQ(over.error, "the scenery library names more than 32,767 files, more than the list can hold");
    ASSERT_EQ(over.files.size(), kMaxListEntries) << "the first files, highest layer first";
    EXPECT_EQ(over.files[0], at(top));
    EXPECT_EQ(over.files[1], at(many[0]));
    EXPECT_EQ(over.files.back(), at(many[149]));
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
