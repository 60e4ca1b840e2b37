// Times the headless scan against a plain SQLite insert loop of the same
// rows, and the BGL reader against reading every file whole, on a synthetic
// corpus the size of a large scenery library; then the same on a corpus
// whose files take turns between the old format and the newer one of FS2004
// and later (written by pilvane-make-scenery --format mixed). Prints one
// table for each corpus and exits 0; missed targets are reported, not failed.
#include "BenchCommon.h"
#include "BglReader.h"
#include "HostDb.h"
#include "HostSchema.h"
#include "ListFile.h"
#include "NavaidWriter.h"
#include "Platform.h"
#include "ScanRun.h"
#include "ScriptedConversation.h"
#include "SceneryGenerator.h"
#include "Text.h"
#include "WpsInserter.h"
#include "WpsRow.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable itself. Both posix_spawn calls below
// pass it on, so the children run with this process's environment.
extern char** environ;

namespace {

using namespace pilvane;
using namespace pilvane::bench;
namespace fs = std::filesystem;

// The tables print the limits as literal text ("<= 1.5", "<= 2", "<= 1.15") beside a verdict
// worked out from these constants, so a changed constant needs its text in RunOld or RunMixed
// changed as well.
constexpr double kScanTarget = 1.5;
constexpr double kReaderTarget = 2.0;
constexpr double kMixedScanTarget = 1.15; // the mixed corpus's scan against its DB-only insert
// RunOld appends a database file's path to this and hands the whole string to the scan in place of
// a plain path, which is how (d) selects the ODBC engine.
const std::string kOdbcPrefix = "odbc:Driver=SQLite3;Database=";

// The defaults and the 16 option lines are plain text. Keep them in step with the initializers in
// Settings and the range checks in main.
constexpr const char* kUsage =
    "Usage: pilvane-bench-scan [--corpus DIR] [--mixed-corpus DIR] [--files N] [--records R]\n"
    "                          [--padding BYTES] [--duplicates PERCENT] [--seed S] [--repeat K]\n"
    "                          [--only old|newer]\n"
    "\n"
    "Times (a) the scan of a corpus into a fresh host database against (b) a plain\n"
    "SQLite loop inserting the same rows, and (c) the BGL reader against opening\n"
    "and reading every file whole, and (d) the scan of (a) through the ODBC engine\n"
    "with the SQLite ODBC driver. Also reports the peak memory of (a).\n"
    "Then, on a mixed corpus of the same settings whose every second file is of\n"
    "the newer format: the reader on (e) its old-format and (f) its newer-format\n"
    "files, and (g) its scan against (h) a plain SQLite loop of the same rows.\n"
    "A corpus folder is generated when it does not hold a corpus with these\n"
    "settings; the mixed one by pilvane-make-scenery, from the build's tools folder.\n"
    "\n"
    "  --corpus DIR           corpus folder (default /tmp/pilvane-bench-corpus)\n"
    "  --mixed-corpus DIR     mixed corpus folder (default /tmp/pilvane-bench-corpus-mixed)\n"
    "  --files N              files in the corpus (default 2000)\n"
    "  --records R            navaid records over all files (default 100000)\n"
    "  --padding BYTES        size of each file (default 204800)\n"
    "  --duplicates PERCENT   records repeating an earlier one (default 5)\n"
    "  --seed S               corpus seed (default 1)\n"
    "  --repeat K             runs of each timing; the best one counts (default 3)\n"
    "  --only old|newer       only the old corpus, (a) to (d); or only the mixed one, (e) to (h)\n";

struct Settings {
    fs::path corpus = "/tmp/pilvane-bench-corpus";
    fs::path mixedCorpus = "/tmp/pilvane-bench-corpus-mixed";
    // The order is files, records, padding in bytes, duplicate percentage, seed, the same values
    // the usage text gives as defaults. Both corpora are made from this one set, which keeps their
    // figures comparable.
    scenery::Options corpusOptions{2000, 100000, 204800, 5, 1};
    int repeat = 3;
    // Both parts run by default. The --only option sets exactly one of the two, so Run has at
    // least one corpus to work on.
    bool old = true, newer = true;
};

// Read-class and write-class system calls of this process, from
// /proc/self/io. Reading that file costs one read call itself, which
// Calibrate() measures and Since() takes off.
struct IoCount {
    int64_t reads = 0, readBytes = 0, writes = 0;
};

// Takes a snapshot of the counters with a single read call. Differences between two snapshots are
// what matters; a file that cannot be opened or read gives a snapshot of zeros.
IoCount ReadIo()
{
    IoCount io;
    const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return io;
    char buf[1024];
    // One read with a buffer large enough for the whole text keeps the snapshot's own cost the
    // same each time, which the calibration relies on. The byte held back leaves room for the
    // terminator that strstr needs.
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return io;
    buf[n] = '\0';
    // The name passed in includes its colon, and atoll skips the blanks behind it, so "syscr: 42"
    // gives 42. A name that does not occur gives 0.
    auto field = [&](const char* name) -> int64_t {
        const char* at = std::strstr(buf, name);
        return at ? std::atoll(at + std::strlen(name)) : 0;
    };
    io.reads = field("syscr:");
    // The rchar figure counts bytes handed over by read calls, including those served from the
    // page cache. It therefore still measures the reader's appetite when the disk is not touched
    // at all.
    io.readBytes = field("rchar:");
    io.writes = field("syscw:");
    return io;
}

// Zero until CalibrateIo has run. Run calls that first, because Since subtracts this from each
// measurement.
IoCount g_ioOverhead;

void CalibrateIo()
{
    // The second snapshot sees the read call made by the first, so with nothing between them their
    // difference is the price of one snapshot. If the two differ by one read, one read comes off
    // every later measurement.
    const IoCount a = ReadIo();
    const IoCount b = ReadIo();
    g_ioOverhead = {b.reads - a.reads, b.readBytes - a.readBytes, b.writes - a.writes};
}

IoCount Since(const IoCount& before)
{
    // The span from before to now contains the read made for before itself, which is why exactly
    // one overhead is subtracted. Take the first snapshot before starting a clock and call this
    // after stopping it, as the passes below do, so that neither read is timed.
    const IoCount now = ReadIo();
    return {now.reads - before.reads - g_ioOverhead.reads, now.readBytes - before.readBytes - g_ioOverhead.readBytes,
            now.writes - before.writes - g_ioOverhead.writes};
}

// Resident high-water mark of this process in kB: per address space, so a
// freshly executed child sees only its own.
long VmHwmKb()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    // Stays -1 when the file has no such line, the same answer as when it cannot be opened.
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

// ---- temporary databases --------------------------------------------------

// Every row of WPS in insertion order, folded into one number, to show that
// two ways of filling the table left the same table behind.
struct TableSummary {
    // The value -1 means the table could not be read, as opposed to 0 for a table that is empty.
    // The comparison of the two tables insists on rows >= 0, so two unreadable databases do not
    // pass as identical.
    int64_t rows = -1;
    uint64_t hash = 0;
};

// Opens the finished database read-only and runs outside any timed span. Callers must call it
// before they remove the file.
TableSummary Summarize(const fs::path& path)
{
    TableSummary t;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(PathToUtf8(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and that handle still has to
        // be closed. Closing a null one does nothing.
        sqlite3_close(db);
        return t;
    }
    sqlite3_stmt* stmt = nullptr;
    // Sorting by ID makes the order of insertion part of the hash: the same rows stored in another
    // order give another number. The column typeof(Frequency) tells a number from a text that
    // reads the same, which the bytes of the value alone would not. Group is quoted because it is
    // an SQL keyword.
    const char* sql = "SELECT Name, \"Group\", Type, NS, WE, Lat, Lon, Frequency, typeof(Frequency) FROM WPS ORDER BY ID";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        t.rows = 0;
        // This start value and the multiplier below are those of the 64-bit FNV-1a hash, which
        // xors in one byte and then multiplies.
        t.hash = 0xCBF29CE484222325ull;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++t.rows;
            for (int c = 0; c < 9; ++c) {
                // The text is fetched before its length, so that the length is that of the UTF-8
                // form. A NULL column gives a null pointer with length 0, and the loop below then
                // never touches the pointer.
                const auto* text = sqlite3_column_text(stmt, c);
                const int n = sqlite3_column_bytes(stmt, c);
                for (int i = 0; i < n; ++i)
                    t.hash = (t.hash ^ text[i]) * 0x100000001B3ull;
                // A separator after each column keeps the column borders in the hash. Without it
                // "AB" followed by "C" would give the same number as "A" followed by "BC".
                t.hash = (t.hash ^ 0x1F) * 0x100000001B3ull;
            }
        }
    }
    // Also reached when preparing failed. The statement is null then, and finalizing null does
    // nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return t;
}

// ---- (a) the scan -----------------------------------------------------------

struct ScanRunResult {
    ScanOutcome outcome;
    ScanCounters counters;
    double ms = 0;
    IoCount io;
};

// Times one complete scan and reports its outcome without judging it. The callers look at the
// outcome, since a scan that failed is fatal for (a) and (g) but merely turns (d) into a note. The
// db argument may be a file's path or the ODBC string built in RunOld.
ScanRunResult RunScan(const std::vector<std::string>& entries, const fs::path& db)
{
    ScanRequest request;
    request.files = entries;
    // The cast holds for corpora made here, because --files is limited to 32767, the largest value
    // an int16_t can take.
    request.fileTotal = static_cast<int16_t>(entries.size());
    request.databasePath = db;
    request.programFolder = ProgramFolder();
    test::ScriptedConversation window; // the progress nobody looks at
    ScanRunResult r;
    const IoCount before = ReadIo();
    const auto t0 = Clock::now();
    r.outcome = ScanFiles(window, request, r.counters);
    // The clock is stopped before Since reads the counters, so the bookkeeping is not part of the
    // time.
    r.ms = Ms(Clock::now() - t0);
    r.io = Since(before);
    return r;
}

// The child run that measures memory: prints its counters, time and own
// high-water mark on one line.
int OnlyScan(const std::string& list, const std::string& db)
{
    // Failing to read the list is reported on standard output, since that is the pipe the parent
    // listens to. The line does not start with "ok", so the parent cannot parse it and shows it as
    // the error text.
    const ListFileResult files = ReadListFile(PathFromUtf8(list));
    if (!files.ok) {
        std::printf("error cannot read %s\n", list.c_str());
        return 1;
    }
    const ScanRunResult r = RunScan(files.entries, PathFromUtf8(db));
    const ScanCounters& c = r.counters;
    // ScanInChild parses this line with sscanf and wants nine values in this order: six counters,
    // milliseconds, kB and the result's number. A field added or moved here must be changed there
    // too. The high-water mark is read after the scan has returned, so it covers the whole of it.
    std::printf("ok %d %d %d %d %d %d %.3f %ld %d\n", c.NDB, c.NDBD, c.VOR, c.VORD, c.APT, c.APTD, r.ms, VmHwmKb(),
                static_cast<int>(r.outcome.result));
    return 0;
}

// The field ok is set when the child's line held all nine values and the child exited with 0;
// otherwise the figures may still be the defaults. Of the two peaks, vmHwmKb is what the child
// read about itself and maxRssKb is what the kernel reported on its exit.
struct ChildScan {
    bool ok = false;
    ScanCounters counters;
    double ms = 0;
    long vmHwmKb = -1;
    long maxRssKb = -1;
    int result = -1;
    std::string error;
};

// Runs (a) in a freshly executed copy of this program so its peak memory is
// its own. The kernel still folds the parent's high-water mark at the time
// of the spawn into the child's ru_maxrss, so this runs while we are small.
ChildScan ScanInChild(const fs::path& list, const fs::path& db)
{
    ChildScan c;
    // Resolving this link gives the path of the running executable whatever argv[0] or the working
    // directory is.
    const std::string self = PathToUtf8(fs::read_symlink("/proc/self/exe"));
    const std::string listText = PathToUtf8(list), dbText = PathToUtf8(db);
    // The casts are needed because posix_spawn takes pointers to non-const characters, though it
    // does not change the strings. The pointers lead into self, listText and dbText, which must
    // live until the spawn has returned.
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--only-scan"),
                    const_cast<char*>(listText.c_str()), const_cast<char*>(dbText.c_str()), nullptr};
    int fds[2];
    // Both ends are close-on-exec, so the new program does not inherit them. What it keeps is the
    // copy on descriptor 1 made by the dup2 action, since a duplicated descriptor does not carry
    // that flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        c.error = "pipe failed";
        return c;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[512];
        // Reads until end of file, which comes when the child has exited. This depends on the
        // parent having closed its own copy of the write end just above; with that copy open the
        // loop would wait for ever. Reading before waiting also means the child can never be stuck
        // on a full pipe.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            out.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    // Checked only after both ends of the pipe are closed, so a failed spawn leaks no descriptor.
    // The error number is the return value of posix_spawn, not errno.
    if (rc != 0) {
        c.error = std::string("cannot start the child: ") + std::strerror(rc);
        return c;
    }
    int status = 0;
    struct rusage usage{};
    // Used in place of waitpid because it returns the resource usage of this one child.
    // RUSAGE_CHILDREN would give a maximum over the children waited for so far, the corpus
    // generators among them.
    if (::wait4(pid, &status, 0, &usage) != pid) {
        c.error = "wait4 failed";
        return c;
    }
    c.maxRssKb = usage.ru_maxrss; // kB on Linux
    ScanCounters& k = c.counters;
    // The count of 9 ensures that every field was converted; a shorter or different line ends up
    // in the error text. The exit status is looked at only after WIFEXITED, as a child killed by a
    // signal has no exit code.
    if (std::sscanf(out.c_str(), "ok %d %d %d %d %d %d %lf %ld %d", &k.NDB, &k.NDBD, &k.VOR, &k.VORD, &k.APT, &k.APTD,
                    &c.ms, &c.vmHwmKb, &c.result) == 9)
        c.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    else
        c.error = "unexpected child output: " + out;
    return c;
}

// The child scan's peak memory against the target, or why it is unknown.
void PrintPeakMemory(const char* label, const ChildScan& child)
{
    // Turns kB into MB, so 30720 becomes 30.0. Without a successful child the figure means
    // nothing, and the branch below prints the error in its place.
    const double childMb = static_cast<double>(child.maxRssKb) / 1024.0;
    if (child.ok)
        std::printf("  %-40s %8.1f MB   %-8s %s\n", label, childMb, "< 50 MB", Verdict(childMb < kMemoryTargetMb));
    else
        std::printf("  %-40s %10s   %-8s %s\n", label, "n/a", "< 50 MB", child.error.c_str());
}

// ---- (b) the plain insert loop ---------------------------------------------

struct InsertRunResult {
    bool ok = false;
    std::string error;
    ScanCounters counters;
    double ms = 0;
    IoCount io;
};

// Failures come back in the result instead of as an exception, so that the caller can remove the
// database before it gives up.
InsertRunResult InsertRows(const std::vector<WpsRow>& rows, const fs::path& path, const PlainInsertOptions& options = {})
{
    InsertRunResult r;
    const IoCount before = ReadIo();
    const auto t0 = Clock::now();
    try {
        r.counters = InsertRowsPlainly(rows, path, options).counters;
    } catch (const std::exception& e) {
        r.error = e.what();
        // The time stays 0 here, which would look like the best run of all. Both callers throw
        // when ok is false, so it does not get into the timings.
        return r;
    }
    r.ms = Ms(Clock::now() - t0);
    r.io = Since(before);
    r.ok = true;
    return r;
}

// The scan and the plain insert of the same rows, taking turns: each into a
// fresh database, the tables of the first turn kept for comparing.
struct Turns {
    std::vector<ScanRunResult> scans;
    std::vector<InsertRunResult> inserts;
    // Filled on the first turn only. The tables of later turns are not compared, but their
    // counters are.
    TableSummary scanTable, insertTable;

    // prefix: of the databases' names; what: the scan, in its error.
    void take(const DatabaseFolder& dbs, const std::string& prefix, const std::string& what,
              const std::vector<std::string>& entries, const std::vector<WpsRow>& rows)
    {
        // Must be worked out before the push_back below, after which scans is no longer empty.
        const bool first = scans.empty();
        const fs::path scanDb = dbs.fresh(prefix + "scan.mdb");
        scans.push_back(RunScan(entries, scanDb));
        // Reads the table while the file still exists, and after RunScan has stopped its clock.
        if (first)
            scanTable = Summarize(scanDb);
        // Removing comes before the check of the outcome, so the database of a failed scan goes as
        // well.
        DatabaseFolder::remove(scanDb);
        if (scans.back().outcome.result != ScanResult::Completed)
            throw std::runtime_error(what + " did not complete: " + scans.back().outcome.detail);

        const fs::path plainDb = dbs.fresh(prefix + "plain.mdb");
        inserts.push_back(InsertRows(rows, plainDb));
        if (first)
            insertTable = Summarize(plainDb);
        DatabaseFolder::remove(plainDb);
        if (!inserts.back().ok)
            throw std::runtime_error("the plain insert loop failed: " + inserts.back().error);
    }
};

// ---- (c) the reader and its floor ------------------------------------------

struct PassResult {
    // Each pass fills the fields it can measure: ReaderPass the entries and system calls,
    // FloorPass the bytes and system calls, DecodePass the entries and bytes. The others stay 0.
    double ms = 0;
    int64_t entries = 0;
    int64_t bytes = 0;
    IoCount io;
};

PassResult ReaderPass(const std::vector<fs::path>& paths)
{
    PassResult r;
    int64_t entries = 0;
    // The handler does nothing but count, so the pass measures the reader alone, without
    // conversion to rows or a database. The count also shows that the records were really
    // delivered.
    const NavaidHandler count = [&entries](NavaidEntry&) { ++entries; };
    const IoCount before = ReadIo();
    const auto t0 = Clock::now();
    for (const fs::path& path : paths) {
        RandomAccessFile file;
        std::string error;
        // A file that cannot be opened ends the benchmark. Skipping it would leave work out of the
        // time and make the reader look faster.
        if (!file.open(path, error))
            throw std::runtime_error(PathToUtf8(path) + ": " + error);
        ReadBglFile(file, count);
        // Closing is part of the timed work because the floor closes its files too, which keeps
        // the ratio of the two fair.
        file.close();
    }
    r.ms = Ms(Clock::now() - t0);
    r.io = Since(before);
    r.entries = entries;
    return r;
}

// Open, one read of the whole file into buffer, close; the bytes read.
size_t ReadWhole(const fs::path& path, size_t size, std::vector<char>& buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(PathToUtf8(path) + ": " + std::strerror(errno));
    size_t done = 0;
    // A single pread normally does it, but the call may return fewer bytes than asked for, and
    // then the rest is read from where it stopped. A file that has become shorter ends the loop
    // early, and the caller learns the true length from the result. The buffer must hold at least
    // size bytes; Run makes it as large as the largest file.
    while (done < size) {
        const ssize_t got = ::pread(fd, buffer.data() + done, size - done, static_cast<off_t>(done));
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    return done;
}

// What reading the files can cost at the least: open, one read of the whole
// file into a buffer used again and again, close.
PassResult FloorPass(const std::vector<fs::path>& paths, const std::vector<size_t>& sizes, std::vector<char>& buffer)
{
    PassResult r;
    const IoCount before = ReadIo();
    const auto t0 = Clock::now();
    // The sizes were looked up when the corpus was prepared, so no query for them adds to the
    // floor. An index means the same file in both vectors.
    for (size_t i = 0; i < paths.size(); ++i)
        r.bytes += static_cast<int64_t>(ReadWhole(paths[i], sizes[i], buffer));
    r.ms = Ms(Clock::now() - t0);
    r.io = Since(before);
    return r;
}

// What one reading of ThreadCpuMs's clock costs (a system call, not a vDSO call),
// to be taken off the sum of many short spans.
double ThreadCpuClockCostMs()
{
    // A static local is initialized on the first call and kept, so the measurement is made once
    // and later calls cost next to nothing.
    static const double cost = [] {
        constexpr int kCalls = 2000;
        const double t0 = ThreadCpuMs();
        for (int i = 0; i < kCalls; ++i)
            ThreadCpuMs();
        // Between the moments the two outer readings take lie the 2000 calls of the loop and about
        // one more, made up of the end of the first reading and the start of the last. A span of
        // 0.4002 ms therefore gives 0.4002 / 2001 = 0.0002 ms a call.
        return (ThreadCpuMs() - t0) / (kCalls + 1);
    }();
    return cost;
}

// The reader's own work without the files' opening and reading: each file
// read whole first, untimed, then walked in memory by ReadBglBytes. Its ms
// are the thread's CPU time, the walk being all computation.
PassResult DecodePass(const std::vector<fs::path>& paths, const std::vector<size_t>& sizes, std::vector<char>& buffer)
{
    PassResult r;
    int64_t entries = 0;
    const NavaidHandler count = [&entries](NavaidEntry&) { ++entries; };
    double spent = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        // Uses the number of bytes actually read from here on. The buffer is shared by all files
        // and still holds the tail of a longer earlier one, which must not be decoded.
        const size_t size = ReadWhole(paths[i], sizes[i], buffer);
        r.bytes += static_cast<int64_t>(size);
        // The clock starts after the file is in memory and stops right after decoding, so reading
        // is left out of the sum.
        const double t0 = ThreadCpuMs();
        ReadBglBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(buffer.data()), size), count);
        spent += ThreadCpuMs() - t0;
    }
    // Each file's span includes about one reading of the clock, so the correction is one cost per
    // file: 1000 files at 0.0002 ms take off 0.2 ms. The result is held at 0 because with very
    // little to decode the correction can exceed the sum.
    r.ms = std::max(0.0, spent - ThreadCpuClockCostMs() * static_cast<double>(paths.size()));
    r.entries = entries;
    return r;
}

// ---- the corpora ------------------------------------------------------------

void PrintCounters(const char* label, const ScanCounters& c)
{
    // The widths match the heading lines printed in RunOld and RunMixed, 18 for the label and 8
    // for each number. Change them together.
    std::printf("  %-18s %8d %8d %8d %8d %8d %8d\n", label, c.NDB, c.NDBD, c.VOR, c.VORD, c.APT, c.APTD);
}

// The generator's memory would count in the peak of every child spawned
// later, so it runs in a child of its own.
void GenerateInChild(const fs::path& dir, const scenery::Options& options)
{
    // Text still waiting in the stdio buffers would be copied by fork and then written by both
    // processes.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (pid == 0) {
        int code = 0;
        // The exception has to be caught here. Otherwise it would travel up through the child's
        // copy of Run into main, and the child would end as if it were the benchmark itself.
        try {
            scenery::Generate(dir, options);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pilvane-bench-scan: %s\n", e.what());
            code = 1;
        }
        // Needed because _exit does not flush stdio, so the message above or other output could be
        // lost. In return it skips the exit handlers and static destructors that belong to the
        // parent.
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    // A child ended by a signal has no exit code, so WIFEXITED is tested first. A failed wait, a
    // signal and a nonzero code are all treated as a failed generation.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("generating the corpus in " + PathToUtf8(dir) + " failed");
}

// A corpus of files of the newer format, or of both, is written by
// pilvane-make-scenery: the build's tools/pilvane-make-scenery beside this
// program's folder. Its report goes to our standard error.
void MakeSceneryInChild(const fs::path& dir, const scenery::Options& o, const std::string& format)
{
    // Goes up two levels from the executable: build/bench/pilvane-bench-scan leads to build/bench,
    // then to build, and from there to build/tools/pilvane-make-scenery. Moving either program
    // within the build breaks this.
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" /
                          "pilvane-make-scenery";
    const std::vector<std::string> args = {PathToUtf8(tool),
                                           PathToUtf8(dir),
                                           "--files",
                                           std::to_string(o.files),
                                           "--records",
                                           std::to_string(o.records),
                                           "--padding",
                                           std::to_string(o.padding),
                                           "--duplicates",
                                           std::to_string(o.duplicatePercent),
                                           "--seed",
                                           std::to_string(o.seed),
                                           "--format",
                                           format};
    // Holds pointers into the strings of args, which must therefore stay unchanged until the spawn
    // has returned. The list ends with the null pointer that posix_spawn requires.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Makes the child's standard output a copy of its standard error, so that this program's
    // standard output carries nothing but the result tables.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("pilvane-make-scenery could not write the corpus in " + PathToUtf8(dir));
}

// A corpus on disk with its list read and every file's size known.
struct ReadyCorpus {
    fs::path dir;
    scenery::Corpus corpus;
    std::string note; // reused, or how long it took to generate
    // The three vectors run in parallel: index i is the same file as an entry of the list, as a
    // path and as a size. SplitByFormat and the passes depend on that.
    std::vector<std::string> entries;
    std::vector<fs::path> paths;
    std::vector<size_t> sizes;
};

// Looks for a corpus with these settings, generates one if there is none, and then looks again.
// The second look both checks what the generator wrote and loads the list's path and the tally, so
// a reused and a new corpus reach the rest of the function the same way.
ReadyCorpus PrepareCorpus(const fs::path& dir, const scenery::Options& options, const std::string& format)
{
    ReadyCorpus r;
    r.dir = dir;
    r.note = "reused";
    std::optional<scenery::Corpus> corpus = ExistingCorpus(dir, options, format);
    if (!corpus) {
        std::fprintf(stderr, "Generating the corpus in %s ...\n", PathToUtf8(dir).c_str());
        const auto t0 = Clock::now();
        if (format == "old")
            GenerateInChild(dir, options);
        else
            MakeSceneryInChild(dir, options, format);
        corpus = ExistingCorpus(dir, options, format);
        if (!corpus)
            throw std::runtime_error("the corpus in " + PathToUtf8(dir) + " is incomplete");
        r.note = "generated in " + Fixed(Ms(Clock::now() - t0) / 1000.0, 1) + " s";
    }
    r.corpus = *corpus;
    const ListFileResult list = ReadListFile(corpus->list);
    if (!list.ok)
        throw std::runtime_error("cannot read " + PathToUtf8(corpus->list) + ": " + list.error);
    r.entries = list.entries;
    for (const std::string& entry : list.entries) {
        r.paths.push_back(PathFromUtf8(entry));
        // The size query throws when a listed file is missing, so a damaged corpus stops the run
        // before anything is timed.
        r.sizes.push_back(static_cast<size_t>(fs::file_size(r.paths.back())));
    }
    return r;
}

// What the old corpus's part hands on to the mixed one's, for comparison.
struct OldFigures {
    // These feed the lines of the mixed report that compare it with the old corpus: (g) / (a)
    // takes the scan's time, and the records per second of (c) take the other two.
    double scanMs = 0;
    double readerMs = 0;
    int64_t readerEntries = 0;
};

// ---- the old corpus: (a) to (d) ------------------------------------------------

OldFigures RunOld(const Settings& s, const ReadyCorpus& rc, const ChildScan& child, long parentHwmKb,
                  const DatabaseFolder& dbs, std::vector<char>& buffer)
{
    const std::vector<std::string>& entries = rc.entries;
    const std::vector<fs::path>& paths = rc.paths;
    const std::vector<size_t>& sizes = rc.sizes;

    // (a) and (b) take turns, so a slow spell of the machine hits both.
    std::fprintf(stderr, "Decoding the rows for (b) ...\n");
    // Done once, ahead of the loop, so that the time of (b) is that of inserting and has no
    // decoding in it.
    const std::vector<WpsRow> rows = DecodeRows(entries);
    std::fprintf(stderr, "(a) and (b), %d times each ...\n", s.repeat);
    Turns turns;
    std::vector<ScanRunResult>& scans = turns.scans;
    std::vector<InsertRunResult>& inserts = turns.inserts;
    const TableSummary& scanTable = turns.scanTable;
    const TableSummary& insertTable = turns.insertTable;
    std::vector<ScanRunResult> odbcScans;
    TableSummary odbcTable;
    // (d): the same scan through the ODBC engine and the SQLite ODBC driver,
    // when the driver manager knows that driver.
    std::string odbcNote;
    // A failure in turns.take ends the benchmark with an exception, whereas one in the ODBC scan
    // does not, as the driver may simply not be installed.
    for (int i = 0; i < s.repeat; ++i) {
        turns.take(dbs, "", "the scan", entries, rows);

        // An empty note means that (d) has not failed so far. After the first failure the
        // remaining turns skip it.
        if (odbcNote.empty()) {
            const fs::path odbcDb = dbs.fresh("odbc.mdb");
            // The scan receives the prefix followed by the file's path, while Summarize and remove
            // use the bare path, because the driver writes an ordinary SQLite file that can be
            // opened directly.
            odbcScans.push_back(RunScan(entries, PathFromUtf8(kOdbcPrefix + PathToUtf8(odbcDb))));
            if (odbcScans.back().outcome.result != ScanResult::Completed) {
                // The fixed "n/a: " keeps the note from being empty even if the detail is, so the
                // failure is remembered. Clearing the vector then hides every line about (d)
                // below, including those for turns that had succeeded.
                odbcNote = "n/a: " + odbcScans.back().outcome.detail;
                odbcScans.clear();
            } else if (i == 0) {
                odbcTable = Summarize(odbcDb);
            }
            DatabaseFolder::remove(odbcDb);
        }
    }
    const size_t rowCount = rows.size();

    std::fprintf(stderr, "(c) reading %d times ...\n", s.repeat);
    std::vector<PassResult> readerRuns, floorRuns;
    // Reader and floor alternate for the same reason as (a) and (b): a slow spell should weigh on
    // both sides of the ratio.
    for (int i = 0; i < s.repeat; ++i) {
        readerRuns.push_back(ReaderPass(paths));
        floorRuns.push_back(FloorPass(paths, sizes, buffer));
    }

    // The table.
    const scenery::Options& o = rc.corpus.options;
    const scenery::Tally& t = rc.corpus.tally;
    const double files = static_cast<double>(paths.size());
    const double a = BestMs(scans), b = BestMs(inserts), c = BestMs(readerRuns), floor = BestMs(floorRuns);

    std::printf("\nPilvane scan benchmark\n");
    std::printf("  corpus   %s (%s)\n", PathToUtf8(rc.dir).c_str(), rc.note.c_str());
    std::printf("           %zu files, %.1f MiB, %zu records, %u%% repeats, seed %llu\n", o.files,
                static_cast<double>(t.bytes) / 1048576.0, o.records, o.duplicatePercent,
                static_cast<unsigned long long>(o.seed));
    std::printf("  runs     best of %d, page cache warm, databases in %s\n\n", s.repeat,
                PathToUtf8(dbs.dir()).c_str());

    std::printf("  %-40s %10s   %s\n", "timing", "best (ms)", "all runs (ms)");
    std::printf("  %-40s %10.1f   %s\n", "(a) scan: ScanFiles into a fresh WPS", a, RunList(scans).c_str());
    std::printf("  %-40s %10.1f   %s\n", "(b) plain SQLite loop, same rows", b, RunList(inserts).c_str());
    if (!odbcScans.empty())
        std::printf("  %-40s %10.1f   %s\n", "(d) scan through ODBC (SQLite3 driver)", BestMs(odbcScans),
                    RunList(odbcScans).c_str());
    else
        std::printf("  %-40s %10s   %s\n", "(d) scan through ODBC (SQLite3 driver)", "n/a", odbcNote.c_str());
    std::printf("  %-40s %10.1f   %s\n", "(c) reader: open, ReadBglFile, close", c, RunList(readerRuns).c_str());
    std::printf("  %-40s %10.1f   %s\n\n", "    floor: open, pread whole file, close", floor,
                RunList(floorRuns).c_str());

    std::printf("  %-40s %10s   %-8s %s\n", "check", "value", "target", "");
    std::printf("  %-40s %10.2f   %-8s %s\n", "(a) / (b)", Ratio(a, b), "<= 1.5", Verdict(Ratio(a, b) <= kScanTarget));
    std::printf("  %-40s %10.2f   %-8s %s\n", "(c) / floor", Ratio(c, floor), "<= 2",
                Verdict(Ratio(c, floor) <= kReaderTarget));
    if (!odbcScans.empty())
        std::printf("  %-40s %10.2f\n", "(d) / (a)", Ratio(BestMs(odbcScans), a));
    PrintPeakMemory("peak memory of (a): child ru_maxrss", child);
    std::printf("  %-40s %8.1f MB\n", "    child's own VmHWM", static_cast<double>(child.vmHwmKb) / 1024.0);
    std::printf("  %-40s %8.1f MB\n\n", "    this process's VmHWM at the spawn", static_cast<double>(parentHwmKb) / 1024.0);

    // The expected numbers come from the tally of the generated corpus and not from a run, so a
    // mistake shared by the scan and the plain loop would still show.
    const ScanCounters expected = ExpectedCounters(t);
    std::printf("  %-18s %8s %8s %8s %8s %8s %8s\n", "counters", "NDB", "dup", "VOR", "dup", "Airport", "dup");
    PrintCounters("expected", expected);
    PrintCounters("(a) scan", scans.front().counters);
    PrintCounters("(a) in the child", child.counters);
    PrintCounters("(b) plain loop", inserts.front().counters);
    if (!odbcScans.empty())
        PrintCounters("(d) through ODBC", odbcScans.front().counters);
    // The table above shows the first run of each kind; this covers every run and the child, so
    // one deviating repetition turns the answer to NO.
    bool same = true;
    for (const auto& r : scans)
        same = same && r.counters == expected;
    for (const auto& r : inserts)
        same = same && r.counters == expected;
    for (const auto& r : odbcScans)
        same = same && r.counters == expected;
    same = same && child.counters == expected;
    std::printf("  every run counted as expected: %s\n", same ? "yes" : "NO");
    // Requires a readable table, equal row counts and equal hashes. The counters alone could agree
    // while names, positions or order differ.
    const bool tablesSame = scanTable.rows >= 0 && scanTable.rows == insertTable.rows && scanTable.hash == insertTable.hash;
    std::printf("  tables left by (a) and (b) identical: %s (%lld rows; %zu rows decoded)\n",
                tablesSame ? "yes" : "NO", static_cast<long long>(scanTable.rows), rowCount);
    if (!odbcScans.empty())
        std::printf("  tables left by (a) and (d) identical: %s\n",
                    odbcTable.rows == scanTable.rows && odbcTable.hash == scanTable.hash ? "yes" : "NO");
    std::printf("  entries handed on by the reader: %lld\n\n", static_cast<long long>(readerRuns.front().entries));

    // Reads and bytes are shown per file, to be compared with the floor's. Writes are shown as a
    // total, since they go to the database and do not belong to single files.
    auto perFile = [&](int64_t n) { return static_cast<double>(n) / files; };
    std::printf("  %-40s %10s %10s %10s\n", "system calls (last run)", "reads/file", "KiB/file", "writes");
    std::printf("  %-40s %10.2f %10.1f %10lld\n", "(a) scan (BGL files and database)", perFile(scans.back().io.reads),
                perFile(scans.back().io.readBytes) / 1024.0, static_cast<long long>(scans.back().io.writes));
    std::printf("  %-40s %10.2f %10.1f %10lld\n", "(b) plain loop (database)", perFile(inserts.back().io.reads),
                perFile(inserts.back().io.readBytes) / 1024.0, static_cast<long long>(inserts.back().io.writes));
    std::printf("  %-40s %10.2f %10.1f %10lld\n", "(c) reader", perFile(readerRuns.back().io.reads),
                perFile(readerRuns.back().io.readBytes) / 1024.0, static_cast<long long>(readerRuns.back().io.writes));
    std::printf("  %-40s %10.2f %10.1f %10lld\n", "    floor", perFile(floorRuns.back().io.reads),
                perFile(floorRuns.back().io.readBytes) / 1024.0, static_cast<long long>(floorRuns.back().io.writes));

    OldFigures figures;
    figures.scanMs = a;
    figures.readerMs = c;
    figures.readerEntries = readerRuns.front().entries;
    return figures;
}

// ---- the mixed corpus: (e) to (h) ------------------------------------------------

// The files of one format among paths, with their sizes.
struct FormatFiles {
    std::vector<fs::path> paths;
    std::vector<size_t> sizes;
};

// Splits the corpus by the format its files' first bytes tell.
void SplitByFormat(const ReadyCorpus& rc, FormatFiles& old, FormatFiles& newer)
{
    for (size_t i = 0; i < rc.paths.size(); ++i) {
        uint8_t first[4] = {};
        std::ifstream in(rc.paths[i], std::ios::binary);
        in.read(reinterpret_cast<char*>(first), sizeof first);
        // Passes on just the bytes that were really read, so a file shorter than four bytes is not
        // judged by the zeros behind them. Whatever is not recognized as the newer format counts
        // as old, which means each file lands in exactly one of the groups.
        FormatFiles& to = BglFormatOf(std::span<const uint8_t>(first, static_cast<size_t>(in.gcount()))) ==
                                  BglFormat::Newer
                              ? newer
                              : old;
        to.paths.push_back(rc.paths[i]);
        to.sizes.push_back(rc.sizes[i]);
    }
}

// Scans and inserts the whole mixed corpus, then reads its two groups of files separately, and
// prints the report. The argument old is empty when the old corpus was not run, and the lines
// comparing with it are then left out.
void RunMixed(const Settings& s, const ReadyCorpus& rc, const ChildScan& child, const DatabaseFolder& dbs,
              std::vector<char>& buffer, const std::optional<OldFigures>& old)
{
    FormatFiles oldFiles, newerFiles;
    SplitByFormat(rc, oldFiles, newerFiles);

    // (g) and (h) take turns, as (a) and (b) do.
    std::fprintf(stderr, "Decoding the rows of the mixed corpus for (h) ...\n");
    const std::vector<WpsRow> rows = DecodeRows(rc.entries);
    std::fprintf(stderr, "(g) and (h), with and without the scan's page cache, %d times each ...\n", s.repeat);
    Turns turns;
    std::vector<ScanRunResult>& scans = turns.scans;
    std::vector<InsertRunResult>& inserts = turns.inserts;
    const TableSummary& scanTable = turns.scanTable;
    const TableSummary& insertTable = turns.insertTable;
    std::vector<InsertRunResult> cachedInserts;
    for (int i = 0; i < s.repeat; ++i) {
        turns.take(dbs, "mixed-", "the scan of the mixed corpus", rc.entries, rows);

        // The scan's writer gives SQLite a larger page cache than its default.
        const fs::path cachedDb = dbs.fresh("mixed-cached.mdb");
        // Gives the plain loop the same page cache as the scan's writer. Comparing (g) with both
        // kinds of insert shows how much of the ratio comes from the cache and how much from the
        // scan's own work.
        cachedInserts.push_back(InsertRows(rows, cachedDb, {kWpsPageCacheKiB}));
        DatabaseFolder::remove(cachedDb);
        if (!cachedInserts.back().ok)
            throw std::runtime_error("the plain insert loop failed: " + cachedInserts.back().error);
    }

    std::fprintf(stderr, "(e) and (f) reading %d times ...\n", s.repeat);
    std::vector<PassResult> oldRuns, newerRuns, oldDecode, newerDecode, oldFloor, newerFloor;
    // The six passes take turns within each repetition, so a disturbance is spread over both
    // formats and over reading, decoding and floor alike.
    for (int i = 0; i < s.repeat; ++i) {
        oldRuns.push_back(ReaderPass(oldFiles.paths));
        newerRuns.push_back(ReaderPass(newerFiles.paths));
        oldDecode.push_back(DecodePass(oldFiles.paths, oldFiles.sizes, buffer));
        newerDecode.push_back(DecodePass(newerFiles.paths, newerFiles.sizes, buffer));
        oldFloor.push_back(FloorPass(oldFiles.paths, oldFiles.sizes, buffer));
        newerFloor.push_back(FloorPass(newerFiles.paths, newerFiles.sizes, buffer));
    }

    const scenery::Options& o = rc.corpus.options;
    const scenery::Tally& t = rc.corpus.tally;
    const double e = BestMs(oldRuns), f = BestMs(newerRuns), g = BestMs(scans), h = BestMs(inserts);
    // The two groups need not hold the same number of records, so they are compared by rate and
    // not by time: 50000 entries in 100 ms make 500000 a second. The entries of the first run
    // serve for the best one, as every run reads the same files.
    const double eRate = PerSecond(static_cast<double>(oldRuns.front().entries), e);
    const double fRate = PerSecond(static_cast<double>(newerRuns.front().entries), f);
    const double eDecodeRate = PerSecond(static_cast<double>(oldDecode.front().entries), BestMs(oldDecode));
    const double fDecodeRate = PerSecond(static_cast<double>(newerDecode.front().entries), BestMs(newerDecode));

    std::printf("\nPilvane scan benchmark, newer format (FS2004 and later) in a mixed corpus\n");
    std::printf("  corpus   %s (%s)\n", PathToUtf8(rc.dir).c_str(), rc.note.c_str());
    std::printf("           %zu files (%zu old format, %zu newer), %.1f MiB, %zu records, %u%% repeats, seed %llu\n",
                o.files, oldFiles.paths.size(), newerFiles.paths.size(), static_cast<double>(t.bytes) / 1048576.0,
                o.records, o.duplicatePercent, static_cast<unsigned long long>(o.seed));
    std::printf("  runs     best of %d, page cache warm, databases in %s\n\n", s.repeat,
                PathToUtf8(dbs.dir()).c_str());

    std::printf("  %-40s %10s   %s\n", "timing", "best (ms)", "all runs (ms)");
    std::printf("  %-40s %10.1f   %s\n", "(e) reader, old-format files", e, RunList(oldRuns).c_str());
    std::printf("  %-40s %10.1f   %s\n", "    decoding only (CPU): ReadBglBytes", BestMs(oldDecode),
                RunList(oldDecode).c_str());
    std::printf("  %-40s %10.1f   %s\n", "    floor: the same files read whole", BestMs(oldFloor),
                RunList(oldFloor).c_str());
    std::printf("  %-40s %10.1f   %s\n", "(f) reader, newer-format files", f, RunList(newerRuns).c_str());
    std::printf("  %-40s %10.1f   %s\n", "    decoding only (CPU): ReadBglBytes", BestMs(newerDecode),
                RunList(newerDecode).c_str());
    std::printf("  %-40s %10.1f   %s\n", "    floor: the same files read whole", BestMs(newerFloor),
                RunList(newerFloor).c_str());
    std::printf("  %-40s %10.1f   %s\n", "(g) scan of the mixed corpus", g, RunList(scans).c_str());
    std::printf("  %-40s %10.1f   %s\n", "(h) DB-only: plain SQLite loop, same rows", h, RunList(inserts).c_str());
    // The 16 MiB in this label is fixed text; it has to follow kWpsPageCacheKiB if that changes.
    std::printf("  %-40s %10.1f   %s\n\n", "    with the scan's 16 MiB page cache", BestMs(cachedInserts),
                RunList(cachedInserts).c_str());

    std::printf("  %-40s %10s   %-8s %s\n", "check", "value", "target", "");
    std::printf("  %-40s %10s\n", "(e) records/s, old format", Grouped(eRate).c_str());
    std::printf("  %-40s %10s\n", "    decoding only", Grouped(eDecodeRate).c_str());
    std::printf("  %-40s %10s\n", "(f) records/s, newer format", Grouped(fRate).c_str());
    std::printf("  %-40s %10s\n", "    decoding only", Grouped(fDecodeRate).c_str());
    if (old)
        std::printf("  %-40s %10s\n", "(c) records/s, the old corpus",
                    Grouped(PerSecond(static_cast<double>(old->readerEntries), old->readerMs)).c_str());
    // A ratio of rates, unlike the ratios of times elsewhere in the tables: here a value above 1
    // means that the newer format is read faster.
    std::printf("  %-40s %10.2f\n", "(f) / (e), records/s", Ratio(fRate, eRate));
    std::printf("  %-40s %10.2f\n", "    decoding only", Ratio(fDecodeRate, eDecodeRate));
    std::printf("  %-40s %10.2f   %-8s %s\n", "(g) / (h)", Ratio(g, h), "<= 1.15",
                Verdict(Ratio(g, h) <= kMixedScanTarget));
    std::printf("  %-40s %10.2f\n", "    (g) against (h) with the same cache", Ratio(g, BestMs(cachedInserts)));
    if (old)
        std::printf("  %-40s %10.2f\n", "(g) / (a)", Ratio(g, old->scanMs));
    PrintPeakMemory("peak memory of (g): child ru_maxrss", child);
    std::printf("  %-40s %8.1f MB\n\n", "    child's own VmHWM", static_cast<double>(child.vmHwmKb) / 1024.0);

    const ScanCounters expected = ExpectedCounters(t);
    std::printf("  %-18s %8s %8s %8s %8s %8s %8s\n", "counters", "NDB", "dup", "VOR", "dup", "Airport", "dup");
    PrintCounters("expected", expected);
    PrintCounters("(g) scan", scans.front().counters);
    PrintCounters("(g) in the child", child.counters);
    PrintCounters("(h) plain loop", inserts.front().counters);
    bool same = child.counters == expected;
    for (const auto& r : scans)
        same = same && r.counters == expected;
    for (const auto& r : inserts)
        same = same && r.counters == expected;
    for (const auto& r : cachedInserts)
        same = same && r.counters == expected;
    std::printf("  every run counted as expected: %s\n", same ? "yes" : "NO");
    const bool tablesSame = scanTable.rows >= 0 && scanTable.rows == insertTable.rows && scanTable.hash == insertTable.hash;
    std::printf("  tables left by (g) and (h) identical: %s (%lld rows; %zu rows decoded)\n",
                tablesSame ? "yes" : "NO", static_cast<long long>(scanTable.rows), rows.size());
    std::printf("  entries handed on by the reader: %lld from old-format files, %lld from newer\n\n",
                static_cast<long long>(oldRuns.front().entries), static_cast<long long>(newerRuns.front().entries));

    // A group can be empty, for example with --files 1, where the single file belongs to one
    // format and the other has none. Its row then shows 0 instead of a division by zero.
    auto perFile = [](int64_t n, size_t files) { return files ? static_cast<double>(n) / static_cast<double>(files) : 0.0; };
    auto ioRow = [&](const char* label, const IoCount& io, size_t files) {
        std::printf("  %-40s %10.2f %10.1f %10lld\n", label, perFile(io.reads, files),
                    perFile(io.readBytes, files) / 1024.0, static_cast<long long>(io.writes));
    };
    std::printf("  %-40s %10s %10s %10s\n", "system calls (last run)", "reads/file", "KiB/file", "writes");
    ioRow("(e) reader, old-format files", oldRuns.back().io, oldFiles.paths.size());
    ioRow("(f) reader, newer-format files", newerRuns.back().io, newerFiles.paths.size());
    ioRow("(g) scan (BGL files and database)", scans.back().io, rc.paths.size());
    ioRow("(h) plain loop (database)", inserts.back().io, rc.paths.size());
}

// The order matters. The counters are calibrated before anything is measured, the corpora are made
// and pulled into the page cache, the children measure peak memory, and only then do RunOld and
// RunMixed load their rows. Failures leave as exceptions, which main turns into exit code 1.
int Run(const Settings& s)
{
    CalibrateIo();

    // The corpora, and a buffer for the largest file.
    std::optional<ReadyCorpus> oldCorpus, mixedCorpus;
    if (s.old)
        oldCorpus = PrepareCorpus(s.corpus, s.corpusOptions, "old");
    if (s.newer)
        mixedCorpus = PrepareCorpus(s.mixedCorpus, s.corpusOptions, "mixed");
    // Starting at 1 keeps the buffer from being empty even if every file has size 0.
    size_t largest = 1;
    // Goes over pointers so the corpora are not copied. An optional that was not filled must not
    // be dereferenced, and max_element of an empty vector returns the end, so both cases are
    // skipped.
    for (const auto* rc : {&oldCorpus, &mixedCorpus})
        if (*rc && !(*rc)->sizes.empty())
            largest = std::max(largest, *std::max_element((*rc)->sizes.begin(), (*rc)->sizes.end()));
    std::vector<char> buffer(largest);

    // Everything below reads from a warm page cache.
    std::fprintf(stderr, "Warming the page cache ...\n");
    // The floor pass reads every file to its end, which is all that warming takes; its result is
    // dropped.
    for (const auto* rc : {&oldCorpus, &mixedCorpus})
        if (*rc)
            FloorPass((*rc)->paths, (*rc)->sizes, buffer);

    DatabaseFolder dbs;

    // Peak memory first, while this process is still small.
    std::fprintf(stderr, "Scanning in a child process for its peak memory ...\n");
    // Taken right before the first spawn, because this is the amount that can leak into the
    // child's ru_maxrss. The report prints it beside the child's figures so that the reader can
    // tell whether it set the peak.
    const long parentHwmKb = VmHwmKb();
    // Both children run before either report starts. If the mixed one waited until after RunOld,
    // the decoded rows of the old corpus would already have raised this process's mark.
    ChildScan oldChild, mixedChild;
    if (oldCorpus) {
        const fs::path childDb = dbs.fresh("child.mdb");
        oldChild = ScanInChild(oldCorpus->corpus.list, childDb);
        DatabaseFolder::remove(childDb);
    }
    if (mixedCorpus) {
        const fs::path childDb = dbs.fresh("child.mdb");
        mixedChild = ScanInChild(mixedCorpus->corpus.list, childDb);
        DatabaseFolder::remove(childDb);
    }

    // Stays empty with --only newer, which tells RunMixed to leave out its comparisons with the
    // old corpus.
    std::optional<OldFigures> oldFigures;
    if (oldCorpus)
        oldFigures = RunOld(s, *oldCorpus, oldChild, parentHwmKb, dbs, buffer);
    if (mixedCorpus)
        RunMixed(s, *mixedCorpus, mixedChild, dbs, buffer, oldFigures);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The internal call made by ScanInChild, with the list and the database as its two arguments.
    // It is handled before the options, which do not know it, and returns without preparing a
    // corpus.
    if (argc == 4 && std::strcmp(argv[1], "--only-scan") == 0)
        return OnlyScan(argv[2], argv[3]);

    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Every option from here on takes a value, so one check serves them all. A last argument
        // "--files" is told that it needs a value, while a last "foo" is called unexpected.
        if (i + 1 >= argc)
            return UsageError("pilvane-bench-scan",
                              arg.starts_with("--") ? arg + " needs a value" : "unexpected argument " + arg);
        if (arg == "--corpus") {
            // The increment consumes the value, and continue keeps it away from the number parsing
            // further down.
            s.corpus = PathFromUtf8(argv[++i]);
            continue;
        }
        if (arg == "--mixed-corpus") {
            s.mixedCorpus = PathFromUtf8(argv[++i]);
            continue;
        }
        if (arg == "--only") {
            const std::string what = argv[++i];
            if (what != "old" && what != "newer")
                return UsageError("pilvane-bench-scan", "--only takes old or newer, not '" + what + "'");
            s.old = what == "old";
            s.newer = what == "newer";
            continue;
        }
        uint64_t value = 0;
        // What remains are the options with a number, parsed here once for all of them. The index
        // moves on only after success, so the message can still quote the offending text.
        if (!ParseNumber(argv[i + 1], value))
            return UsageError("pilvane-bench-scan", arg + " needs a whole number, not '" + argv[i + 1] + "'");
        ++i;
        // An option with a limited range appears twice: first with its range, then by name alone
        // to catch what fell outside. With --repeat 0 the range fails and the second branch names
        // the limits. The order of each pair must be kept, or valid values would be refused.
        if (arg == "--files" && value >= 1 && value <= kMaxListEntries)
            s.corpusOptions.files = static_cast<size_t>(value);
        else if (arg == "--files")
            return UsageError("pilvane-bench-scan", "--files takes a number from 1 to 32767");
        else if (arg == "--records")
            s.corpusOptions.records = static_cast<size_t>(value);
        else if (arg == "--padding")
            s.corpusOptions.padding = static_cast<size_t>(value);
        else if (arg == "--duplicates" && value <= 100)
            s.corpusOptions.duplicatePercent = static_cast<unsigned>(value);
        else if (arg == "--duplicates")
            return UsageError("pilvane-bench-scan", "--duplicates takes a percentage from 0 to 100");
        else if (arg == "--seed")
            s.corpusOptions.seed = value;
        else if (arg == "--repeat" && value >= 1 && value <= 100)
            s.repeat = static_cast<int>(value);
        else if (arg == "--repeat")
            return UsageError("pilvane-bench-scan", "--repeat takes a number from 1 to 100");
        else
            return UsageError("pilvane-bench-scan", "unknown option " + arg);
    }

    // Collects whatever the preparation, the children or the runs throw, and prints it to standard
    // error, away from the tables.
    try {
        return Run(s);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pilvane-bench-scan: %s\n", e.what());
        return 1;
    }
}
