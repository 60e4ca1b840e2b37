// Add Dir and its folder search on temporary trees: order, what is left
// out, failures, Cancel, ending the program mid-search, and how often the
// entries found reach the window.
#include "FakeClock.h"
#include "FormTest.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace pilvane::forms::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder's path as the search shows it in the status line.
std::string Shown(const fs::path& folder)
{
    // The separator at the end lets the tests append a file name directly to get the entry as the
    // list holds it.
    return U(folder) + kPathSeparator;
}

// Tests of the folder search build a small tree, open its top folder and click Add Dir through
// Command7_Click, which returns when the search is over. While it runs, the search gives the
// window turns, and ui.onYield is called in each of them. That hook is where a test looks at the
// status and rows, removes folders, moves a fake clock or clicks Cancel and Exit. Afterwards the
// test compares the list, the messages and the enabled buttons. The last tests check which mount
// points the search counts as system folders.
class AddDir : public FormTest {
protected:
    // Made hidden as the platform counts it: by its dot name, or its attribute.
    void Hide(const fs::path& path) { pilvane::test::MakeHidden(path); }
};

TEST_F(AddDir, SearchesTheTreeInPreOrderAndReportsAVanishedFolderOnce)
{
    const fs::path a = data / "A";
    for (const char* f : {"a1.bgl", "A2.BGL", "notes.txt", ".hidden.bgl", "B/b1.bgl", "B/D/d1.bgl", "C/c1.bgl",
                          ".H/h1.bgl", "X.bgl/x1.bgl", "U/u1.bgl"})
        Touch(a / f);
    Hide(a / ".hidden.bgl");
    Hide(a / ".H");
    std::error_code linkError;
    // Creating a link can fail, for example for lack of rights on Windows. The error code form
    // reports that instead of throwing, and the test goes on without the link.
    fs::create_directory_symlink(a / "B", a / "L", linkError); // a link back into the tree
    // The link is an entry of A's listing even though it is not entered, so the count of turns
    // depends on it. A returns a1.bgl, A2.BGL, notes.txt, B, C, X.bgl, U and L, which is 8, or 7
    // without L. The two hidden entries take no turn.
    const bool haveLink = !linkError;
    SetList({"pre.bgl"});
    OpenFolder(a);

    std::vector<std::string> folderStatuses;
    bool searchingState = true;
    // The status changes only when the search moves to another folder, so repeated turns within
    // one folder are recorded once.
    ui.onYield = [&] {
        if (folderStatuses.empty() || folderStatuses.back() != view.status)
            folderStatuses.push_back(view.status);
        // Once false this stays false, so a single turn with the wrong buttons enabled fails the
        // test.
        searchingState = searchingState && !view.enabled[Control::AddDir] && view.enabled[Control::Cancel];
        // A folder that disappears after it was found cannot be listed.
        if (view.status != Shown(a))
            fs::remove_all(a / "U");
    };

    form.Command7_Click();

    std::vector<std::string> expected = {"pre.bgl"};
    // The reference walk has to run after the search, when U is gone, so that u1.bgl is in neither
    // list. It appends to the entry that was there before.
    pilvane::test::WalkBglFiles(a, expected);
    EXPECT_EQ(form.listEntries(), expected);
    ExpectShown();
    // What the rules leave out and keep, whatever the listing order.
    const std::string top = Shown(a);
    const std::string sep(1, kPathSeparator);
    // Skips pre.bgl, which was in the list before the search. The sort compares character codes,
    // so capitals come before small letters: B/D before B/b1.bgl, and a1.bgl last.
    std::vector<std::string> sorted(expected.begin() + 1, expected.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{top + "A2.BGL", top + "B" + sep + "D" + sep + "d1.bgl",
                                                top + "B" + sep + "b1.bgl", top + "C" + sep + "c1.bgl",
                                                top + "X.bgl" + sep + "x1.bgl", top + "a1.bgl"}));
    // A folder's own files come first.
    EXPECT_EQ(std::set<std::string>(expected.begin() + 1, expected.begin() + 3),
              (std::set<std::string>{top + "a1.bgl", top + "A2.BGL"}));

    // One message for U, and the search went on to the other folders after it.
    EXPECT_EQ(ui.log, std::vector<std::string>{std::string("message:") + kAddFileError});
    // The count is that of the whole list: pre.bgl and the 6 files found.
    EXPECT_EQ(view.status, "7 file(s) added to list.");
    ASSERT_FALSE(folderStatuses.empty());
    EXPECT_EQ(folderStatuses.front(), top);
    EXPECT_EQ(folderStatuses.size(), 6u); // A, B, D, C, X.bgl, U in some order; never .H nor the link
    // One turn per folder and one per entry that the listing returns.
    EXPECT_EQ(ui.yields, 6 + (haveLink ? 8 : 7) + 2 + 1 + 1 + 1);
    EXPECT_TRUE(searchingState);
    EXPECT_TRUE(view.enabled[Control::AddDir]);
    EXPECT_FALSE(view.enabled[Control::Cancel]);
}

// Each folder's files and subfolders in the order Windows lists them, on
// every platform and whatever order the file system keeps them in: the copy
// of a navaid the table keeps must not hang on it.
TEST_F(AddDir, ListsEachFolderInTheOrderWindowsDoes)
{
    const fs::path a = data / "A";
    // Made in an order that neither name order gives.
    for (const char* f : {"b.bgl", "A_.bgl", "AB.bgl", "a.bgl", "9.bgl", "10.bgl", "z_/1.bgl", "Z/1.bgl", "ZA/1.bgl"})
        Touch(a / f);
    SetList({});
    OpenFolder(a);

    form.Command7_Click();

    std::vector<std::string> expected;
    // Names compare character by character as if in capitals. 10 comes before 9 because 1 is less
    // than 9, and AB before A_ because B is less than the underscore. Compared in small letters,
    // the underscore would come before b and A_ would be first.
    for (const char* f : {"10.bgl", "9.bgl", "a.bgl", "AB.bgl", "A_.bgl", "b.bgl"})
        expected.push_back(Shown(a) + f);
    // The same rule orders the subfolders, and all of them come after the folder's own files.
    for (const char* sub : {"Z", "ZA", "z_"})
        expected.push_back(Shown(a) + sub + std::string(1, kPathSeparator) + "1.bgl");
    EXPECT_EQ(form.listEntries(), expected);
}

TEST_F(AddDir, DoesNotEnterSystemMounts)
{
    const fs::path a = data / "A";
    for (const char* f : {"a.bgl", "P/p.bgl", "S dir/s.bgl", "T/t.bgl", "O/o.bgl"})
        Touch(a / f);
    const std::string top = Shown(a);
    // Mount points as the table writes them: blanks and backslashes in octal.
    auto point = [&](const std::string& name) {
        std::string out;
        for (char c : top + name)
            out += c == ' ' ? "\\040" : c == '\\' ? "\\134" : std::string(1, c);
        return out;
    };
    // Of the four mounts, only the proc and sysfs ones are to be left out. The tmpfs and overlay
    // ones can hold a user's files and are searched.
    pilvane::test::WriteBytes(data / "mountinfo", "1 0 0:1 / " + point("P") + " rw - proc proc rw\n" +
                                                      "2 0 0:2 / " + point("S dir") + " rw - sysfs sysfs rw\n" +
                                                      "3 0 0:3 / " + point("T") + " rw - tmpfs tmpfs rw\n" +
                                                      "4 0 0:4 / " + point("O") + " rw - overlay overlay rw\n");
    form.setMountTable(U(data / "mountinfo"));
    OpenFolder(a);
    // The status names each folder entered, so a system mount missing from this set was not even
    // begun.
    std::set<std::string> folders;
    ui.onYield = [&] { folders.insert(view.status); };

    form.Command7_Click();

    std::vector<std::string> got = form.listEntries();
    std::sort(got.begin(), got.end());
    const std::string sep(1, kPathSeparator);
    EXPECT_EQ(got, (std::vector<std::string>{top + "O" + sep + "o.bgl", top + "T" + sep + "t.bgl", top + "a.bgl"}));
    EXPECT_EQ(folders, (std::set<std::string>{top, top + "O" + sep, top + "T" + sep}));
    // A system mount is passed over without a message, unlike a folder that cannot be listed.
    EXPECT_TRUE(ui.log.empty());
}

// The sizes in shown are taken at the first turn in a folder, before any of its own files are
// found, so each one tells what the folders before it have brought to the window.
struct BatchCase {
    const char* name;
    std::chrono::milliseconds step; // the time spent before each folder's listing
    std::vector<size_t> shown;      // rows in List1 while A, B and C are listed
};

// GoogleTest finds this overload through the namespace of its argument and prints the case by its
// name. Without it, a failure would show the bytes of the struct.
void PrintTo(const BatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddDirBatches : public AddDir, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(AddDirBatches, ReachTheWindowOnceATenthOfASecondHasPassedOrAtTheEnd)
{
    pilvane::test::FakeClock clock;
    // One subfolder in each, so the order is known.
    for (const char* f : {"first.bgl", "A/a.bgl", "A/B/b.bgl", "A/B/C/c.bgl"})
        Touch(data / f);
    OpenFolder(data.path());
    view.currentFileRow = 0;
    // Puts first.bgl in the list, which accounts for the 1 row that every case starts with.
    form.File1_DblClick(); // shows the list, at the clock's start
    OpenFolder(data / "A");
    std::vector<size_t> shown;
    std::string folder;
    // A folder gets several turns, but the clock may move only in its first, so that each folder
    // costs exactly one step.
    ui.onYield = [&] {
        if (view.status == folder)
            return;
        folder = view.status;
        clock.advance(GetParam().step);
        shown.push_back(view.rows.size());
    };

    form.Command7_Click();

    EXPECT_EQ(shown, GetParam().shown);
    // All 4 entries are in the list whatever the clock did: what had not reached the window during
    // the search does so at its end.
    EXPECT_EQ(form.listEntries().size(), 4u);
    ExpectShown();
    EXPECT_EQ(view.status, "4 file(s) added to list.");
}

// With steps of 99 ms, a.bgl is found at 99 ms and held back, then b.bgl at 198 ms brings both, so
// C sees 3 rows. With steps of 100 ms, a.bgl is shown at once and B already sees 2. With the clock
// still, the window keeps its 1 row until the end.
INSTANTIATE_TEST_SUITE_P(Cases, AddDirBatches,
                         ::testing::Values(BatchCase{"clockStill", 0ms, {1, 1, 1}},
                                           BatchCase{"justShort", 99ms, {1, 1, 3}},
                                           BatchCase{"tenthOfASecond", 100ms, {1, 2, 3}}),
                         [](const auto& p) { return std::string(p.param.name); });

struct CancelCase {
    const char* name;
    bool newAddDirWhileUnwinding;
    std::vector<std::string> expected; // relative to the data folder
};

void PrintTo(const CancelCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddDirCancel : public AddDir, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(AddDirCancel, KeepsOnlyTheFolderBeingListedAndEntersNoOtherFolder)
{
    const CancelCase& c = GetParam();
    const fs::path a = data / "A";
    for (const char* f : {"a1.bgl", "B/b1.bgl", "B/b2.bgl", "B/D/d1.bgl"})
        Touch(a / f);
    Touch(data / "Z" / "z1.bgl");
    SetList({"before.bgl"});
    OpenFolder(a);

    const std::string inB = Shown(a / "B");
    // The first turn in B is the folder's own and the second belongs to an entry of its listing,
    // so the click on the second comes when B's listing has begun but is not finished.
    int turnsInB = 0;
    bool fired = false;
    ui.onYield = [&] {
        if (fired || view.status != inB || ++turnsInB < 2)
            return;
        // Set before the clicks because a new search calls this same handler again from inside it.
        fired = true;
        form.Command8_Click(); // inside B's listing
        // Cancel takes effect at once: before.bgl and a1.bgl are gone and the buttons are back,
        // although the cancelled search has yet to return.
        EXPECT_TRUE(view.rows.empty());
        EXPECT_EQ(view.status, "");
        EXPECT_TRUE(view.enabled[Control::AddDir]);
        EXPECT_FALSE(view.enabled[Control::Cancel]);
        // The new search runs to its end inside this turn of the old one. Its count of 1 shows
        // that it starts from the emptied list.
        if (c.newAddDirWhileUnwinding) {
            OpenFolder(data / "Z");
            form.Command7_Click();
            EXPECT_EQ(view.status, "1 file(s) added to list.");
        }
    };

    // On return, the cancelled search has still added both files of B, the folder it was listing,
    // but has not entered B/D.
    form.Command7_Click();

    ASSERT_TRUE(fired);
    std::vector<std::string> expected;
    for (const auto& e : c.expected)
        expected.push_back(U((data / e).make_preferred()));
    std::vector<std::string> got = form.listEntries();
    // B's two files come in the file system's order.
    std::sort(got.end() - 2, got.end());
    EXPECT_EQ(got, expected);
    ExpectShown();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kAddDirCanceled});
    EXPECT_EQ(view.status, std::to_string(expected.size()) + " file(s) added to list.");
    EXPECT_TRUE(view.enabled[Control::AddDir]);
    EXPECT_FALSE(view.enabled[Control::Cancel]);
}

// In the second case Z/z1.bgl comes first because the inner search finishes before the outer one
// adds B's files. The status then counts all 3.
INSTANTIATE_TEST_SUITE_P(Cases, AddDirCancel,
                         ::testing::Values(CancelCase{"cancel", false, {"A/B/b1.bgl", "A/B/b2.bgl"}},
                                           CancelCase{"newSearchDoesNotReviveTheCancelledOne",
                                                      true,
                                                      {"Z/z1.bgl", "A/B/b1.bgl", "A/B/b2.bgl"}}),
                         [](const auto& p) { return std::string(p.param.name); });

// Cancel is disabled again when the search is over, so a focus resting on it has to move to Add
// Dir. A focus anywhere else is left alone, whether the search was cancelled or ran to its end.
struct FocusCase {
    const char* name;
    std::optional<Control> focusDuringSearch; // nullopt: another control
    bool cancel;
    std::optional<Control> focusAfter;
};

void PrintTo(const FocusCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddDirFocus : public AddDir, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(AddDirFocus, GoesBackToAddDirOnlyFromCancel)
{
    const FocusCase& c = GetParam();
    Touch(data / "A" / "B" / "b.bgl");
    OpenFolder(data / "A");
    view.focus = Control::AddDir;
    bool once = false;
    // Acts in the first turn only. The focus is set before the click, so that Command8_Click finds
    // it where the user would have left it.
    ui.onYield = [&] {
        if (once)
            return;
        once = true;
        view.focus = c.focusDuringSearch;
        if (c.cancel)
            form.Command8_Click();
    };

    form.Command7_Click();

    EXPECT_EQ(view.focus, c.focusAfter);
    EXPECT_TRUE(view.enabled[Control::AddDir]);
    EXPECT_FALSE(view.enabled[Control::Cancel]);
    EXPECT_EQ(ui.messages(), c.cancel ? std::vector<std::string>{kAddDirCanceled} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddDirFocus,
    ::testing::Values(FocusCase{"searchEndsOnCancel", Control::Cancel, false, Control::AddDir},
                      FocusCase{"searchEndsElsewhere", std::nullopt, false, std::nullopt},
                      FocusCase{"cancelClicked", Control::Cancel, true, Control::AddDir},
                      FocusCase{"cancelFromElsewhere", std::nullopt, true, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AddDir, CancelBetweenErrorMessagesStopsTheNextOne)
{
    const fs::path a = data / "A";
    for (const char* f : {"U1/u.bgl", "U2/u.bgl", "U3/u.bgl"})
        Touch(a / f);
    OpenFolder(a);
    bool errorShown = false;
    ui.onMessage = [&](const std::string& text) { errorShown = errorShown || text == kAddFileError; };
    // All three folders go in the first turn after A, so each would bring its own message.
    // Removing them again in later turns does no harm, as remove_all accepts a missing path.
    ui.onYield = [&] {
        // The subfolders vanish once A has been listed: each fails.
        if (view.status != Shown(a))
            for (const char* u : {"U1", "U2", "U3"})
                fs::remove_all(a / u);
        // The click on Cancel right after the first message was closed.
        if (errorShown && view.enabled[Control::Cancel])
            form.Command8_Click();
    };

    form.Command7_Click();

    // One error instead of three: the cancelled search reports neither of the other two folders.
    // The check on the enabled button above keeps Cancel from being clicked twice.
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{kAddFileError, kAddDirCanceled}));
    EXPECT_TRUE(view.enabled[Control::AddDir]);
}

// A search that fills the list keeps what fits, says once that the rest was
// left out, and enters no folder after that.
TEST_F(AddDir, AFullListEndsTheSearchWithOneMessage)
{
    const fs::path a = data / "A";
    for (const char* f : {"B/b.bgl", "C/c.bgl", "D/d.bgl"})
        Touch(a / f);
    OpenFolder(a);
    // Leaves room for exactly one more entry: 32766 of 32767 are taken.
    SetList(std::vector<std::string>(kMaxListEntries - 1, "x"));
    std::vector<std::string> folders;
    ui.onYield = [&] {
        if (folders.empty() || folders.back() != view.status)
            folders.push_back(view.status);
    };

    form.Command7_Click();

    // The first subfolder's file fills the list; the second's finds it full.
    ASSERT_EQ(folders.size(), 3u) << "A and two of its three subfolders";
    EXPECT_EQ(form.listEntries().size(), kMaxListEntries);
    // Searching backwards from position 0 can match only at the start, so this tests that the last
    // entry lies in the first subfolder entered.
    EXPECT_EQ(form.listEntries().back().rfind(folders[1], 0), 0u) << form.listEntries().back();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kListFullMessage});
    EXPECT_EQ(view.status, "32767 file(s) added to list.");
    EXPECT_TRUE(view.enabled[Control::AddDir]);
    EXPECT_FALSE(view.enabled[Control::Cancel]);
    ExpectShown();
}

// The parameter is true for the Exit button and false for closing the window.
class AddDirEnd : public AddDir, public ::testing::WithParamInterface<bool> {};

TEST_P(AddDirEnd, ExitOrClosingDuringTheSearchEndsItAtOnce)
{
    Touch(data / "A" / "a.bgl");
    Touch(data / "A" / "B" / "b.bgl");
    OpenFolder(data / "A");
    // The handler does nothing once the form has ended, so a search that kept going would show up
    // in the count of turns below.
    ui.onYield = [&] {
        if (form.ended())
            return;
        if (GetParam())
            form.Command1_Click();
        else
            form.Form_Unload();
    };

    form.Command7_Click();

    EXPECT_EQ(view.endings, 1);
    // The single turn is the one before A is listed, so even a.bgl is not found.
    EXPECT_EQ(ui.yields, 1);
    EXPECT_TRUE(form.listEntries().empty());
    EXPECT_TRUE(view.rows.empty());
    // The status still names the folder, because an ended search writes no count and does not
    // clear it.
    EXPECT_EQ(view.status, Shown(data / "A"));
    EXPECT_TRUE(ui.log.empty());
    // Once ended, the program ends no more.
    form.Command1_Click();
    form.Form_Unload();
    EXPECT_EQ(view.endings, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddDirEnd, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "exit" : "closeBox"); });

struct MountCase {
    const char* name;
    const char* table; // in the form of /proc/self/mountinfo
    std::set<std::string> system;
};

void PrintTo(const MountCase& c, std::ostream* os)
{
    *os << c.name;
}

class SystemMounts : public ::testing::TestWithParam<MountCase> {};

TEST_P(SystemMounts, AreToldByTheirFileSystemType)
{
    const SystemFolders folders = SystemFolders::Parse(GetParam().table);
    // A set, so neither the order of the table nor a mount point listed twice matters.
    std::set<std::string> got;
    for (const std::string& point : folders.mountPoints())
        got.insert(point);
    EXPECT_EQ(got, GetParam().system);
}

// The type is read after the lone dash, since the number of fields before it varies. A tmpfs
// counts at /dev, /run and /run/user/1000 but not at /tmp. Octal escapes are undone, so
// odd\040proc comes out with a blank. Lines that are no mounts are skipped, and a last line
// without a line feed still counts, as /dev/mqueue shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemMounts,
    ::testing::Values(
        MountCase{"desktop",
                  "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
                  "23 1 0:22 / /sys rw,nosuid shared:2 - sysfs sysfs rw\n"
                  "24 1 0:5 / /dev rw,nosuid shared:8 - devtmpfs udev rw,size=8000k\n"
                  "25 24 0:23 / /dev/pts rw shared:9 - devpts devpts rw,gid=5\n"
                  "26 1 0:24 / /run rw shared:10 - tmpfs tmpfs rw,size=1600k\n"
                  "27 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                  "28 23 0:26 / /sys/fs/cgroup rw shared:4 - cgroup2 cgroup2 rw\n"
                  "29 1 0:27 / /tmp rw shared:14 - tmpfs tmpfs rw\n"
                  "30 26 0:28 / /run/user/1000 rw shared:15 - tmpfs tmpfs rw\n"
                  "31 1 8:3 / /home rw shared:16 - ext4 /dev/sda3 rw",
                  {"/proc", "/sys", "/dev", "/dev/pts", "/run", "/sys/fs/cgroup", "/run/user/1000"}},
        MountCase{"container",
                  "500 400 0:50 / / rw master:1 - overlay overlay rw,lowerdir=/a\n"
                  "501 500 0:51 / /proc rw - proc proc rw\n"
                  "502 500 0:52 / /dev rw - tmpfs tmpfs rw,mode=755\n"
                  "503 500 0:53 /data /mnt/my\\040data rw - ext4 /dev/sdb1 rw\n"
                  "504 500 0:54 / /mnt/odd\\040proc rw - proc proc rw\n"
                  "505 500 0:55 / /dev/mqueue rw - mqueue mqueue rw",
                  {"/proc", "/dev", "/mnt/odd proc", "/dev/mqueue"}},
        MountCase{"noOptionalFieldsAndJunk", "1 2 3:4 / /x rw - sysfs s rw\nnot a mount line\n\n", {"/x"}}),
    [](const auto& p) { return std::string(p.param.name); });

#ifdef __linux__
// Reads the real table of the machine. Folders are asked for with their closing separator, the
// form the search shows them in, and the root must not count or nothing could be searched from
// there.
TEST(SystemFoldersOfThisMachine, HoldTheProcessFileSystem)
{
    EXPECT_TRUE(SystemFolders::Read().contains("/proc/"));
    EXPECT_FALSE(SystemFolders::Read().contains("/"));
}
#endif

} // namespace
} // namespace pilvane::forms::test
