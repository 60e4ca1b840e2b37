// The browser's folder list: which rows it shows for a folder, on Windows
// paths and on POSIX paths.
#include "FolderChain.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pilvane::forms {

// Checks the path arithmetic behind the folder list on plain strings: the paths need not exist,
// and the path style is passed in, so both styles are tested on any system. RootOf gives a path's
// own root, IsBelow decides whether a path lies under a given root, and ChainOfFolders turns path,
// root and subfolder names into rows and the index of the open folder. The printer stands outside
// the unnamed namespace so that GoogleTest can find it by argument-dependent lookup when a
// comparison of rows fails.
void PrintTo(const FolderRow& row, std::ostream* out)
{
    *out << "{" << row.depth << ", \"" << row.name << "\", \"" << row.path << "\", " << (row.open ? "open" : "closed")
         << "}";
}

namespace {

struct BelowCase {
    const char* path;
    const char* root;
    PathStyle style;
    bool below;
};

TEST(FolderChain, IsBelowComparesWholeNamesInTheSystemsLetterCase)
{
    // A path counts as below itself. A match has to end at a separator, which is why
    // C:\Gamesfolder is not below C:\Games although the letters agree. A root that already ends in
    // a separator, such as /media/usb/, takes in /media/usb/x but not /media/usb itself.
    const BelowCase cases[] = {
        {"C:\\", "C:\\", kWindowsPaths, true},
        {"C:\\Games\\FS98", "C:\\", kWindowsPaths, true},
        {"c:\\games\\fs98", "C:\\GAMES", kWindowsPaths, true},
        {"C:\\Games", "C:\\Games", kWindowsPaths, true},
        {"C:\\Gamesfolder", "C:\\Games", kWindowsPaths, false},
        {"D:\\Games", "C:\\", kWindowsPaths, false},
        {"\\\\server\\share", "\\", kWindowsPaths, true},
        {"/home/pilot", "/", kPosixPaths, true},
        {"/home/pilot", "/home", kPosixPaths, true},
        {"/Home/pilot", "/home", kPosixPaths, false},
        {"/homework", "/home", kPosixPaths, false},
        {"/media/usb", "/media/usb/", kPosixPaths, false},
        {"/media/usb/x", "/media/usb/", kPosixPaths, true},
        {"/x", "", kPosixPaths, true},
    };
    for (const BelowCase& c : cases)
        EXPECT_EQ(IsBelow(c.path, c.root, c.style), c.below) << c.path << " below " << c.root;
}

TEST(FolderChain, RootOfIsTheDriveOrTheSeparator)
{
    EXPECT_EQ(RootOf("C:\\Games", kWindowsPaths), "C:\\");
    // The bare drive gains its separator and keeps its lower-case letter.
    EXPECT_EQ(RootOf("d:", kWindowsPaths), "d:\\");
    EXPECT_EQ(RootOf("\\\\server\\share", kWindowsPaths), "\\");
    EXPECT_EQ(RootOf("/home/pilot", kPosixPaths), "/");
    // A drive letter means nothing in a POSIX path, so the root is / even though the path does not
    // start with it.
    EXPECT_EQ(RootOf("C:/odd", kPosixPaths), "/");
}

// root is what the caller asks for, shownRoot what the chain uses: they differ when root is empty
// or the path is not below it. current is an index into rows, counted from 0.
struct ChainCase {
    const char* what;
    std::string path, root;
    std::vector<std::string> subFolders;
    PathStyle style;
    std::string shownRoot;
    std::vector<FolderRow> rows;
    size_t current;
};

TEST(FolderChain, RowsRunFromTheRootDownToTheOpenFolderThenItsSubfolders)
{
    const ChainCase cases[] = {
        {"a folder on a drive",
         "C:\\Games\\FS98",
         "C:\\",
         {"Scenery", "Texture"},
         kWindowsPaths,
         "C:\\",
         {{0, "C:\\", "C:\\", true},
          {1, "Games", "C:\\Games", true},
          {2, "FS98", "C:\\Games\\FS98", true},
          {3, "Scenery", "C:\\Games\\FS98\\Scenery", false},
          {3, "Texture", "C:\\Games\\FS98\\Texture", false}},
         2},
        {"the root itself",
         "C:\\",
         "C:\\",
         {"Games"},
         kWindowsPaths,
         "C:\\",
         {{0, "C:\\", "C:\\", true}, {1, "Games", "C:\\Games", false}},
         0},
        {"no root given: the path's drive",
         "D:\\Data",
         "",
         {},
         kWindowsPaths,
         "D:\\",
         {{0, "D:\\", "D:\\", true}, {1, "Data", "D:\\Data", true}},
         1},
        {"a root the path is not below: the path's drive",
         "D:\\Data",
         "C:\\",
         {},
         kWindowsPaths,
         "D:\\",
         {{0, "D:\\", "D:\\", true}, {1, "Data", "D:\\Data", true}},
         1},
        {"a root in other letters: kept as shown, the names as the path has them",
         "c:\\games",
         "C:\\",
         {},
         kWindowsPaths,
         "C:\\",
         {{0, "C:\\", "C:\\", true}, {1, "games", "C:\\games", true}},
         1},
        {"a mounted volume below the system's root",
         "/media/usb/maps/north",
         "/media/usb",
         {"lakes"},
         kPosixPaths,
         "/media/usb",
         {{0, "/media/usb", "/media/usb", true},
          {1, "maps", "/media/usb/maps", true},
          {2, "north", "/media/usb/maps/north", true},
          {3, "lakes", "/media/usb/maps/north/lakes", false}},
         2},
        {"a POSIX path in another letter case is not below",
         "/Media/usb",
         "/media/usb",
         {},
         kPosixPaths,
         "/",
         {{0, "/", "/", true}, {1, "Media", "/Media", true}, {2, "usb", "/Media/usb", true}},
         2},
        {"names with blanks and dots are names",
         "/srv/a b/c.d",
         "/",
         {".hidden"},
         kPosixPaths,
         "/",
         {{0, "/", "/", true},
          {1, "srv", "/srv", true},
          {2, "a b", "/srv/a b", true},
          {3, "c.d", "/srv/a b/c.d", true},
          {4, ".hidden", "/srv/a b/c.d/.hidden", false}},
         3},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.what);
        const FolderChain chain = ChainOfFolders(c.path, c.root, c.subFolders, c.style);
        EXPECT_EQ(chain.root, c.shownRoot);
        EXPECT_EQ(chain.rows, c.rows);
        EXPECT_EQ(chain.current, c.current);
    }
}

} // namespace
} // namespace pilvane::forms
