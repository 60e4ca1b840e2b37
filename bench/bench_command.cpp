// Times two commands as a user meets them against the least their work can
// cost: the whole `pilvane-cli scan` process against a plain SQLite insert
// of the same rows, and Add Dir's folder search against a std::filesystem
// walk that lists the same files. Medians of alternating runs; prints one
// table and exits 0 when it could measure (missed targets show as MISSED).
#include "BenchCommon.h"
#include "BglReader.h"
#include "FakeViews.h"
#include "HostDb.h"
#include "HostSchema.h"
#include "ListFile.h"
#include "MainForm.h"
#include "Platform.h"
#include "ScriptedConversation.h"
#include "SceneryGenerator.h"
#include "TestSupport.h"
#include "WpsRow.h"


#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare environ; RunCommand passes it on so that the child
// gets this process's environment.
extern char** environ;

namespace {

using namespace pilvane;
using namespace pilvane::bench;
namespace fs = std::filesystem;

// Upper limits for the ratio of the two medians: a scan of 120 ms against an insert loop of 100 ms
// gives 1.20 and meets the first. They decide the printed verdict, not the exit code.
constexpr double kScanTarget = 1.25;
constexpr double kAddDirTarget = 1.5;

constexpr const char* kUsage =
    "Usage: pilvane-bench-command [--cli PATH] [--corpus DIR] [--files N] [--records R]\n"
    "                             [--tree DIR] [--folders N] [--runs K] [--only scan|adddir]\n"
    "\n"
    "Times the whole `pilvane-cli scan --list` process into a fresh database against\n"
    "a plain SQLite loop inserting the rows it stores into a fresh database, and\n"
    "Add Dir's folder search against a std::filesystem walk listing the same *.bgl\n"
    "files. Each pair takes turns K times; the medians are compared.\n"
    "\n"
    "  --cli PATH      the pilvane-cli to time (default: the build's app/pilvane-cli)\n"
    "  --corpus DIR    scan corpus (default /tmp/pilvane-bench-corpus, shared with\n"
    "                  pilvane-bench-scan)\n"
    "  --files N       files in the corpus (default 2000)\n"
    "  --records R     navaid records over all files (default 100000)\n"
    "  --tree DIR      folder tree for Add Dir (default /tmp/pilvane-bench-tree)\n"
    "  --folders N     folders in the tree (default 20000)\n"
    "  --runs K        turns of each pair (default 5)\n"
    "  --only WHAT     time only the scan or only Add Dir\n";

struct Settings {
    // Has no default here, because it depends on where this program lies; main fills it in before
    // it reads the options.
    fs::path cli;
    fs::path corpus = "/tmp/pilvane-bench-corpus";
    scenery::Options corpusOptions{2000, 100000, 204800, 5, 1};
    fs::path tree = "/tmp/pilvane-bench-tree";
    size_t folders = 20000;
    int runs = 5;
    bool scan = true, addDir = true;
};

// ---- the scan ------------------------------------------------------------------

// The plain loop of the same rows, open to close; returns the milliseconds.
double InsertRows(const std::vector<WpsRow>& rows, const fs::path& path)
{
    // The clock spans the whole call, so opening, committing and closing the database count, as
    // they do in the command's own time.
    const auto t0 = Clock::now();
    InsertRowsPlainly(rows, path);
    return Ms(Clock::now() - t0);
}

struct CommandRun {
    double ms = 0;
    double cpuMs = 0; // user and system time of all its threads
    // In KiB, the unit in which Linux reports ru_maxrss; -1 until a child has been waited for.
    long maxRssKb = -1;
};

double CpuMs(const struct rusage& u)
{
    // Seconds and microseconds are summed apart and then joined: 1 s user with 500000 us and 0 s
    // system with 250000 us give 1000 + 750 = 1750 ms.
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// The command as a child process, its output thrown away, timed from the
// spawn to its end.
CommandRun RunCommand(const std::vector<std::string>& args)
{
    // The pointers borrow the strings in args, which must stay unchanged until the spawn returns.
    // The cast is needed because posix_spawn takes char* const[], and the list must end with a
    // null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These run in the child before the program starts. With /dev/null as its input, a command
    // that tries to read gets end of file instead of waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    // posix_spawn takes a path and does not search PATH. It returns the error number itself and
    // need not set errno, which is why the message below uses rc.
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    // Released before rc is looked at, so the failing path frees the actions too.
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    int status = 0;
    struct rusage usage{};
    // wait4 gives the usage of this one child. RUSAGE_CHILDREN would add up all earlier turns, and
    // its peak memory would be the largest of them.
    if (::wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("wait4 failed");
    CommandRun r;
    r.ms = Ms(Clock::now() - t0);
    r.maxRssKb = usage.ru_maxrss;
    r.cpuMs = CpuMs(usage);
    // A child ended by a signal or with a non-zero code throws here, so the time of a failed scan
    // never enters the medians.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " did not complete the scan (status " + std::to_string(status) + ")");
    return r;
}

void BenchScan(const Settings& s)
{
    // A corpus left by an earlier run with the same options saves generating it again. After
    // generating, the same lookup runs once more, so a new corpus passes the same check as an old
    // one.
    std::optional<scenery::Corpus> corpus = ExistingCorpus(s.corpus, s.corpusOptions);
    if (!corpus) {
        std::fprintf(stderr, "Generating the corpus in %s ...\n", PathToUtf8(s.corpus).c_str());
        scenery::Generate(s.corpus, s.corpusOptions);
        corpus = ExistingCorpus(s.corpus, s.corpusOptions);
        if (!corpus)
            throw std::runtime_error("the corpus in " + PathToUtf8(s.corpus) + " is incomplete");
    }
    const ListFileResult list = ReadListFile(corpus->list);
    if (!list.ok)
        throw std::runtime_error("cannot read " + PathToUtf8(corpus->list) + ": " + list.error);
    std::fprintf(stderr, "Decoding the rows of %zu files ...\n", list.entries.size());
    // Decoded once and outside the clock: the insert loop is charged with database work alone,
    // while the command's time also holds its start, reading the list and decoding.
    const std::vector<WpsRow> rows = DecodeRows(list.entries); // also warms the page cache

    DatabaseFolder dbs;
    std::vector<double> commandMs, insertMs, commandCpu, insertCpu;
    long peakKb = 0;
    int64_t commandRows = -1, insertRows = -1;
    // The two sides alternate within each turn, so a slow spell of the machine tends to hit both.
    // Each database is removed before the next is made, which keeps one turn's files from piling
    // up on the next.
    for (int i = 0; i < s.runs; ++i) {
        std::fprintf(stderr, "Turn %d of %d ...\n", i + 1, s.runs);
        const fs::path a = dbs.fresh("command.mdb");
        const CommandRun run =
            RunCommand({PathToUtf8(s.cli), "scan", "--db", PathToUtf8(a), "--list", PathToUtf8(corpus->list)});
        commandMs.push_back(run.ms);
        commandCpu.push_back(run.cpuMs);
        peakKb = std::max(peakKb, run.maxRssKb);
        // Counted after the timing. Only the last turn's count is kept, to compare with the insert
        // loop's count in the table.
        commandRows = test::CountRows(a);
        DatabaseFolder::remove(a);

        const fs::path b = dbs.fresh("insert.mdb");
        // The loop runs inside this process, so its CPU time is the difference of two readings
        // rather than a figure from wait4.
        const double cpu0 = ThreadCpuMs();
        insertMs.push_back(InsertRows(rows, b));
        insertCpu.push_back(ThreadCpuMs() - cpu0);
        insertRows = test::CountRows(b);
        DatabaseFolder::remove(b);
    }
    const double ratio = Ratio(Median(commandMs), Median(insertMs));
    // From KiB to MiB: a peak of 51200 gives 50.0. The peak is the highest over all turns, not a
    // median.
    const double peakMb = static_cast<double>(peakKb) / 1024.0;
    std::printf("Scan: %zu files, %zu records, %zu rows decoded; %s\n", list.entries.size(),
                corpus->options.records, rows.size(), PathToUtf8(s.cli).c_str());
    std::printf("  %-34s %10s  %s\n", "", "median ms", "runs (ms)");
    std::printf("  %-34s %10.0f  %s\n", "pilvane-cli scan --list (process)", Median(commandMs),
                RunList(commandMs, 0).c_str());
    std::printf("  %-34s %10.0f  %s\n", "plain insert loop, one transaction", Median(insertMs),
                RunList(insertMs, 0).c_str());
    std::printf("  ratio %.2f (target <= %.2f: %s)\n", ratio, kScanTarget, Verdict(ratio <= kScanTarget));
    std::printf("  CPU time (user + system, median ms): command %.0f, insert loop %.0f\n", Median(commandCpu),
                Median(insertCpu));
    std::printf("  rows stored: command %lld, insert loop %lld (%s)\n", static_cast<long long>(commandRows),
                static_cast<long long>(insertRows), commandRows == insertRows ? "same" : "DIFFERENT");
    std::printf("  peak memory of the command %.1f MB (target < %.0f MB: %s)\n", peakMb, kMemoryTargetMb,
                Verdict(peakMb < kMemoryTargetMb));
}

// ---- Add Dir -------------------------------------------------------------------

// Two levels of folders; every second leaf holds a scenery file, every
// fifth a text file. Made once and kept while its size matches.
void MakeTree(const fs::path& root, size_t folders)
{
    const fs::path stamp = root / ".made";
    {
        // The scope closes the stamp before remove_all deletes the folder around it. A missing or
        // unreadable stamp fails the extraction and leads to a new tree.
        std::ifstream in(stamp);
        size_t made = 0;
        if (in >> made && made == folders)
            return;
    }
    std::fprintf(stderr, "Making %zu folders in %s ...\n", folders, PathToUtf8(root).c_str());
    fs::remove_all(root);
    const size_t top = 100;
    // Each region counts as a folder itself, hence the minus one: 20000 folders give 199 leaves in
    // each of 100 regions, 200 with the region. The count must be at least 100, or the unsigned
    // subtraction wraps; main accepts no less than 200.
    const size_t perTop = folders / top - 1;
    size_t leaf = 0;
    for (size_t t = 0; t < top; ++t) {
        const fs::path upper = root / ("region" + std::to_string(t));
        fs::create_directories(upper);
        // The upper-case extension here and the lower-case one in the leaves put both spellings
        // into the tree.
        test::WriteBytes(upper / ("top" + std::to_string(t) + ".BGL"), "x");
        // leaf runs on across the regions while l starts again, so file names in the leaves stay
        // unique. With 20000 folders there are 19900 leaves, and so 9950 + 100 = 10050 scenery
        // files.
        for (size_t l = 0; l < perTop; ++l, ++leaf) {
            const fs::path folder = upper / ("scenery" + std::to_string(l));
            fs::create_directory(folder);
            if (leaf % 2 == 0)
                test::WriteBytes(folder / ("area" + std::to_string(leaf) + ".bgl"), "x");
            if (leaf % 5 == 0)
                test::WriteBytes(folder / "readme.txt", "x");
        }
    }
    // Written last: a build that was interrupted leaves no stamp, and the next run starts the tree
    // afresh.
    std::ofstream(stamp) << folders;
}

// The least a search for the same files can cost: the plain walk the tests
// compare Add Dir with (test::WalkBglFiles).
void BenchAddDir(const Settings& s)
{
    MakeTree(s.tree, s.folders);
    test::TempDir program;
    // Form_Load must find a host database in the program folder, or the loop below throws.
    test::MakeHostDb(program / "kvfdb.mdb");

    std::vector<double> searchMs, walkMs;
    size_t searchFound = 0, walkFound = 0;
    std::vector<std::string> walked;
    test::WalkBglFiles(s.tree, walked); // warms the cache of the folders
    for (int i = 0; i < s.runs; ++i) {
        {
            // A new form for each turn starts with an empty list, so searchFound counts the files
            // of one search rather than of all turns so far. Loading it and opening the folder
            // stay outside the clock.
            test::ScriptedConversation ui;
            test::FakeMainView view;
            forms::MainForm form(view, ui, program.path());
            if (!form.Form_Load())
                throw std::runtime_error("the form found no host database");
            std::string error;
            if (!view.openFolder(PathToUtf8(s.tree), view.drive(), error))
                throw std::runtime_error("cannot open " + PathToUtf8(s.tree) + ": " + error);
            const auto t0 = Clock::now();
            form.Command7_Click();
            searchMs.push_back(Ms(Clock::now() - t0));
            searchFound = form.listEntries().size();
        }
        {
            const auto t0 = Clock::now();
            // Starts empty inside the timed span, so the cost of growing the list belongs to the
            // walk as well.
            std::vector<std::string> found;
            test::WalkBglFiles(s.tree, found);
            walkMs.push_back(Ms(Clock::now() - t0));
            walkFound = found.size();
        }
    }
    const double ratio = Ratio(Median(searchMs), Median(walkMs));
    std::printf("Add Dir: %zu folders in %s\n", s.folders, PathToUtf8(s.tree).c_str());
    std::printf("  %-34s %10s  %s\n", "", "median ms", "runs (ms)");
    std::printf("  %-34s %10.0f  %s\n", "Add Dir (MainForm, fake view)", Median(searchMs), RunList(searchMs, 0).c_str());
    std::printf("  %-34s %10.0f  %s\n", "std::filesystem walk", Median(walkMs), RunList(walkMs, 0).c_str());
    std::printf("  ratio %.2f (target <= %.2f: %s)\n", ratio, kAddDirTarget, Verdict(ratio <= kAddDirTarget));
    std::printf("  files found: Add Dir %zu, walk %zu (%s)\n", searchFound, walkFound,
                searchFound == walkFound ? "same" : "DIFFERENT");
}

} // namespace

int main(int argc, char** argv)
{
    Settings s;
    // The link names the running program. Two steps up lead from build/bench/pilvane-bench-command
    // to build, and so to build/app/pilvane-cli.
    s.cli = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "pilvane-cli";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Must come before argv[++i], which takes the value for granted; --help needs none and is
        // handled above.
        if (i + 1 >= argc)
            return UsageError("pilvane-bench-command", arg + " needs a value");
        const char* value = argv[++i];
        uint64_t n = 0;
        // The order of the tests matters. Options that take text come first; whatever is left must
        // be a number above zero, so --runs gives at least one turn to take a median of. An
        // unknown word after --only fails as a number, and --folders 199 falls through to the last
        // error.
        if (arg == "--cli")
            s.cli = fs::absolute(value);
        else if (arg == "--corpus")
            s.corpus = fs::absolute(value);
        else if (arg == "--tree")
            s.tree = fs::absolute(value);
        else if (arg == "--only" && std::string(value) == "scan")
            s.addDir = false;
        else if (arg == "--only" && std::string(value) == "adddir")
            s.scan = false;
        else if (!ParseNumber(value, n) || n == 0)
            return UsageError("pilvane-bench-command", "bad option or value: " + arg + " " + value);
        else if (arg == "--files")
            s.corpusOptions.files = n;
        else if (arg == "--records")
            s.corpusOptions.records = n;
        else if (arg == "--folders" && n >= 200)
            s.folders = n;
        else if (arg == "--runs")
            s.runs = static_cast<int>(n);
        else
            return UsageError("pilvane-bench-command", "bad option or value: " + arg + " " + value);
    }
    // A failure in the scan also skips Add Dir and ends with exit code 1; a missed target is no
    // exception and still ends with 0.
    try {
        if (s.scan)
            BenchScan(s);
        if (s.addDir)
            BenchAddDir(s);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pilvane-bench-command: %s\n", e.what());
        return 1;
    }
    return 0;
}
