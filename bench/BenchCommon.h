// What the benchmarks share: the clock and its milliseconds; a timing's runs
// (the best, the median, all of them as one text); the verdict on a target;
// numbers and ratios as the tables print them; the corpora of
// pilvane-make-scenery; fresh host databases; and (BenchCommon.cpp, built on
// POSIX systems) the one plain insert loop the database benchmarks are
// measured against.
#pragma once

#include "HostDb.h"
#include "HostSchema.h"
#include "Platform.h"
#include "ScanRun.h"
#include "SceneryGenerator.h"
#include "WpsRow.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <time.h>
#endif

namespace pilvane::bench {

using Clock = std::chrono::steady_clock;

// The most a scan may keep resident, in MB.
inline constexpr double kMemoryTargetMb = 50.0;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

#ifndef _WIN32
// CPU time (user and system) of the calling thread so far, in ms: what a
// piece of work costs even while other programs take turns on the cores.
inline double ThreadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}
#endif

// ---- a timing's runs ---------------------------------------------------------
//
// A run is its milliseconds, or a result that holds them in a member `ms`.
// The benchmarks take turns between the timings they compare, so a slow
// spell of the machine hits all of them, and keep every run.

inline double MsOf(double ms)
{
    return ms;
}
template <class Run>
double MsOf(const Run& run)
{
    return run.ms;
}

// The fastest run (the first of equals): the one a best-of-N row shows.
template <class Run>
const Run& BestRun(const std::vector<Run>& runs)
{
    return *std::min_element(runs.begin(), runs.end(),
                             [](const Run& a, const Run& b) { return MsOf(a) < MsOf(b); });
}

template <class Run>
double BestMs(const std::vector<Run>& runs)
{
    return MsOf(BestRun(runs));
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class Run>
double MedianMs(const std::vector<Run>& runs)
{
    std::vector<double> ms;
    for (const Run& r : runs)
        ms.push_back(MsOf(r));
    return Median(std::move(ms));
}

// ---- numbers as the tables print them ---------------------------------------

// value with `decimals` digits after the point ("%.*f").
inline std::string Fixed(double value, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// Every run's milliseconds in the order they ran: "490.9 547.2 518.8".
template <class Run>
std::string RunList(const std::vector<Run>& runs, int decimals = 1)
{
    std::string s;
    for (const Run& r : runs) {
        if (!s.empty())
            s += ' ';
        s += Fixed(MsOf(r), decimals);
    }
    return s;
}

// a against b, as the check rows print it (%.2f); not a number when b is 0.
inline double Ratio(double a, double b)
{
    return b > 0 ? a / b : std::numeric_limits<double>::quiet_NaN();
}

// How many of count fit in a second at count per ms milliseconds.
inline double PerSecond(double count, double ms)
{
    return ms > 0 ? count * 1000.0 / ms : std::numeric_limits<double>::quiet_NaN();
}

// A whole number in groups of three digits: "2 173 913".
inline std::string Grouped(double value)
{
    if (!std::isfinite(value))
        return "n/a";
    std::string digits = Fixed(std::fabs(value), 0);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ' ');
    return value < 0 ? "-" + digits : digits;
}

inline const char* Verdict(bool met, const char* metText = "met")
{
    return met ? metText : "MISSED";
}

// ---- the command line -------------------------------------------------------

// A whole decimal number and nothing else.
inline bool ParseNumber(const char* text, uint64_t& out)
{
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && ptr != text;
}

// Says what was wrong with the command line; returns the exit status.
inline int UsageError(const char* program, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, text.c_str(), program);
    return 2;
}

// ---- corpora ------------------------------------------------------------------

// The format of the files of a corpus: the last line of the manifest of one
// written by `pilvane-make-scenery --format newer|mixed` names it ("format
// mixed", after the values scenery::ReadManifest reads); a corpus without
// it is of the old format.
inline std::string CorpusFormat(const std::filesystem::path& dir)
{
    std::ifstream in(dir / scenery::kManifestName);
    std::string line, format = "old";
    while (std::getline(in, line))
        if (line.rfind("format ", 0) == 0)
            format = line.substr(7);
    return format;
}

// The corpus dir holds when it is complete and was made with these options
// in this format.
inline std::optional<scenery::Corpus> ExistingCorpus(const std::filesystem::path& dir,
                                                     const scenery::Options& options,
                                                     const std::string& format = "old")
{
    std::optional<scenery::Corpus> corpus = scenery::ReadManifest(dir);
    if (!corpus || !(corpus->options == options) || CorpusFormat(dir) != format)
        return std::nullopt;
    return corpus;
}

// What a scan of the corpus into an empty table counts.
inline ScanCounters ExpectedCounters(const scenery::Tally& t)
{
    ScanCounters c;
    c.NDB = static_cast<int32_t>(t.ndb);
    c.NDBD = static_cast<int32_t>(t.ndbDup);
    c.VOR = static_cast<int32_t>(t.vor);
    c.VORD = static_cast<int32_t>(t.vorDup);
    c.APT = static_cast<int32_t>(t.airport);
    c.APTD = static_cast<int32_t>(t.airportDup);
    return c;
}

// ---- host databases ---------------------------------------------------------

// A database file gone, with its journal.
inline void RemoveDatabase(const std::filesystem::path& db)
{
    std::error_code ec;
    std::filesystem::remove(db, ec);
    std::filesystem::remove(PathFromUtf8(PathToUtf8(db) + "-journal"), ec);
}

// An empty host database at path, whatever was there before.
inline void FreshDatabase(const std::filesystem::path& path)
{
    RemoveDatabase(path);
    Database db = Database::create(path);
    db.exec(kHostSchema);
    db.close();
}

#ifndef _WIN32
// A temporary folder holding an empty host database; every run starts from
// a copy of it.
class DatabaseFolder {
public:
    DatabaseFolder()
    {
        std::string pattern = PathToUtf8(std::filesystem::temp_directory_path() / "pilvane-bench-XXXXXX");
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder: " + std::string(std::strerror(errno)));
        dir_ = PathFromUtf8(pattern);
        try {
            FreshDatabase(templateDb());
        } catch (...) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
            throw;
        }
    }
    ~DatabaseFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    DatabaseFolder(const DatabaseFolder&) = delete;
    DatabaseFolder& operator=(const DatabaseFolder&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // A copy named name in the folder.
    std::filesystem::path fresh(const std::string& name) const
    {
        const std::filesystem::path path = dir_ / name;
        RemoveDatabase(path);
        std::filesystem::copy_file(templateDb(), path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    // A copy named kvfdb.mdb in a folder of its own (a compaction works
    // beside the database).
    std::filesystem::path freshInFolder(const std::string& name) const
    {
        const std::filesystem::path folder = dir_ / name;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder);
        const std::filesystem::path db = folder / "kvfdb.mdb";
        std::filesystem::copy_file(templateDb(), db);
        return db;
    }
    static void remove(const std::filesystem::path& db) { RemoveDatabase(db); }

private:
    std::filesystem::path templateDb() const { return dir_ / "template.mdb"; }

    std::filesystem::path dir_;
};
#endif

// ---- the plain insert loop (BenchCommon.cpp) --------------------------------
//
// The least the database work of a scan or an import can cost: the rows,
// decoded beforehand, inserted by a plain SQLite loop.

// The rows exactly as the scan's writer builds them from the listed files
// (no exclude texts), in list order; throws when a file cannot be opened.
std::vector<WpsRow> DecodeRows(const std::vector<std::string>& entries);

struct PlainInsertOptions {
    int cacheKiB = 0; // the page cache (PRAGMA cache_size); 0: SQLite's own default
};

struct PlainInsertCounts {
    ScanCounters counters; // as the scan counts: 'N', 'V', any other type as an airport
    int64_t added = 0;
    int64_t refused = 0; // duplicates
};

// Open, one prepared INSERT with every value bound, one transaction, commit,
// close. A duplicate is counted, not stored, as the scan does; anything else
// the database refuses throws std::runtime_error.
PlainInsertCounts InsertRowsPlainly(const std::vector<WpsRow>& rows, const std::filesystem::path& database,
                                    const PlainInsertOptions& options = {});

} // namespace pilvane::bench
