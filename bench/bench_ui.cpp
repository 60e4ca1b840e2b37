// Times the window layer against what it wraps: (a) the scan of the
// benchmark corpus through the progress window (offscreen) against the
// headless scan, and (b) Add Dir over a large folder tree against
// `find DIR -iname '*.bgl'`. Prints one table and exits 0; missed targets
// are reported, not failed.
#include "BenchCommon.h"
#include "Browser.h"
#include "Form1.h"
#include "Form2.h"
#include "HostDb.h"
#include "HostSchema.h"
#include "ListFile.h"
#include "Platform.h"
#include "ScanRun.h"
#include "SceneryGenerator.h"
#include "ScriptedConversation.h"
#include "ScriptedQtConversation.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Does the same work by two routes, times each route several times and holds the ratio of the best
// times against a target. main makes or reuses the corpus and the folder tree, runs HeadlessScan
// and WindowScan in turn, then FindTime and AddDir in turn, and prints the best run of each. The
// window routes build a real Form1 over a scripted dialog, press its buttons from code and read
// the results off the form. Databases live in a temporary work folder, where WindowScan leaves one
// that AddDir reuses. Setup stays outside the timed stretches.
extern char** environ;

namespace {

using namespace pilvane;
using namespace pilvane::bench;
using namespace pilvane::ui;
namespace fs = std::filesystem;

// Window time over headless time: at 1.2 the window may cost a fifth more than the bare scan.
constexpr double kScanTarget = 1.2;
constexpr double kAddDirTarget = 2.0;

// The sizes quoted here are set elsewhere, by the options in main and the tree constants below, so
// change them together.
constexpr const char* kUsage =
    "Usage: pilvane-bench-ui [--corpus DIR] [--tree DIR] [--repeat K]\n"
    "\n"
    "(a) scans the benchmark corpus (2000 files, 100000 navaids; made in DIR when\n"
    "    missing) through the progress window and headless, into fresh databases;\n"
    "(b) runs Add Dir over a tree of 20000 folders and 100000 files (made in the\n"
    "    tree DIR when missing) and `find DIR -iname '*.bgl'` over the same tree.\n"
    "Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.\n"
    "\n"
    "  --corpus DIR   default /tmp/pilvane-bench-corpus\n"
    "  --tree DIR     default /tmp/pilvane-bench-tree\n"
    "  --repeat K     runs of each timing; the best one counts (default 3)\n";

// ---- (a) the scan -------------------------------------------------------------

struct ScanTiming {
    double ms = 0;
    ScanCounters counters;
    std::string end;
};

ScanTiming HeadlessScan(const std::vector<std::string>& files, const fs::path& db)
{
    // A new database for each run, made before the clock starts, so that no run finds the records
    // of an earlier one.
    FreshDatabase(db);
    ScanRequest request;
    request.files = files;
    // The count is narrowed to a signed 16-bit number, which ends at 32767; the 2000 corpus files
    // fit.
    request.fileTotal = static_cast<int16_t>(files.size());
    request.databasePath = db;
    request.programFolder = db.parent_path();
    pilvane::test::ScriptedConversation window; // the progress nobody looks at
    ScanTiming t;
    const auto t0 = Clock::now();
    const ScanOutcome outcome = ScanFiles(window, request, t.counters);
    t.ms = Ms(Clock::now() - t0);
    t.end = outcome.result == ScanResult::Completed ? "completed" : "ended early: " + outcome.detail;
    return t;
}

// Scan pressed in the main window, up to the completion message, less the
// fixed half second the progress window waits before its timer starts the run.
ScanTiming WindowScan(const std::vector<std::string>& files, const fs::path& program)
{
    // The database has to be in the program folder before the form is built on that folder and
    // loaded.
    FreshDatabase(program / "kvfdb.mdb");
    ui::test::ScriptedQtConversation dialog;
    Form1 form(dialog, program);
    form.logic().Form_Load();
    std::string error;
    WriteListFile(program / "bench.lst", files, error);
    // Command5_Click gets its file name from this scripted answer, so the list must be written and
    // the answer set before the call.
    dialog.fileNames = {PathToUtf8(program / "bench.lst")};
    form.logic().Command5_Click();
    form.show();

    Clock::time_point done{};
    std::string last;
    // Takes the time first, so that closing the window is not counted. The click on Command1 is
    // queued with a zero timer and runs from the event loop after this handler has returned, not
    // in the middle of the code that is showing the message.
    dialog.onMessage = [&](const std::string& text) {
        done = Clock::now();
        last = text;
        if (Form2* p = form.progressWindow())
            QTimer::singleShot(0, p->Command1, &QPushButton::click);
    };
    const auto t0 = Clock::now();
    // The lines below read done and last straight away, so they rely on click() not returning
    // until the completion message has come.
    form.Command2->click();
    ScanTiming t;
    // With an interval of 500 ms, a message 2500 ms after the press counts as 2000 ms of scanning.
    t.ms = Ms(done - t0) - forms::kTimer1Interval;
    t.counters = form.logic().Counters;
    t.end = last == kScanCompleteMessage ? "completed" : "ended early: " + last;
    return t;
}

// ---- (b) Add Dir ---------------------------------------------------------------

constexpr int kTopFolders = 20;
constexpr int kSubFolders = 999;     // per top folder: 20 + 20 * 999 = 20000 folders
constexpr int kFilesPerFolder = 5;   // 100000 files, one in five a BGL file

// Builds the tree once and reuses it on later runs. The marker file is the sole test, so after a
// change to the constants above it must be deleted to get a new tree.
void MakeTree(const fs::path& root)
{
    const fs::path done = root / ".complete";
    if (fs::exists(done))
        return;
    std::printf("making the tree in %s ...\n", PathToUtf8(root).c_str());
    std::fflush(stdout);
    // Without the marker, what is there counts as half made and is cleared before the build.
    fs::remove_all(root);
    auto fill = [](const fs::path& folder, int n) {
        fs::create_directories(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            // File 0 of each folder is the BGL file and files 1 to 4 are textures. The name is in
            // capitals when n is odd: area0 (n = 0) gets scenery.bgl and area0/tile0 (n = 1) gets
            // SCENERY.BGL. Both searches therefore have to ignore case to find all 20000.
            const std::string name = i == 0 ? (n % 2 ? "SCENERY.BGL" : "scenery.bgl") : "texture" + std::to_string(i) + ".bmp";
            std::ofstream(folder / name) << "x";
        }
    };
    int n = 0;
    for (int t = 0; t < kTopFolders; ++t) {
        const fs::path top = root / ("area" + std::to_string(t));
        fill(top, n++);
        for (int s = 0; s < kSubFolders; ++s)
            fill(top / ("tile" + std::to_string(s)), n++);
    }
    // Written last, so a build that was interrupted leaves no marker and is done again.
    std::ofstream(done) << "";
}

// Times find from before the spawn until it has exited, so process start-up is included. Returns
// -1 when it cannot be started.
double FindTime(const fs::path& root)
{
    const std::string dir = PathToUtf8(root);
    // The arguments go to find without a shell, so the asterisk arrives as it stands and needs no
    // quotes. The list must end in a null pointer.
    char* argv[] = {const_cast<char*>("find"), const_cast<char*>(dir.c_str()), const_cast<char*>("-iname"),
                    const_cast<char*>("*.bgl"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the child is opened on /dev/null, which keeps thousands of paths off the
    // table and the terminal out of the timing.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const int rc = posix_spawnp(&pid, "find", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return Ms(Clock::now() - t0);
}

struct AddDirTiming {
    double ms = 0;
    int entries = 0;
    int yields = 0;
    size_t messages = 0;
};

AddDirTiming AddDir(const fs::path& root, const fs::path& program)
{
    // When main gets here the window scans have already left this database in the work folder, so
    // it is made just when missing.
    if (!fs::exists(program / "kvfdb.mdb"))
        FreshDatabase(program / "kvfdb.mdb");
    ui::test::ScriptedQtConversation dialog;
    Form1 form(dialog, program);
    form.logic().Form_Load();
    form.show();
    QString error;
    // The folder is chosen before the clock starts; the timing covers the button press alone.
    form.Dir1->setPath(QString::fromStdString(PathToUtf8(root)), error);
    const auto t0 = Clock::now();
    // click() calls the connected slots before it returns, so the list can be counted right after
    // it.
    form.Command7->click();
    AddDirTiming t;
    t.ms = Ms(Clock::now() - t0);
    t.entries = form.List1->count();
    t.yields = dialog.yields;
    t.messages = dialog.messages().size();
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path corpusDir = "/tmp/pilvane-bench-corpus";
    fs::path treeDir = "/tmp/pilvane-bench-tree";
    int repeat = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Past the help test, each known option takes a value, so an option in last place is an
        // error.
        if (i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        if (a == "--corpus")
            corpusDir = argv[++i];
        else if (a == "--tree")
            treeDir = argv[++i];
        else if (a == "--repeat")
            repeat = std::max(1, std::atoi(argv[++i]));
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // Must come before QApplication, which chooses its platform plugin while it is being built.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    const scenery::Options options{2000, 100000, 204800, 5, 1};
    std::optional<scenery::Corpus> corpus = ExistingCorpus(corpusDir, options);
    if (!corpus) {
        std::printf("making the corpus in %s ...\n", PathToUtf8(corpusDir).c_str());
        std::fflush(stdout);
        corpus = scenery::Generate(corpusDir, options);
    }
    const ListFileResult list = ReadListFile(corpus->list);
    MakeTree(treeDir);

    std::string pattern = PathToUtf8(fs::temp_directory_path() / "pilvane-bench-ui-XXXXXX");
    // mkdtemp replaces the six X characters inside the string itself, so pattern holds the real
    // folder name afterwards.
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path work = PathFromUtf8(pattern);
    // A different name from the kvfdb.mdb of the window scan, so the two routes keep separate
    // databases in one folder.
    const fs::path headlessDb = work / "headless.mdb";

    // (a): the two take turns, so a slow spell of the machine hits both.
    std::vector<ScanTiming> headlessRuns, windowRuns;
    for (int r = 0; r < repeat; ++r) {
        headlessRuns.push_back(HeadlessScan(list.entries, headlessDb));
        windowRuns.push_back(WindowScan(list.entries, work));
    }
    const ScanTiming& bestWindow = BestRun(windowRuns);
    const ScanTiming& bestHeadless = BestRun(headlessRuns);

    // (b): warm the page cache for both first.
    FindTime(treeDir);
    std::vector<double> findRuns;
    std::vector<AddDirTiming> addRuns;
    for (int r = 0; r < repeat; ++r) {
        // A failed start is left out; its -1 would otherwise win as the shortest time.
        if (const double f = FindTime(treeDir); f >= 0)
            findRuns.push_back(f);
        addRuns.push_back(AddDir(treeDir, work));
    }
    // With no find time at all, NaN takes its place in the table instead of a made-up figure.
    const double bestFind = findRuns.empty() ? std::numeric_limits<double>::quiet_NaN() : BestMs(findRuns);
    const AddDirTiming& bestAdd = BestRun(addRuns);
    std::error_code ec;
    // The error code form does not throw on a failed delete, so the table is still printed.
    fs::remove_all(work, ec);

    auto verdict = [](double ratio, double target) { return Verdict(ratio <= target, "ok"); };
    const double scanRatio = Ratio(bestWindow.ms, bestHeadless.ms);
    const double addRatio = Ratio(bestAdd.ms, bestFind);
    const ScanCounters& c = bestWindow.counters;
    const ScanCounters& h = bestHeadless.counters;
    std::printf("\nbest of %d runs, platform %s\n\n", repeat, qPrintable(QGuiApplication::platformName()));
    std::printf("%-44s %10s  %s\n", "row", "ms", "notes");
    std::printf("%-44s %10.1f  %s; NDB %d/%d VOR %d/%d APT %d/%d\n", "(a) scan through the progress window",
                bestWindow.ms, bestWindow.end.c_str(), c.NDB, c.NDBD, c.VOR, c.VORD, c.APT, c.APTD);
    std::printf("%-44s %10.1f  %s; NDB %d/%d VOR %d/%d APT %d/%d\n", "    headless scan", bestHeadless.ms,
                bestHeadless.end.c_str(), h.NDB, h.NDBD, h.VOR, h.VORD, h.APT, h.APTD);
    // Both routes read the same list into fresh databases, so their counters should agree
    // whichever runs were the fastest.
    std::printf("%-44s %10.2f  target <= %.1f %s%s\n", "    ratio", scanRatio, kScanTarget,
                verdict(scanRatio, kScanTarget), c == h ? "" : "  COUNTERS DIFFER");
    std::printf("%-44s %10.1f  %d entries, %d yields, %zu messages\n",
                "(b) Add Dir, 20000 folders / 100000 files", bestAdd.ms, bestAdd.entries, bestAdd.yields,
                bestAdd.messages);
    std::printf("%-44s %10.1f\n", "    find DIR -iname '*.bgl'", bestFind);
    std::printf("%-44s %10.2f  target <= %.1f %s\n", "    ratio", addRatio, kAddDirTarget,
                verdict(addRatio, kAddDirTarget));
    return 0;
}
