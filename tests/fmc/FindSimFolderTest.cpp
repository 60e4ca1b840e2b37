// The Flight Simulator folder lookup in fake Wine prefixes.
#include "FakeWinePrefix.h"
#include "Find98.h"
#include "ScriptedConversation.h"
#include "TestSupport.h"
#include "WineRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32 // Wine prefixes hold drive links named "c:", which Windows cannot.

namespace pilvane {
namespace {

namespace fs = std::filesystem;
using test::ScriptedConversation;
using test::TempDir;

using test::kSimFolderKeyLine;
using test::kWineRegistryTop;
using test::WinePathLine;

// A Wine prefix in a temporary folder of its own.
class FakePrefix : private TempDir, public test::WinePrefix {
public:
    // The path is ready at this point because TempDir is listed before WinePrefix and bases are
    // built in that order.
    FakePrefix() : WinePrefix(TempDir::path()) {}
};

// Gives false when either path is missing, since the error code form does not throw. A check built
// on it therefore also proves that the file exists.
bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// The text must match letter for letter, while the two files are compared by identity. The names
// here are lower case, so on a case-sensitive disk a test with other spellings has to check the
// files itself.
void ExpectFound(const SimFolder& found, const ScriptedConversation& ui, const std::string& text, const fs::path& folder)
{
    EXPECT_EQ(found.text, text) << found.detail;
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_TRUE(SameFile(found.airdata, folder / "airdata.fmc")) << found.airdata;
    EXPECT_TRUE(SameFile(found.navdata, folder / "navdata.fmc")) << found.navdata;
}

// Wants exactly one message in the whole conversation, so a conversation that has already seen a
// failed lookup cannot be passed in again. The detail must give a reason, but its wording is left
// to the single tests.
void ExpectFailed(const SimFolder& found, const ScriptedConversation& ui)
{
    EXPECT_TRUE(found.empty()) << found.text;
    EXPECT_TRUE(found.airdata.empty() && found.navdata.empty());
    EXPECT_FALSE(found.detail.empty());
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kSimFolderMessage});
}

TEST(FindSimFolderTest, FolderHoldingBothFilesIsKeptExactlyAsStored)
{
    FakePrefix prefix;
    const fs::path folder = prefix.folder("Program Files/Microsoft Games/FS2000");
    const std::string value = "C:\\Program Files\\Microsoft Games\\FS2000";
    // The Path under the Wine key comes first in the file and must be passed over, as must the
    // InstallLanguage line inside the right key. A reader that took the first Path it met would
    // return C:\elsewhere.
    prefix.registry("[Software\\\\Wine] 1700000000\n\"Path\"=\"C:\\\\elsewhere\"\n\n" + kSimFolderKeyLine +
                    "\"InstallLanguage\"=dword:00000409\n" + WinePathLine(value) + "\n[Software\\\\Other] 1\n");
    ScriptedConversation ui;
    ExpectFound(FindSimFolderInWinePrefix(ui, prefix.root()), ui, value, folder);
}

TEST(FindSimFolderTest, FailedLookupsShowTheMessageAndLeaveNoFolder)
{
    // What lies in drive_c/FS. Both is used where the registry text is at fault, so that the files
    // cannot be the reason for the failure.
    enum Files { Both, AirdataOnly, NavdataOnly, NavdataIsAFolder };
    struct Case {
        const char* what;
        std::optional<std::string> registry; // lines after the top; nothing: no system.reg
        Files files;
    };
    const std::string key = kSimFolderKeyLine;
    // Most cases spoil one thing and leave the rest usable. The damaged key line lacks its closing
    // bracket, so the Path after it has no key to belong to. In the NUL case the file holds \0x,
    // an octal escape for NUL followed by the letter x. The last case shows that the Wow6432Node
    // key is asked first and that a Path of the wrong kind there ends the search, although the
    // second key holds a usable one.
    const Case cases[] = {
        {"no system.reg", std::nullopt, Both},
        {"key missing", "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\7.0] 1\n" + WinePathLine("C:\\FS"), Both},
        {"value missing", key + "\"Version\"=\"6.1\"\n", Both},
        {"empty value", key + "\"Path\"=\"\"\n", Both},
        {"only airdata.fmc", key + WinePathLine("C:\\FS"), AirdataOnly},
        {"only navdata.fmc", key + WinePathLine("C:\\FS"), NavdataOnly},
        {"navdata.fmc is a folder", key + WinePathLine("C:\\FS"), NavdataIsAFolder},
        {"drive without a link", key + WinePathLine("D:\\FS"), Both},
        {"no drive letter", key + WinePathLine("FS"), Both},
        {"network path", key + WinePathLine("\\\\server\\FS"), Both},
        {"wildcard in the folder", key + WinePathLine("C:\\F*"), Both},
        {"a number, not a text", key + "\"Path\"=dword:00000001\n", Both},
        {"unterminated text", key + "\"Path\"=\"C:\\\\FS\n", Both},
        {"unknown value form", key + "\"Path\"=str(9):\"C:\\\\FS\"\n", Both},
        {"damaged key line", "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\6.1\n" + WinePathLine("C:\\FS"),
         Both},
        {"value before any key", WinePathLine("C:\\FS") + key, Both},
        {"NUL inside the value", key + "\"Path\"=\"C:\\\\FS\\0x\"\n", Both},
        {"a number under the first key hides the text under the second",
         "[Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\6.1] 1\n"
         "\"Path\"=dword:00000001\n" +
             key + WinePathLine("C:\\FS"),
         Both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new prefix for each case, so no files or registry of an earlier one can make a later
        // lookup succeed.
        FakePrefix prefix;
        switch (c.files) {
        case Both:
            prefix.folder("FS");
            break;
        case AirdataOnly:
            prefix.folder("FS", {"airdata.fmc"});
            break;
        case NavdataOnly:
            prefix.folder("FS", {"navdata.fmc"});
            break;
        // Makes a directory with the name of the data file. A mere test for existence would accept
        // it, so the lookup must ask for a file.
        case NavdataIsAFolder:
            prefix.folder("FS", {"airdata.fmc"});
            prefix.folder("FS/navdata.fmc", {});
            break;
        }
        if (c.registry)
            prefix.registry(*c.registry);
        ScriptedConversation ui;
        ExpectFailed(FindSimFolderInWinePrefix(ui, prefix.root()), ui);
    }
}

TEST(FindSimFolderTest, ValueOf249CharactersFitsAnd250DoNot)
{
    // The length is spread over four nested folders because a single file name is commonly limited
    // to 255 bytes, and so that each part stays well below that.
    FakePrefix prefix;
    // "C:\" + 60 + "\" + 60 + "\" + 60 + "\" + 63 = 249 characters.
    const std::string a(60, 'a'), b(60, 'b'), c(60, 'c'), d(63, 'd');
    const fs::path folder = prefix.folder(a + "/" + b + "/" + c + "/" + d);
    const std::string value = "C:\\" + a + "\\" + b + "\\" + c + "\\" + d;
    // Guards the arithmetic: 3 + 60 + 1 + 60 + 1 + 60 + 1 + 63. If a part is changed, the test
    // stops here instead of checking the wrong limit.
    ASSERT_EQ(value.size(), 249u);

    prefix.registry(kSimFolderKeyLine + WinePathLine(value));
    ScriptedConversation ui;
    ExpectFound(FindSimFolderInWinePrefix(ui, prefix.root()), ui, value, folder);

    // One more character, a separator that leads to the same folder.
    prefix.registry(kSimFolderKeyLine + WinePathLine(value + "\\"));
    ScriptedConversation second;
    // The folder and its files are still there, and a closing backslash is accepted in a shorter
    // value, so the length is the one thing left to refuse.
    const SimFolder tooLong = FindSimFolderInWinePrefix(second, prefix.root());
    ExpectFailed(tooLong, second);
    // The reason must name the length that was met, 250.
    EXPECT_NE(tooLong.detail.find("250"), std::string::npos) << tooLong.detail;
}

TEST(FindSimFolderTest, ValueEndingInABackslashKeepsItAndFindsTheFiles)
{
    FakePrefix prefix;
    const fs::path folder = prefix.folder("FS2000");
    // The stored text comes back with its backslash, so the file names have to be joined to a
    // folder that already ends in a separator.
    prefix.registry(kSimFolderKeyLine + WinePathLine("C:\\FS2000\\"));
    ScriptedConversation ui;
    ExpectFound(FindSimFolderInWinePrefix(ui, prefix.root()), ui, "C:\\FS2000\\", folder);
}

TEST(FindSimFolderTest, LetterCaseIsIgnoredInKeysValuesAndFileNames)
{
    FakePrefix prefix;
    const fs::path folder = prefix.folder("Program Files/FS2000", {"AIRDATA.FMC", "NavData.Fmc"});
    prefix.registry("[SOFTWARE\\\\microsoft\\\\MICROSOFT GAMES\\\\flight simulator\\\\6.1] 1\n" +
                    std::string("\"PATH\"=\"c:\\\\program files\\\\fs2000\"\n"));
    ScriptedConversation ui;
    // ExpectFound is not used here, because it looks for the two files under lower-case names.
    const SimFolder found = FindSimFolderInWinePrefix(ui, prefix.root());
    // The text keeps the spelling of the registry, while the paths checked below carry the
    // spelling found on disk. Neither is changed to match the other.
    EXPECT_EQ(found.text, "c:\\program files\\fs2000") << found.detail;
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(found.airdata.filename(), "AIRDATA.FMC");
    EXPECT_EQ(found.navdata.filename(), "NavData.Fmc");
    EXPECT_TRUE(SameFile(found.airdata, folder / "AIRDATA.FMC"));
}

TEST(FindSimFolderTest, WineEscapesAndValueFormsAreUndone)
{
    struct Case {
        const char* what;
        std::string line;
    };
    // All forms stand for the same letter: hex e9 is 233, octal 351 is 3*64 + 5*8 + 1 = 233, and
    // the bytes C3 A9 are its UTF-8 form. The blank after the escape matters, since the F of FS is
    // itself a hex digit and could otherwise be read as part of the number. In the value name,
    // \x61 is the letter a.
    const Case cases[] = {
        {"hex escape", "\"Path\"=\"C:\\\\Caf\\xe9 FS\"\n"},
        {"four-digit hex escape", "\"Path\"=\"C:\\\\Caf\\x00e9 FS\"\n"},
        {"octal escape", "\"Path\"=\"C:\\\\Caf\\351 FS\"\n"},
        {"UTF-8 in the file", "\"Path\"=\"C:\\\\Caf\xC3\xA9 FS\"\n"},
        {"escaped value name", "\"P\\x61th\"=\"C:\\\\Caf\\xe9 FS\"\n"},
        {"expandable text", "\"Path\"=str(2):\"C:\\\\Caf\\xe9 FS\"\n"},
        {"blanks around the equals sign", "\"Path\" =  \"C:\\\\Caf\\xe9 FS\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePrefix prefix;
        const fs::path folder = prefix.folder("Caf\xC3\xA9 FS");
        prefix.registry(kSimFolderKeyLine + c.line);
        ScriptedConversation ui;
        // The result is UTF-8 whichever way the registry spelled the letter.
        ExpectFound(FindSimFolderInWinePrefix(ui, prefix.root()), ui, "C:\\Caf\xC3\xA9 FS", folder);
    }
}

TEST(FindSimFolderTest, SixtyFourBitPrefixKeepsTheKeyUnderWow6432Node)
{
    FakePrefix prefix;
    const fs::path folder = prefix.folder("FS32");
    prefix.folder("FS64");
    // The whole file is written here, header included, because the arch line has to stand above
    // the keys. The plain key comes first and its folder is complete, so finding FS32 shows that
    // the Wow6432Node key wins by rank and not by its place in the file.
    prefix.registryBytes("WINE REGISTRY Version 2\n#arch=win64\n\n"
                         "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\6.1] 1\n" +
                         WinePathLine("C:\\FS64") +
                         "[Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\6.1] 1\n" +
                         WinePathLine("C:\\FS32"));
    ScriptedConversation ui;
    ExpectFound(FindSimFolderInWinePrefix(ui, prefix.root()), ui, "C:\\FS32", folder);
}

TEST(FindSimFolderTest, EveryLookupStartsAfresh)
{
    FakePrefix prefix;
    const fs::path folder = prefix.folder("FS");
    prefix.registry(kSimFolderKeyLine + WinePathLine("C:\\FS"));
    ScriptedConversation ui;
    ExpectFound(FindSimFolderInWinePrefix(ui, prefix.root()), ui, "C:\\FS", folder);

    // Replaces the registry with one that lacks the key. A result kept from the first lookup would
    // still name C:\FS. The same conversation can serve again because the first lookup left no
    // message in it.
    prefix.registry("[Software\\\\Wine] 1\n");
    ExpectFailed(FindSimFolderInWinePrefix(ui, prefix.root()), ui);
}

TEST(FindSimFolderTest, DamagedOrHugeRegistryFilesFailWithoutACrash)
{
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::string noise(200000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string valid = kSimFolderKeyLine + WinePathLine("C:\\FS");

    struct Case {
        const char* what;
        std::string bytes;
        // Whether the lookup must still succeed: damage elsewhere in the file may not hide a key
        // that is whole.
        bool found;
    };
    // The newline after the noise lets the key start a line of its own. The value of two megabytes
    // is well formed but far too long. The cut-off hex data ends in a backslash that promises a
    // further line, and none follows. The NUL case passes its length, 6, because a string built
    // from the bare literal would end at the first NUL.
    const std::vector<Case> cases = {
        {"no header", valid, false},
        {"header only", "WINE REGISTRY Version 2\n", false},
        {"empty file", "", false},
        {"noise after the header", kWineRegistryTop + noise, false},
        {"noise, then the key", kWineRegistryTop + noise + "\n" + valid, true},
        {"the key, then noise that names no key", kWineRegistryTop + valid + noise.substr(0, 100), true},
        {"a value line of two megabytes", kWineRegistryTop + kSimFolderKeyLine + "\"Path\"=\"C:\\\\FS" + std::string(2 << 20, 'x') +
                                              "\"\n",
         false},
        {"hex data cut off at the end", kWineRegistryTop + kSimFolderKeyLine + "\"Path\"=hex(1):43,00,\\", false},
        {"bad hex byte", kWineRegistryTop + kSimFolderKeyLine + "\"Path\"=hex(1):43,100\n", false},
        {"bad hex type", kWineRegistryTop + kSimFolderKeyLine + "\"Path\"=hex(zz):43\n", false},
        {"NUL bytes in the lines", kWineRegistryTop + std::string("\0\0[\0]\n", 6) + valid, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePrefix prefix;
        const fs::path folder = prefix.folder("FS");
        // Written without an added header, since the header is part of what the cases vary.
        prefix.registryBytes(c.bytes);
        ScriptedConversation ui;
        const SimFolder found = FindSimFolderInWinePrefix(ui, prefix.root());
        if (c.found)
            ExpectFound(found, ui, "C:\\FS", folder);
        else
            ExpectFailed(found, ui);
    }

    // Too large to be a registry file (sparse: costs no disk), a folder in
    // its place, and a device that never ends.
    {
        FakePrefix prefix;
        prefix.folder("FS");
        prefix.registry(valid);
        // The file starts out valid and is then grown to one byte over the limit, so its size is
        // the one reason to refuse it.
        fs::resize_file(prefix.root() / "system.reg", kMaxRegistryFileBytes + 1);
        ScriptedConversation ui;
        ExpectFailed(FindSimFolderInWinePrefix(ui, prefix.root()), ui);
    }
    {
        FakePrefix prefix;
        prefix.folder("FS");
        // The name exists but cannot be read as a file, which must end in the usual message and
        // not in an exception.
        fs::create_directory(prefix.root() / "system.reg");
        ScriptedConversation ui;
        ExpectFailed(FindSimFolderInWinePrefix(ui, prefix.root()), ui);
    }
    // Skipped where the device does not exist. Reading it to its end would hang, so the lookup has
    // to refuse it by its kind or stop at a limit.
    if (fs::exists("/dev/zero")) {
        FakePrefix prefix;
        prefix.folder("FS");
        fs::create_symlink("/dev/zero", prefix.root() / "system.reg");
        ScriptedConversation ui;
        ExpectFailed(FindSimFolderInWinePrefix(ui, prefix.root()), ui);
    }
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // An empty optional removes the variable for the scope, which differs from setting it to an
    // empty text.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid after the environment changes.
        if (const char* old = std::getenv(name))
            saved_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Puts back the old value, or removes the variable if there was none before. Without this,
    // later tests in the same process would look in a prefix that is already gone.
    ~ScopedEnv()
    {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Just the pointer is kept, so the name must outlive the object. The callers pass literals.
    const char* name_;
    // Empty when the variable was not set at the start, as distinct from set to an empty text.
    std::optional<std::string> saved_;
};

TEST(FindSimFolderTest, PrefixIsWineprefixElseDotWineInHome)
{
    FakePrefix prefix;
    const fs::path folder = prefix.folder("FS");
    prefix.registry(kSimFolderKeyLine + WinePathLine("C:\\FS"));
    {
        ScopedEnv wine("WINEPREFIX", prefix.root().string());
        ScriptedConversation ui;
        ExpectFound(FindSimFolder(ui), ui, "C:\\FS", folder);
    }
    TempDir home;
    // The link makes .wine in this home lead to the same prefix, so both ways of finding it must
    // give the same folder.
    fs::create_directory_symlink(prefix.root(), home / ".wine");
    {
        // WINEPREFIX has to be gone for HOME to count. Both variables return to their old values
        // at the end of the block, in reverse order.
        ScopedEnv wine("WINEPREFIX", std::nullopt);
        ScopedEnv homeVar("HOME", home.path().string());
        ScriptedConversation ui;
        ExpectFound(FindSimFolder(ui), ui, "C:\\FS", folder);
    }
    {
        // A WINEPREFIX that is set but names nothing on disk must fail, with the usual message.
        ScopedEnv wine("WINEPREFIX", (home / "nowhere").string());
        ScriptedConversation ui;
        ExpectFailed(FindSimFolder(ui), ui);
    }
}

TEST(WinePathTest, WindowsPathsAreFollowedAsWindowsWould)
{
    FakePrefix prefix;
    const fs::path folder = prefix.folder("Games/FS2000");
    const fs::path airdata = folder / "airdata.fmc";
    struct Case {
        const char* path;
        bool found;
    };
    // There is no folder Other, so the ".." after it has to be worked out on the text and not on
    // the disk. A ".." above the root stays at the root, and the dot and blank at the end of a
    // folder name are dropped. "C:Games" without a separator counts from a current folder, which a
    // prefix does not have, so it is refused, as are wildcards, a drive without a link and a digit
    // for a drive.
    const Case cases[] = {
        {"C:\\Games\\FS2000\\airdata.fmc", true},
        {"c:\\GAMES\\fs2000\\AirData.FMC", true},
        {"C:/Games/FS2000/airdata.fmc", true},
        {"C:\\\\Games\\\\FS2000\\\\airdata.fmc", true},
        {"C:\\Games\\.\\Other\\..\\FS2000\\airdata.fmc", true},
        {"C:\\Games\\FS2000. \\airdata.fmc", true},
        {"C:\\..\\Games\\FS2000\\airdata.fmc", true},
        {"C:\\Games\\FS2000\\missing.fmc", false},
        {"C:\\Games\\FS?000\\airdata.fmc", false},
        {"C:Games\\FS2000\\airdata.fmc", false},
        {"E:\\Games\\FS2000\\airdata.fmc", false},
        {"1:\\Games", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<fs::path> got = ResolveWinePath(prefix.root(), c.path);
        EXPECT_EQ(got.has_value(), c.found);
        // Compares the file just when one was both expected and found. A mismatch between the two
        // has been reported by the line above.
        if (got && c.found) {
            EXPECT_TRUE(SameFile(*got, airdata)) << *got;
        }
    }
}

} // namespace
} // namespace pilvane

#endif
