// The Win32 progress window against the headless tool, both under the same
// Windows (or Wine): a generated list scanned through the real windows, up
// to "Scan complete!", against `pilvane-cli.exe scan --list` on the same
// list. Prints one table and exits 0; a missed target is reported, not failed.
// Needs a display (under Wine: tests/win32/with-display.sh runs it on one).
#include "BenchCommon.h"
#include "Controls.h"
#include "Form1.h"
#include "Form2.h"
#include "HostDb.h"
#include "Platform.h"
#include "ProgressForm.h"
#include "ScanRun.h"
#include "SceneryGenerator.h"
#include "Startup.h"
#include "TestSupport.h"
#include "Win32Conversation.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace pilvane;
using namespace pilvane::bench;
using namespace pilvane::win32;
namespace fs = std::filesystem;

// Times one list scanned through real Win32 windows against the same list scanned by a child
// process. WindowScan opens the main window, sends it the messages of button presses and lets
// BenchConversation stand in for the user: it supplies the list, notes when the final message
// comes and closes the progress window. HeadlessScan starts the command-line program with its
// output thrown away and times it to its exit. main alternates the two, takes the best run of each
// and checks the window's counters against the tally kept with the corpus.
constexpr double kScanTarget = 1.2;

constexpr const char* kUsage =
    "Usage: pilvane-bench-ui [--corpus DIR] [--files N] [--records R] [--repeat K]\n"
    "\n"
    "Scans a generated list (3000 small files, 30000 navaids; made in DIR when\n"
    "missing) through the Win32 progress window and with pilvane-cli.exe (beside\n"
    "this program, or in the build's app folder), into fresh databases.\n"
    "\n"
    "  --corpus DIR   default pilvane-bench-win32-corpus in the temporary folder\n"
    "  --files N      files in the list (default 3000)\n"
    "  --records R    navaids in all (default 30000)\n"
    "  --repeat K     runs of each timing; the best one counts (default 3)\n";

// The user: picks the list in Load List File, answers every box with OK and
// presses Exit once the scan has ended.
class BenchConversation : public Win32Conversation {
public:
    // Takes the place of a message box and returns at once. flushProgress runs before the clock is
    // read, so its cost counts as window time. Exit is posted, not sent: it waits in the queue
    // until this call has returned, so the progress window is not closed underneath the code that
    // is reporting to it.
    void message(const std::string& text) override
    {
        flushProgress();
        last = text;
        done = Clock::now();
        // Null until WindowScan has its window; a message during opening is just recorded, and
        // last then explains why no window came.
        if (form)
            if (Form2* p = form->progressWindow())
                PostMessageW(p->handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(p->Command1), BN_CLICKED),
                             reinterpret_cast<LPARAM>(p->Command1));
    }
    bool question(Question, const std::string&) override { return false; }
    std::optional<std::string> chooseFile(FileChoice, const std::string&) override { return list; }
    // Counts the call and then does the real work of the base class, so the timing includes what
    // yielding costs.
    void yield() override
    {
        ++yields;
        Win32Conversation::yield();
    }

    // Not owned. WindowScan holds the form and sets this pointer once the window exists.
    Form1* form = nullptr;
    std::string list, last;
    Clock::time_point done{};
    long yields = 0;
};

// A headless run fills in just ms and end; its counters and yields keep their defaults.
struct Timing {
    double ms = 0;
    std::string end;
    ScanCounters counters;
    long yields = 0;
};

// Scan pressed in the main window, up to the completion message, less the
// fixed half second the progress window waits before its timer starts the run.
Timing WindowScan(const fs::path& list, const fs::path& program)
{
    FreshDatabase(program / "kvfdb.mdb");
    // Declared before the form that is opened on it, so it is destroyed after the form.
    BenchConversation ui;
    ui.list = PathToUtf8(list);
    std::unique_ptr<Form1> form = OpenMainWindow(ui, program, SW_SHOW);
    Timing t;
    if (!form) {
        t.end = "no window: " + ui.last;
        return t;
    }
    ui.form = form.get();
    // Replaces the form's end action with one that does nothing, as main still has runs to do and
    // a table to print after this window.
    form->setEndAction([] {});
    // The same message Windows sends when a button is clicked: control id in the low word,
    // BN_CLICKED in the high word, the button's handle in lParam. SendMessageW waits for the
    // handler, which asks chooseFile for the list.
    SendMessageW(form->handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(form->Command5), BN_CLICKED),
                 reinterpret_cast<LPARAM>(form->Command5));
    // Handles messages left over from opening and loading before the clock starts, so they are not
    // charged to the scan.
    PumpMessages();
    const auto t0 = Clock::now();
    // The next line reads ui.done, so it relies on this call not returning until the scan has
    // given its final message.
    SendMessageW(form->handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(form->Command2), BN_CLICKED),
                 reinterpret_cast<LPARAM>(form->Command2));
    t.ms = Ms(ui.done - t0) - forms::kTimer1Interval;
    t.end = ui.last == kScanCompleteMessage ? "completed" : "ended early: " + ui.last;
    t.counters = form->logic().Counters;
    t.yields = ui.yields;
    return t;
}

// pilvane-cli.exe beside this program, or where the build puts it.
fs::path CliProgram()
{
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path folder = fs::path(self).parent_path();
    // For a program in build/bench this tries build/bench first and build/app second.
    for (const fs::path& cli : {folder / "pilvane-cli.exe", folder.parent_path() / "app" / "pilvane-cli.exe"})
        if (fs::exists(cli))
            return cli;
    // Neither exists: the first path is returned anyway, so that HeadlessScan can name it when the
    // start fails.
    return folder / "pilvane-cli.exe";
}

// pilvane-cli.exe, scanning the same list into a fresh
// database: the process's whole life, as a user would time it.
Timing HeadlessScan(const fs::path& list, const fs::path& db)
{
    FreshDatabase(db);
    const fs::path cli = CliProgram();
    // Each path is in quotes so that spaces do not split it. The program's own path comes first
    // because the child reads that place as its name.
    std::wstring command = L"\"" + cli.wstring() + L"\" scan --db \"" + db.wstring() + L"\" --list \"" +
                           list.wstring() + L"\"";
    // TRUE marks the NUL handle as inheritable; without that the child could not use it for its
    // output.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // Makes the three standard handles below count. It also needs handle inheritance, the TRUE
    // passed to CreateProcessW.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = nul;
    si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    Timing t;
    const auto t0 = Clock::now();
    // CreateProcessW may write to the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(cli.wstring().c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(nul);
        t.end = "cannot start " + PathToUtf8(cli);
        return t;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    t.ms = Ms(Clock::now() - t0);
    // Starts as a failure, so the run is not called completed if the exit code cannot be read.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    // The thread and process handles are both ours to close, and the process handle is needed
    // until the exit code has been read.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(nul);
    t.end = code == 0 ? "completed" : "exit status " + std::to_string(code);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path corpusDir = fs::temp_directory_path() / "pilvane-bench-win32-corpus";
    // The first two figures are the defaults for --files and --records and must match the usage
    // text.
    scenery::Options options{3000, 30000, 4096, 5, 1};
    int repeat = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        if (a == "--corpus")
            corpusDir = PathFromUtf8(argv[++i]);
        else if (a == "--files")
            options.files = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
        else if (a == "--records")
            options.records = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
        else if (a == "--repeat")
            repeat = std::max(1, std::atoi(argv[++i]));
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }

    // The options go along with the folder, as --files and --records may ask for a different
    // corpus from the one already there.
    std::optional<scenery::Corpus> corpus = ExistingCorpus(corpusDir, options);
    if (!corpus) {
        std::printf("making the corpus in %s ...\n", PathToUtf8(corpusDir).c_str());
        std::fflush(stdout);
        corpus = scenery::Generate(corpusDir, options);
    }
    // The process id keeps benchmarks running at the same time out of each other's databases.
    const fs::path work = fs::temp_directory_path() / ("pilvane-bench-ui-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(work);

    // The two take turns, so a slow spell of the machine hits both.
    std::vector<Timing> windowRuns, headlessRuns;
    for (int r = 0; r < repeat; ++r) {
        headlessRuns.push_back(HeadlessScan(corpus->list, work / "headless.mdb"));
        windowRuns.push_back(WindowScan(corpus->list, work));
    }
    const Timing& bestWindow = BestRun(windowRuns);
    const Timing& bestHeadless = BestRun(headlessRuns);
    std::error_code ec;
    fs::remove_all(work, ec);

    // The headless output goes to NUL, so there are no counters from that side to compare; the
    // generator's tally says what the scan should have found, duplicates included.
    const scenery::Tally& k = corpus->tally;
    const ScanCounters& c = bestWindow.counters;
    const bool countsRight = c.NDB == k.ndb && c.VOR == k.vor && c.APT == k.airport && c.NDBD == k.ndbDup &&
                             c.VORD == k.vorDup && c.APTD == k.airportDup;
    // A ratio of 1.15 meets the 1.2 target and 1.25 misses it.
    const double ratio = Ratio(bestWindow.ms, bestHeadless.ms);
    std::printf("\nbest of %d runs; %zu files, %zu navaids\n\n", repeat, options.files, options.records);
    std::printf("%-44s %10s  %s\n", "row", "ms", "notes");
    std::printf("%-44s %10.1f  %s; NDB %d/%d VOR %d/%d APT %d/%d; %ld yields%s\n",
                "scan through the Win32 progress window", bestWindow.ms, bestWindow.end.c_str(), c.NDB, c.NDBD, c.VOR,
                c.VORD, c.APT, c.APTD, bestWindow.yields, countsRight ? "" : "  COUNTERS DIFFER FROM THE CORPUS");
    std::printf("%-44s %10.1f  %s\n", "pilvane-cli.exe scan --list", bestHeadless.ms, bestHeadless.end.c_str());
    std::printf("%-44s %10.2f  target <= %.1f %s\n", "ratio", ratio, kScanTarget,
                Verdict(ratio <= kScanTarget, "ok"));
    return 0;
}
