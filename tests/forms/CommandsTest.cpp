// Scan through the progress window's logic, the drive list, and the clear
// and FMC buttons, against a real host database.
#include "BglWriter.h"
#include "ClearTable.h"
#include "FmcImport.h"
#include "FormTest.h"

#include <algorithm>

namespace pilvane::forms::test {
namespace {

namespace fs = std::filesystem;
using pilvane::test::BglContent;
using pilvane::test::Content;
using pilvane::test::Ndb;
using pilvane::test::CountRows;

// Calls MainForm's click and change handlers directly and checks what reaches the fake view, the
// scripted conversation and the database file. In the scan tests, Command2_Click has the view open
// a progress window; the callback set here builds a ProgressForm on the same form and
// conversation, runs it to its end and keeps what the test compares. Lists, exclude texts and
// answers must be in place before a handler is called, since the whole command runs within that
// call. The folder listing tests need no form and work on a temporary folder.
class ScanCommand : public FormTest {
protected:
    ScanCommand()
    {
        // Opens the progress window as the real one lives: what the main
        // window handed over is noted when it opens.
        view.onShowProgressWindow = [this] {
            // Copied by value before ProgressForm exists, because the run counts in form.Counters
            // itself and would overwrite what the window was handed.
            handedOver.push_back({form.Counters, form.ScanFileTotal, form.ExcludeFilter1, form.ExcludeFilter2});
            FakeProgressView progressView;
            ProgressForm progress(progressView, ui, form);
            // The callback samples ui.ended from inside the window's run. Read after the call, the
            // flag could not tell a scan that ended before Exit from one that ended because of it.
            pilvane::test::RunProgressWindow(progressView, progress, [&] { endedBeforeExit = ui.ended; });
            progressLog = progressView.log;
            closed = progressView.closed;
        };
    }

    std::string WriteBgl(const std::string& name, const BglContent& content)
    {
        return pilvane::test::SaveBgl(data / name, content);
    }

    // Filled by aggregate initialisation in the callback, so the order of the members here must
    // match the order of the values there.
    struct HandedOver {
        ScanCounters counters;
        int16_t total;
        std::string filter1, filter2;
    };
    std::vector<HandedOver> handedOver;
    std::vector<std::string> progressLog;
    bool closed = false;
    bool endedBeforeExit = false;
};

TEST_F(ScanCommand, EmptyListSaysSoAndOpensNoProgressWindow)
{
    view.exclude1 = "x";
    // Six different values, none of them zero: a reset, or a swap of two counters, would show in
    // the comparison after the click.
    form.Counters = ScanCounters{1, 2, 3, 4, 5, 6};

    form.Command2_Click();

    EXPECT_EQ(ui.log, std::vector<std::string>{std::string("message:") + kNoFilesMessage});
    EXPECT_EQ(view.progressWindows, 0);
    EXPECT_EQ(form.Counters, (ScanCounters{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(CountRows(program / "kvfdb.mdb"), 0);
}

TEST_F(ScanCommand, RunsOnTheTimersTickAndStartsAfreshEachTime)
{
    // Between them the files hold 3 NDBs, 1 VOR and 2 airports. c.bgl repeats ALPHA from a.bgl at
    // the same place, which makes it the one duplicate of the first run.
    const std::string a =
        WriteBgl("a.bgl", Content({Ndb("AB", "ALPHA", 60.1, 24.9), Ndb("CD", "CHARLIE", 61.2, 25.1)}));
    const std::string b = WriteBgl("b.bgl", Content({}, {pilvane::test::Vor("HEL", "HELSINKI", 60.3, 24.95)},
                                                    {pilvane::test::Airport("HELSINKI MALMI", 60.25, 25.04),
                                                     pilvane::test::Airport("TAMPERE PIRKKALA", 61.41, 23.60)}));
    const std::string c = WriteBgl("c.bgl", Content({Ndb("AB", "ALPHA", 60.1, 24.9)}));
    SetList({a, b, c});
    // Lower case against HELSINKI MALMI in the file, so the match has to ignore letter case. The
    // second filter matches no name and must leave the records alone.
    view.exclude1 = "malmi";
    view.exclude2 = "nowhere";
    view.status = "as before";
    form.Counters = ScanCounters{9, 9, 9, 9, 9, 9};

    form.Command2_Click();

    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver[0].counters, ScanCounters{});
    EXPECT_EQ(handedOver[0].total, 3);
    EXPECT_EQ(handedOver[0].filter1, "malmi");
    EXPECT_EQ(handedOver[0].filter2, "nowhere");
    // The timer starts, its first tick stops it and runs the scan, and Exit
    // closes the window once the run has ended.
    EXPECT_EQ(progressLog, (std::vector<std::string>{"start:" + std::to_string(kTimer1Interval), "stop", "close"}));
    EXPECT_TRUE(endedBeforeExit);
    EXPECT_TRUE(closed);
    // Pirkkala added, Malmi left out by the exclude text, ALPHA twice.
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kScanCompleteMessage});
    // The first three values count rows added (2 NDBs, 1 VOR, 1 airport), the last three count
    // duplicates in the same order, here ALPHA alone. The added ones sum to 2 + 1 + 1 = 4, the row
    // count checked below.
    EXPECT_EQ(form.Counters, (ScanCounters{2, 1, 1, 1, 0, 0}));
    EXPECT_EQ(ui.box(CounterBox::NDB), "2");
    EXPECT_EQ(ui.box(CounterBox::NDBD), "1");
    EXPECT_EQ(ui.box(CounterBox::APT), "1");
    EXPECT_EQ(ui.status, kScanCompleteStatus);
    const std::vector<std::string> statuses = ui.statuses();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "1 of 3 files scanned."), statuses.end());
    EXPECT_EQ(CountRows(program / "kvfdb.mdb"), 4);
    EXPECT_EQ(view.status, "as before"); // Scan leaves the status line alone
    EXPECT_EQ(form.listEntries().size(), 3u); // and the list

    // Again with the exclude text cleared and two files: counters from 0,
    // the filter read again, the total taken again.
    view.exclude1.clear();
    SetList({b, c});
    ui.log.clear();
    form.Command2_Click();
    ASSERT_EQ(handedOver.size(), 2u);
    EXPECT_EQ(handedOver[1].counters, ScanCounters{});
    EXPECT_EQ(handedOver[1].total, 2);
    EXPECT_EQ(handedOver[1].filter1, "");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kScanCompleteMessage});
    // The database keeps the first run's 4 rows, so HELSINKI, TAMPERE PIRKKALA and ALPHA now count
    // as duplicates, one of each kind. Only HELSINKI MALMI is new, which makes 4 + 1 = 5 rows.
    EXPECT_EQ(form.Counters, (ScanCounters{0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(CountRows(program / "kvfdb.mdb"), 5);
    EXPECT_EQ(view.progressWindows, 2);
}

// A database its user cannot write: the progress window shows one message,
// not one per row, and the run ends as it does for a full disk.
TEST_F(ScanCommand, ReadOnlyDatabaseShowsOneMessageAndEndsTheRun)
{
    // Twenty NDBs with distinct idents, names and latitudes (60.0 to 61.9), so that none drops out
    // as a duplicate and a message per row would be plain to see.
    std::vector<pilvane::test::BglNdb> ndbs;
    for (int i = 0; i < 20; ++i)
        ndbs.push_back({"N" + std::to_string(i), "NDB " + std::to_string(i), pilvane::test::PackLat(60.0 + i * 0.1),
                        pilvane::test::PackLon(24.9)});
    const std::string a = WriteBgl("a.bgl", Content(ndbs));
    const std::string b = WriteBgl("b.bgl", Content({Ndb("XY", "LAST", 62.0, 25.0)}));
    // Made only after the fixture has created the database and loaded the form. It has to live to
    // the end of the test, or the file could become writable before the scan.
    const pilvane::test::ReadOnlyFile readOnly(program / "kvfdb.mdb");
    if (!readOnly.why().empty())
        GTEST_SKIP() << readOnly.why();
    SetList({a, b});

    form.Command2_Click();

    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Could not write to the Corvath database " +
                                                     U(program / "kvfdb.mdb") +
                                                     ". It cannot be written to. Scan will be aborted."});
    EXPECT_TRUE(endedBeforeExit);
    EXPECT_TRUE(closed);
    EXPECT_EQ(form.Counters, ScanCounters{});
    EXPECT_NE(ui.status, kScanCompleteStatus);
    EXPECT_EQ(CountRows(program / "kvfdb.mdb"), 0);
}

// The drive list: each drive's folder is remembered, and a drive that
// cannot be read is reported and the one before shown again.
using DriveList = FormTest;

TEST_F(DriveList, RemembersTheFolderOfEachDriveAndRevertsFromAnUnreadableOne)
{
    const fs::path one = data / "one";
    const fs::path two = data / "two";
    Touch(one / "sub" / "s.bgl");
    Touch(two / "t.bgl");
    fs::create_directories(two / "deep");
    view.currentDrive = view.previousDrive = U(one);
    OpenFolder(one / "sub");

    view.selectDrive(U(two));
    // The handler is called by hand after the selection. On this first visit it shows the drive's
    // own root, as no folder is remembered for it yet.
    form.Drive1_Change();
    EXPECT_EQ(view.folder(), U(two));
    EXPECT_EQ(view.files, std::vector<std::string>{"t.bgl"});
    OpenFolder(two / "deep");

    view.selectDrive(U(one));
    form.Drive1_Change();
    EXPECT_EQ(view.folder(), U(one / "sub"));
    EXPECT_EQ(view.files, std::vector<std::string>{"s.bgl"});
    EXPECT_TRUE(ui.log.empty());

    // The folder remembered has gone: the drive's root instead.
    fs::remove(two / "deep");
    view.selectDrive(U(two));
    form.Drive1_Change();
    EXPECT_EQ(view.folder(), U(two));
    EXPECT_TRUE(ui.log.empty());

    const std::string bad = U(data / "no-such-drive");
    view.selectDrive(bad);
    form.Drive1_Change();
    ASSERT_EQ(ui.messages().size(), 1u);
    // The reason in the brackets can differ from one system to another, so only the text around it
    // is compared.
    EXPECT_TRUE(ui.messages()[0].starts_with("The drive " + bad + " cannot be read (")) << ui.messages()[0];
    EXPECT_TRUE(ui.messages()[0].ends_with(").")) << ui.messages()[0];
    EXPECT_EQ(view.drive(), U(two));
    EXPECT_EQ(view.folder(), U(two));
    EXPECT_EQ(view.files, std::vector<std::string>{"t.bgl"});
}

// The browser's listings hand their reason back through the caller's
// string, which may still hold an earlier one.
TEST(FolderListing, SucceedsWhateverTheErrorStringHeldBefore)
{
    TempDir folder;
    Touch(folder / "a.bgl");
    Touch(folder / "sub" / "x.txt");
    std::vector<std::string> names;
    std::string error = "an earlier failure";
    EXPECT_TRUE(ListSubFolders(U(folder.path()), names, error)) << error;
    EXPECT_EQ(names, std::vector<std::string>{"sub"});
    EXPECT_EQ(error, "");
    error = "an earlier failure";
    EXPECT_TRUE(ListFiles(U(folder.path()), NamePattern(kBglPattern), names, error)) << error;
    EXPECT_EQ(names, std::vector<std::string>{"a.bgl"});

    // names still holds a.bgl from the call above, so the failing call has to empty it as well as
    // give a reason.
    EXPECT_FALSE(ListFiles(U(folder / "gone"), NamePattern(kBglPattern), names, error));
    EXPECT_NE(error, "");
    EXPECT_TRUE(names.empty());
}

// What the browser lists: visible BGL files in any letter case and visible
// folders, each in name order, letter case aside.
TEST(FolderListing, ShowsVisibleBglFilesAndFoldersInNameOrder)
{
    TempDir folder;
    // bgl has no dot and x.bgl.txt ends in another extension, so neither matches the pattern.
    // C.Bgl tests the order: by byte value its capital would put it before a.bgl.
    for (const char* f : {"b.BGL", "a.bgl", "C.Bgl", "readme.txt", ".hidden.bgl", "bgl", "x.bgl.txt"})
        Touch(folder / f);
    for (const char* d : {"zeta", "Alpha", "folder.bgl", ".cache"})
        fs::create_directories(folder / d);
    pilvane::test::MakeHidden(folder / ".hidden.bgl");
    pilvane::test::MakeHidden(folder / ".cache");
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(ListFiles(U(folder.path()), NamePattern(kBglPattern), names, error)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"a.bgl", "b.BGL", "C.Bgl"}));
    ASSERT_TRUE(ListSubFolders(U(folder.path()), names, error)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "folder.bgl", "zeta"}));
}

// One command with one scripted answer. The handler is held as a pointer to member, so a single
// test body can call any of them. rowsAfter is compared in order, and an empty messages means that
// no message may be shown.
struct BulkCase {
    const char* name;
    void (MainForm::*command)();
    Question question;
    const char* warning;
    bool yes;
    std::vector<std::string> rowsAfter;
    std::vector<std::string> messages;
};

void PrintTo(const BulkCase& c, std::ostream* os)
{
    *os << c.name;
}

class BulkCommands : public FormTest, public ::testing::WithParamInterface<BulkCase> {};

TEST_P(BulkCommands, AskTheirOwnQuestionAndLeaveTheTableAloneOnNo)
{
    const BulkCase& c = GetParam();
    const fs::path db = program / "kvfdb.mdb";
    {
        Database handle = Database::open(db);
        // One row of each type used here. Type W is the one the keep-intersections command spares,
        // which leaves FIX.
        handle.exec("INSERT INTO WPS (Name, Type, Lat, Lon) VALUES ('FIELD', 'A', '1', '1'), ('BEACON', 'N', '2', "
                    "'2'), ('FIX', 'W', '3', '3');");
        handle.close();
    }
    ui.answer(c.question, c.yes);
    // Scripted in case the command also asks about a backup, which is why the warning below is
    // looked for as the first question, not the only one.
    ui.answer(Question::Backup, false);

    (form.*c.command)();

    EXPECT_EQ(ui.questions().front(), c.warning);
    std::vector<std::string> names;
    for (const auto& row : pilvane::test::ReadRows(db))
        names.push_back(row.Name);
    EXPECT_EQ(names, c.rowsAfter);
    EXPECT_EQ(ui.messages(), c.messages);
    EXPECT_FALSE(ui.busy);
    EXPECT_TRUE(view.rows.empty());
}

const std::vector<std::string> kAllRows = {"FIELD", "BEACON", "FIX"};

// The last argument makes the case's name part of the test's name, so names must be unique and
// hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, BulkCommands,
    ::testing::Values(
        BulkCase{"entireNo", &MainForm::Command9_Click, Question::ClearEntire, kClearAllWarning, false, kAllRows, {}},
        BulkCase{"keepIntersectionsNo", &MainForm::Command10_Click, Question::ClearKeepIntersections,
                 kClearKeepIntersectionsWarning, false, kAllRows, {}},
        BulkCase{"fmcNo", &MainForm::Command11_Click, Question::ImportFmc, kFmcWarning, false, kAllRows, {}},
        BulkCase{"entireYes", &MainForm::Command9_Click, Question::ClearEntire, kClearAllWarning, true, {},
                 {kClearDoneMessage}},
        BulkCase{"keepIntersectionsYes", &MainForm::Command10_Click, Question::ClearKeepIntersections,
                 kClearKeepIntersectionsWarning, true, {"FIX"}, {kClearDoneMessage}}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace pilvane::forms::test
