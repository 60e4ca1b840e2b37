// Add Dir in the window: the buttons, the status line and the list while
// the search runs, and clicks that reach it through the event loop (Cancel,
// Exit). What the search leaves out is tested on the form logic.
#include "UiTestSupport.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace pilvane::ui::test {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The order a pre-order walk gives in the file system's own listing order:
// a folder's BGL files, then each subfolder's whole tree.
void Walk(const fs::path& folder, std::vector<std::string>& out)
{
    std::vector<fs::path> subFolders;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("."))
            continue;
        if (e.is_directory() && !e.is_symlink())
            subFolders.push_back(e.path());
        else if (e.is_regular_file() && Lower(name).ends_with(".bgl"))
            out.push_back(PathToUtf8(folder / name));
    }
    for (const fs::path& sub : subFolders)
        Walk(sub, out);
}

using AddDir = UiTest;

TEST_F(AddDir, SearchesTheTreeInPreOrderAndReportsAVanishedFolderOnce)
{
    const fs::path a = data / "A";
    for (const char* f : {"a1.bgl", "A2.BGL", "notes.txt", ".hidden.bgl", "B/b1.bgl", "B/D/d1.bgl", "C/c1.bgl",
                          ".H/h1.bgl", "X.bgl/x1.bgl", "U/u1.bgl"})
        Touch(a / f);
    fs::create_directory_symlink(a / "B", a / "L");
    AddEntries({"pre.bgl"});
    OpenFolder(a);

    std::vector<std::string> folderStatuses;
    bool searchingState = true;
    dialog.onYield = [&] {
        const std::string status = Status();
        if (folderStatuses.empty() || folderStatuses.back() != status)
            folderStatuses.push_back(status);
        searchingState = searchingState && !form->Command7->isEnabled() && form->Command8->isEnabled();
        // A folder that disappears after it was found cannot be listed.
        if (status != S(Q(a)) + S(Sep()))
            fs::remove_all(a / "U");
    };

    form->Command7->click();

    std::vector<std::string> expected = {"pre.bgl"};
    Walk(a, expected);
    EXPECT_EQ(Entries(*form), expected);
    // What the rules leave out and keep, whatever the listing order.
    const std::string sep = S(Sep());
    const std::string top = PathToUtf8(a) + sep;
    std::vector<std::string> sorted(expected.begin() + 1, expected.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{top + "A2.BGL", top + "B" + sep + "D" + sep + "d1.bgl",
                                                top + "B" + sep + "b1.bgl", top + "C" + sep + "c1.bgl",
                                                top + "X.bgl" + sep + "x1.bgl", top + "a1.bgl"}));
    // A folder's own files come first.
    EXPECT_EQ(std::set<std::string>(expected.begin() + 1, expected.begin() + 3),
              (std::set<std::string>{top + "a1.bgl", top + "A2.BGL"}));

    EXPECT_EQ(dialog.log, std::vector<std::string>{std::string("message:") + kAddFileError});
    EXPECT_EQ(Status(), "7 file(s) added to list.");
    EXPECT_EQ(folderStatuses.front(), top);
    EXPECT_EQ(folderStatuses.size(), 6u); // A, B, D, C, X.bgl, U in some order; never .H nor the link
    // One turn per folder and one per entry that the listing returns.
    EXPECT_EQ(dialog.yields, 6 + 8 + 2 + 1 + 1 + 1);
    EXPECT_TRUE(searchingState);
    EXPECT_TRUE(form->Command7->isEnabled());
    EXPECT_FALSE(form->Command8->isEnabled());
}

struct CancelCase {
    const char* name;
    bool newAddDirWhileUnwinding;
    std::vector<std::string> expected; // relative to the data folder, in order where it matters
};

void PrintTo(const CancelCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddDirCancel : public UiTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(AddDirCancel, KeepsOnlyTheFolderBeingListedAndEntersNoOtherFolder)
{
    const CancelCase& c = GetParam();
    const fs::path a = data / "A";
    for (const char* f : {"a1.bgl", "B/b1.bgl", "B/b2.bgl", "B/D/d1.bgl"})
        Touch(a / f);
    Touch(data / "Z" / "z1.bgl");
    AddEntries({"before.bgl"});
    OpenFolder(a);

    const std::string inB = S(Q(a / "B")) + S(Sep());
    int turnsInB = 0;
    bool fired = false;
    dialog.onYield = [&] {
        if (fired || Status() != inB || ++turnsInB < 2)
            return;
        fired = true;
        form->Command8->click(); // inside B's listing
        EXPECT_EQ(form->List1->count(), 0);
        EXPECT_EQ(Status(), "");
        EXPECT_TRUE(form->Command7->isEnabled());
        EXPECT_FALSE(form->Command8->isEnabled());
        if (c.newAddDirWhileUnwinding) {
            OpenFolder(data / "Z");
            form->Command7->click();
            EXPECT_EQ(Status(), "1 file(s) added to list.");
        }
    };

    form->Command7->click();

    ASSERT_TRUE(fired);
    std::vector<std::string> expected;
    for (const auto& e : c.expected)
        expected.push_back(PathToUtf8(data / e));
    std::vector<std::string> got = Entries(*form);
    // B's two files come in the file system's order.
    std::sort(got.end() - 2, got.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(dialog.messages(), std::vector<std::string>{kAddDirCanceled});
    EXPECT_EQ(Status(), std::to_string(expected.size()) + " file(s) added to list.");
    EXPECT_TRUE(form->Command7->isEnabled());
    EXPECT_FALSE(form->Command8->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, AddDirCancel,
                         ::testing::Values(CancelCase{"cancel", false, {"A/B/b1.bgl", "A/B/b2.bgl"}},
                                           CancelCase{"newSearchDoesNotReviveTheCancelledOne",
                                                      true,
                                                      {"Z/z1.bgl", "A/B/b1.bgl", "A/B/b2.bgl"}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(AddDir, CancelBetweenErrorBoxesStopsTheNextBox)
{
    const fs::path a = data / "A";
    for (const char* f : {"U1/u.bgl", "U2/u.bgl", "U3/u.bgl"})
        Touch(a / f);
    OpenFolder(a);
    const std::string top = S(Q(a)) + S(Sep());
    bool boxShown = false;
    dialog.onMessage = [&](const std::string& text) { boxShown = boxShown || text == kAddFileError; };
    dialog.onYield = [&] {
        // The subfolders vanish once A has been listed: each fails.
        if (Status() != top)
            for (const char* u : {"U1", "U2", "U3"})
                fs::remove_all(a / u);
        // The click on Cancel right after the first box was closed.
        if (boxShown && form->Command8->isEnabled())
            form->Command8->click();
    };

    form->Command7->click();

    EXPECT_EQ(dialog.messages(), (std::vector<std::string>{kAddFileError, kAddDirCanceled}));
    EXPECT_TRUE(form->Command7->isEnabled());
}

TEST_F(AddDir, ExitDuringTheSearchEndsItAtOnce)
{
    Touch(data / "A" / "a.bgl");
    Touch(data / "A" / "B" / "b.bgl");
    OpenFolder(data / "A");
    dialog.onYield = [&] {
        if (!form->logic().ended())
            form->Command1->click();
    };

    form->Command7->click();

    EXPECT_EQ(endings, 1);
    EXPECT_EQ(dialog.yields, 1);
    EXPECT_EQ(form->List1->count(), 0);
    EXPECT_TRUE(dialog.log.empty());
}

} // namespace
} // namespace pilvane::ui::test
