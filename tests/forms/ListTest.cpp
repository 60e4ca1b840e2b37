// Building the list by hand (Add File, double-clicks, Clear) and through
// list files (Save List File, Load List File).
#include "FormTest.h"
#include "SceneryLibrary.h"
#include "Text.h"

#include <functional>
#include <set>

namespace pilvane::forms::test {
namespace {

namespace fs = std::filesystem;
using pilvane::test::ReadBytes;
using pilvane::test::WriteBytes;

// The names in a folder and below it.
std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(PathToUtf8(fs::relative(entry.path(), folder)));
    return names;
}

using ListCommands = FormTest;

TEST_F(ListCommands, AddRemoveAndClearWriteTheCountMessage)
{
    for (const char* f : {"a.bgl", "b.bgl", "c.bgl", "d.bgl", "notes.txt"})
        Touch(data / f);
    OpenFolder(data.path());
    ASSERT_EQ(view.files, (std::vector<std::string>{"a.bgl", "b.bgl", "c.bgl", "d.bgl"}));
    auto path = [&](const char* name) { return U(data.path()) + kPathSeparator + name; };

    // Nothing selected: nothing added, the count message all the same.
    form.Command3_Click();
    EXPECT_TRUE(form.listEntries().empty());
    EXPECT_EQ(view.status, "0 file(s) added to list.");

    // The same selection twice: each path twice, in File1's order.
    view.selectedFileRows = {3, 1};
    form.Command3_Click();
    form.Command3_Click();
    EXPECT_EQ(form.listEntries(),
              (std::vector<std::string>{path("b.bgl"), path("d.bgl"), path("b.bgl"), path("d.bgl")}));
    EXPECT_EQ(view.status, "4 file(s) added to list.");
    ExpectShown();

    // A double-click on File1 adds the file under the cursor only.
    view.currentFileRow = 2;
    form.File1_DblClick();
    EXPECT_EQ(form.listEntries().back(), path("c.bgl"));
    EXPECT_EQ(view.status, "5 file(s) added to list.");

    // A double-click on List1 removes the selected entry; the count is the whole list's.
    view.selectedRow = 1;
    form.List1_DblClick();
    EXPECT_EQ(form.listEntries(),
              (std::vector<std::string>{path("b.bgl"), path("b.bgl"), path("d.bgl"), path("c.bgl")}));
    EXPECT_EQ(view.status, "4 file(s) added to list.");
    ExpectShown();

    // Without a selected entry, or a file under the cursor, a double-click does nothing.
    view.status = "unchanged";
    view.selectedRow.reset();
    form.List1_DblClick();
    view.currentFileRow.reset();
    form.File1_DblClick();
    EXPECT_EQ(form.listEntries().size(), 4u);
    EXPECT_EQ(view.status, "unchanged");

    form.Command6_Click();
    EXPECT_TRUE(form.listEntries().empty());
    EXPECT_EQ(view.status, "");
    ExpectShown();

    // Removing the last entry.
    view.currentFileRow = 0;
    form.File1_DblClick();
    view.selectedRow = 0;
    form.List1_DblClick();
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.status, "0 file(s) added to list.");
    EXPECT_TRUE(ui.log.empty());
}

TEST_F(ListCommands, AddingStopsAtTheListLimitAndSaysWhatWasLeftOut)
{
    Touch(data / "a.bgl");
    Touch(data / "b.bgl");
    OpenFolder(data.path());
    const std::string a = U(data.path()) + kPathSeparator + "a.bgl";
    const std::string full = std::string("message:") + kListFullMessage;
    struct Case {
        const char* what;
        size_t before;    // entries already in the list
        bool doubleClick; // else Add File with both files selected
        std::string last; // the list's last entry after
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"both fit exactly", kMaxListEntries - 2, false, U(data.path()) + kPathSeparator + "b.bgl", {}},
        {"only the first fits", kMaxListEntries - 1, false, a, {full}},
        {"none fits", kMaxListEntries, false, "x", {full}},
        {"a double-click on a full list", kMaxListEntries, true, "x", {full}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetList(std::vector<std::string>(c.before, "x"));
        ui.log.clear();
        view.selectedFileRows = {0, 1};
        view.currentFileRow = 0;

        if (c.doubleClick)
            form.File1_DblClick();
        else
            form.Command3_Click();

        // The count is of what the list holds.
        EXPECT_EQ(form.listEntries().size(), kMaxListEntries);
        EXPECT_EQ(form.listEntries().back(), c.last);
        EXPECT_EQ(view.status, "32767 file(s) added to list.");
        EXPECT_EQ(ui.log, c.said);
        ExpectShown();
    }
}

const std::string kFilter = kListFileFilter;
const std::string kOpenFilter = kLoadListFilter;

struct LoadCase {
    const char* name;
    std::optional<std::string> bytes; // nothing: no such file
    std::vector<std::string> entries;
    const char* status;                // after loading
    std::optional<std::string> saved; // what saving the list again writes
    const char* said = nullptr;       // the message loading shows
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The entries a list file's lines make: the very bytes where paths are bytes;
// on Windows, list files are in the ANSI code page.
std::vector<std::string> Entries(const std::vector<std::string>& lines)
{
#ifdef _WIN32
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(Cp1252ToUtf8(line));
    return out;
#else
    return lines;
#endif
}

class LoadList : public FormTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadList, ReplacesTheListAndSavesItBackByteForByte)
{
    const LoadCase& c = GetParam();
    SetList({"old 1", "old 2"});
    view.status = "before";
    const fs::path in = data / "in.lst";
    if (c.bytes)
        WriteBytes(in, *c.bytes);
    const fs::path out = data / "out.lst";
    WriteBytes(out, "old content that must go");
    ui.fileNames = {U(in), U(out)};

    form.Command5_Click();
    EXPECT_EQ(form.listEntries(), Entries(c.entries));
    EXPECT_EQ(view.status, c.status);
    ExpectShown();

    form.Command4_Click();
    EXPECT_EQ(ReadBytes(out), c.saved ? *c.saved : *c.bytes);
    EXPECT_EQ(view.status, c.status); // Save leaves the status line
    EXPECT_EQ(form.listEntries(), Entries(c.entries)); // and the list alone
    std::vector<std::string> log = {"open:" + kOpenFilter};
    if (c.said)
        log.push_back(std::string("message:") + c.said);
    log.push_back("save:" + kFilter);
    EXPECT_EQ(ui.log, log);
}

std::vector<std::string> ManyEntries(size_t count)
{
    std::vector<std::string> entries;
    for (size_t i = 0; i < count; ++i) {
        std::string entry = "f";
        entry += std::to_string(i);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string ManyLines(size_t count)
{
    std::string bytes;
    for (const std::string& entry : ManyEntries(count))
        bytes += entry + "\r\n";
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadList,
    ::testing::Values(
        LoadCase{
            "threeLines", "a.bgl\r\nb.bgl\r\nc.bgl\r\n", {"a.bgl", "b.bgl", "c.bgl"}, "3 files added to list.", {}},
        LoadCase{"empty", "", {}, "0 files added to list.", {}},
        LoadCase{"lastLineWithoutEnd", "a\r\nb", {"a", "b"}, "2 files added to list.", "a\r\nb\r\n"},
        LoadCase{"blanksDuplicatesAndAnEmptyLine",
                 " /s/a b.bgl \r\n/s/a.bgl\r\n\r\n/s/a.bgl\r\n",
                 {" /s/a b.bgl ", "/s/a.bgl", "", "/s/a.bgl"},
                 "4 files added to list.",
                 {}},
        LoadCase{"latin1", "/s/caf\xe9.bgl\r\n", {"/s/caf\xe9.bgl"}, "1 files added to list.", {}},
        LoadCase{"brokenUtf8",
                 "/s/\x80x.bgl\r\n/s/\xc3.bgl\r\n/s/a\xc0\xaf"
                 "b.bgl\r\n",
                 {"/s/\x80x.bgl", "/s/\xc3.bgl",
                  "/s/a\xc0\xaf"
                  "b.bgl"},
                 "3 files added to list.",
                 {}},
        LoadCase{"lineFeedsInAName", "/s/a\nb\n.bgl\r\n", {"/s/a\nb\n.bgl"}, "1 files added to list.", {}},
        LoadCase{"utf8BesideLatin1",
                 "/s/\xc3\xa5.bgl\r\n/s/\xe5.bgl\r\n",
                 {"/s/\xc3\xa5.bgl", "/s/\xe5.bgl"},
                 "2 files added to list.",
                 {}},
        // A file that cannot be read empties the list quietly.
        LoadCase{"missingFile", std::nullopt, {}, "before", ""},
        // A list file longer than the list: the entries that fit, counted,
        // and a message that the rest was left out.
        LoadCase{"overTheLimit", ManyLines(kMaxListEntries + 5), ManyEntries(kMaxListEntries),
                 "32767 files added to list.", ManyLines(kMaxListEntries), kListFullMessage},
        LoadCase{"exactlyTheLimit",
                 ManyLines(kMaxListEntries),
                 ManyEntries(kMaxListEntries),
                 "32767 files added to list.",
                 {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ListCommands, ALineLongerThanAnyPathStopsTheLoadWithOneMessage)
{
    // The entries before it stay, as after any failed read, and the status
    // line counts them.
    SetList({"old"});
    view.status = "before";
    const std::string longest(kMaxListLineBytes, 'L');
    const fs::path in = data / "in.lst";
    WriteBytes(in, "a.bgl\r\n" + longest + "\r\n" + std::string(kMaxListLineBytes + 1, 'O') + "\r\nc.bgl\r\n");
    ui.fileNames = {U(in)};

    form.Command5_Click();
    EXPECT_EQ(form.listEntries(), (std::vector<std::string>{"a.bgl", longest}));
    EXPECT_EQ(view.status, "2 files added to list.");
    EXPECT_EQ(ui.log, (std::vector<std::string>{"open:" + kOpenFilter, std::string("message:") + kListLineTooLong}));
    ExpectShown();
}

using SceneryLibraryLoad = FormTest;

// Load List File takes the simulator's scenery library too: the files of its
// active areas, highest layer first, the same list as a list file of them.
TEST_F(SceneryLibraryLoad, FillsTheListInLibraryOrderAndNotesTheLeftOutAreasOnce)
{
    const fs::path sim = data / "FS2002";
    Touch(sim / "Scenery" / "Low" / "scenery" / "b.bgl");
    Touch(sim / "Scenery" / "Low" / "scenery" / "A.BGL");
    Touch(sim / "Addon" / "SCENERY" / "top.bgl");
    WriteBytes(sim / "SCENERY.CFG", "[Area.001]\r\nTitle=Low\r\nLocal=Scenery\\Low\r\nLayer=1\r\n"
                                    "[Area.002]\r\nTitle=Addon\r\nLocal=Addon\r\nLayer=2\r\n"
                                    "[Area.003]\r\nTitle=Old\r\nLocal=Old\r\nLayer=3\r\nActive=FALSE\r\n"
                                    "[Area.004]\r\nTitle=Gone\r\nLocal=Gone\r\nLayer=4\r\n");
    SetList({"old"});
    ui.fileNames = {U(sim / "SCENERY.CFG")};

    form.Command5_Click();
    const std::vector<std::string> expected = {U(sim / "Addon" / "SCENERY" / "top.bgl"),
                                               U(sim / "Scenery" / "Low" / "scenery" / "A.BGL"),
                                               U(sim / "Scenery" / "Low" / "scenery" / "b.bgl")};
    EXPECT_EQ(form.listEntries(), expected);
    EXPECT_EQ(view.status, "3 files added to list.");
    ExpectShown();
    const std::string notes = "message:Left out of the scenery library:\n"
                              "Area \"Gone\" (layer 4): the folder Gone is missing (looked for " +
                              U(sim / "Gone") + ")\nArea \"Old\" (layer 3): not active";
    EXPECT_EQ(ui.log, (std::vector<std::string>{"open:" + kOpenFilter, notes}));

    // Saved and loaded again as a list file, it is the same list.
    const fs::path lst = data / "library.lst";
    ui.fileNames = {U(lst), U(lst)};
    form.Command4_Click();
    form.Command5_Click();
    EXPECT_EQ(form.listEntries(), expected);
    ExpectShown();

    // A library without notes shows no message.
    WriteBytes(sim / "SCENERY.CFG", "[Area.001]\r\nTitle=Low\r\nLocal=Scenery\\Low\r\nLayer=1\r\n");
    ui.log.clear();
    ui.fileNames = {U(sim / "SCENERY.CFG")};
    form.Command5_Click();
    EXPECT_EQ(form.listEntries().size(), 2u);
    EXPECT_EQ(ui.log, std::vector<std::string>{"open:" + kOpenFilter});
}

// More files than the list holds: those of the highest layers, counted, and
// a message that the rest was left out.
TEST_F(SceneryLibraryLoad, MoreFilesThanTheListHoldsFillItAndSaySo)
{
    // 217 areas naming one folder of 151 files hold 32,767, the list's
    // limit; the top layer's file is one more. (Few files on disk: making
    // 32,768 takes minutes under an emulated Wine.)
    static_assert(kMaxListEntries == 217 * 151);
    const fs::path sim = data / "FS2002";
    fs::create_directories(sim / "Big" / "scenery");
    for (int i = 0; i < 151; ++i)
        WriteBytes(sim / "Big" / "scenery" / pilvane::test::Numbered("f", 1000 + i, ".bgl"), "");
    Touch(sim / "Top" / "scenery" / "top.bgl");
    std::string cfg = "[Area.001]\r\nTitle=Top\r\nLocal=Top\r\nLayer=2\r\n";
    for (int i = 0; i < 217; ++i)
        cfg += pilvane::test::Numbered("[Area.", 100 + i, "]\r\nTitle=Big\r\nLocal=Big\r\nLayer=1\r\n");
    WriteBytes(sim / "SCENERY.CFG", cfg);
    ui.fileNames = {U(sim / "SCENERY.CFG")};

    form.Command5_Click();

    ASSERT_EQ(form.listEntries().size(), kMaxListEntries);
    EXPECT_EQ(form.listEntries().front(), U(sim / "Top" / "scenery" / "top.bgl"));
    EXPECT_EQ(view.status, "32767 files added to list.");
    EXPECT_EQ(ui.log, (std::vector<std::string>{"open:" + kOpenFilter, std::string("message:") + kListFullMessage}));
    ExpectShown();
}

// A .cfg that is no scenery library, or cannot be read, says why instead of
// loading nothing without a word.
TEST_F(SceneryLibraryLoad, AFileThatIsNoLibrarySaysWhy)
{
    const fs::path sim = data / "FS2002";
    fs::create_directories(sim);
    WriteBytes(sim / "notes.cfg", "[General]\r\nTitle=Not a library\r\n");
    SetList({"kept.bgl"});
    view.status = "status";
    ui.fileNames = {U(sim / "notes.cfg")};

    form.Command5_Click();

    EXPECT_TRUE(form.listEntries().empty());
    EXPECT_EQ(view.status, "status");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kSceneryLibraryUnreadable});
    EXPECT_EQ(ui.details,
              std::vector<std::string>{U(sim / "notes.cfg") + ": it holds no [Area] sections; is it a scenery library?"});
}

using ListFileDialogs = FormTest;

TEST_F(ListFileDialogs, CancelEndsQuietly)
{
    SetList({"kept.bgl"});
    view.status = "status";

    ui.fileNames = {std::nullopt};
    form.Command4_Click();
    EXPECT_EQ(form.listEntries(), std::vector<std::string>{"kept.bgl"});
    EXPECT_TRUE(fs::is_empty(data.path()));

    // Load cancelled: the list is emptied all the same, the status line kept.
    ui.fileNames = {std::nullopt};
    form.Command5_Click();
    EXPECT_TRUE(form.listEntries().empty());
    ExpectShown();

    EXPECT_EQ(view.status, "status");
    EXPECT_EQ(ui.log, (std::vector<std::string>{"save:" + kFilter, "open:" + kOpenFilter}));
}

// A save that fails says so, names the file and why, and leaves what was
// there as it was, with no work file beside it.
TEST_F(ListFileDialogs, AFailedSaveSaysWhyAndKeepsTheOldFile)
{
    SetList({"new.bgl"});
    view.status = "status";
    const std::string old = "old.bgl\r\n";
    struct Case {
        const char* what;
        fs::path path;
        std::function<void()> make;
        bool readOnlyFolder, readOnlyFile;
        const char* reason;
    };
    const fs::path locked = data / "locked";
    const Case cases[] = {
        {"a missing folder", data / "no" / "such.lst", [] {}, false, false, "its folder does not exist."},
        {"a folder in the file's place", data / "folder.lst", [&] { fs::create_directory(data / "folder.lst"); }, false,
         false, "a folder has that name."},
        {"a read-only file", data / "ro.lst", [&] { WriteBytes(data / "ro.lst", old); }, false, true,
         "permission denied. The old file is unchanged."},
        {"a read-only folder", locked / "list.lst",
         [&] {
             fs::create_directory(locked);
             WriteBytes(locked / "list.lst", old);
         },
         true, false, "permission denied. The old file is unchanged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const auto before = Listing(data.path());
        std::optional<pilvane::test::ReadOnlyFile> readOnly;
        if (c.readOnlyFolder || c.readOnlyFile)
            readOnly.emplace(c.readOnlyFolder ? c.path.parent_path() : c.path);
        if (readOnly && !readOnly->why().empty())
            continue; // it can be written here (Windows' read-only folders): nothing to check
        ui.log.clear();
        ui.fileNames = {U(c.path)};

        form.Command4_Click();

        EXPECT_EQ(ui.log, (std::vector<std::string>{"save:" + kFilter, std::string("message:") + kSaveListError + "\n" +
                                                                           U(c.path) + ": " + c.reason}));
        readOnly.reset();
        EXPECT_EQ(Listing(data.path()), before) << "nothing added or taken away";
        if (fs::is_regular_file(c.path)) {
            EXPECT_EQ(ReadBytes(c.path), old);
        }
    }
    EXPECT_EQ(form.listEntries(), std::vector<std::string>{"new.bgl"});
    EXPECT_EQ(view.status, "status");
}

// A file dialog's own question can leave no control with the focus: once
// the dialog closes, the button that opened it has it, whatever the answer.
TEST_F(ListFileDialogs, TheButtonThatOpenedTheDialogHasTheFocusAfterIt)
{
    const fs::path lst = data / "a.lst";
    struct Case {
        const char* what;
        std::function<void()> click;
        std::optional<std::string> answer;
        Control opener;
    };
    const Case cases[] = {
        {"Save, cancelled", [&] { form.Command4_Click(); }, std::nullopt, Control::SaveList},
        {"Save, written", [&] { form.Command4_Click(); }, U(lst), Control::SaveList},
        {"Save, failed", [&] { form.Command4_Click(); }, U(data / "no" / "a.lst"), Control::SaveList},
        {"Load, cancelled", [&] { form.Command5_Click(); }, std::nullopt, Control::LoadList},
        {"Load, read", [&] { form.Command5_Click(); }, U(lst), Control::LoadList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.focus = Control::AddDir;
        ui.fileNames = {c.answer};
        c.click();
        EXPECT_EQ(view.focus, c.opener);
    }
}

} // namespace
} // namespace pilvane::forms::test
