// Times the FMC import of a large pair of data files against a plain SQLite
// insert loop of the same rows. Prints one table and exits 0; a missed
// target is reported, not failed.
#include "BenchCommon.h"
#include "Find98.h"
#include "FmcImport.h"
#include "HostDb.h"
#include "HostSchema.h"
#include "Platform.h"
#include "ScriptedConversation.h"
#include "WpsInserter.h"
#include "WpsRow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace pilvane;
using namespace pilvane::bench;
namespace fs = std::filesystem;

constexpr double kTarget = 1.5;

constexpr const char* kUsage =
    "Usage: pilvane-bench-fmc [--lines N] [--repeat K] [--seed S]\n"
    "\n"
    "Times (a) the FMC import's database work (open, one transaction, delete,\n"
    "read and parse both files, add every row, commit, close) on N lines against\n"
    "(b) a plain SQLite loop inserting the same rows (open, one prepared INSERT,\n"
    "one transaction, commit, close), both into a fresh host database.\n"
    "\n"
    "  --lines N    lines over both files (default 200000; a fifth are airports)\n"
    "  --repeat K   runs of each timing; the best one counts (default 3)\n"
    "  --seed S     data seed (default 1)\n";

struct Settings {
    // Counts the lines of both files together: 200000 means 40000 airports and 160000 navaids.
    long lines = 200000;
    int repeat = 3;
    unsigned seed = 1;
};

// The group every imported row has.
constexpr const char* kFmcGroup = "Halvard";

// Writes both files and returns the rows they stand for, in file order.
// About 1% of the lines repeat an earlier one (the table refuses those),
// and about 1% of the navaid names are two characters long (passed over).
std::vector<WpsRow> MakeFiles(const fs::path& dir, const Settings& s)
{
    // All choices come from this one engine in a fixed order of lines, so running the same build
    // with the same seed writes the same files. Adding or removing a pick changes every line after
    // it.
    std::mt19937 random(s.seed);
    // Gives 0 to n - 1. n must be above zero, or the modulo divides by zero.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto letters = [&](int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += static_cast<char>('A' + pick(26));
        return out;
    };
    // Text and row stay together so that a repeated line brings its row along. row is empty for a
    // line that the import passes over.
    struct Line {
        std::string text;
        std::optional<WpsRow> row;
    };
    const long airports = s.lines / 5;
    std::vector<WpsRow> rows;
    std::string files[2]; // airdata, navdata
    // Kept apart for each file, so an airport line is never repeated among the navaids or the
    // other way round.
    std::vector<Line> earlier[2];
    char buf[160];
    for (long i = 0; i < s.lines; ++i) {
        const int file = i < airports ? 0 : 1;
        Line line;
        // The check for an empty list protects pick from a zero argument on the first line of each
        // file. Repeats are not added to the list again, so each is a copy of a line that was made
        // fresh.
        if (!earlier[file].empty() && pick(100) == 0) {
            line = earlier[file][static_cast<size_t>(pick(static_cast<int>(earlier[file].size())))];
        } else {
            const bool south = pick(4) == 0, west = pick(2) == 0;
            const int latDeg = pick(90), lonDeg = pick(180);
            // Whole hundredths from 0.00 to 59.99: the minutes never reach 60, and the two
            // decimals printed in the file lose nothing against the value that goes into the row.
            const double latMin = pick(6000) / 100.0, lonMin = pick(6000) / 100.0;
            std::string name, type;
            if (file == 0) {
                name = letters(4);
                type.assign(1, 'A');
                // The four-digit number and the words after the longitude are there for the parser
                // to read past; the expected row has no field for them.
                std::snprintf(buf, sizeof buf, "%s %04d %s %02d %05.2f %s %03d %05.2f %s AIRPORT\r\n", name.c_str(),
                              pick(9000), south ? "S" : "N", latDeg, latMin, west ? "W" : "E", lonDeg, lonMin,
                              letters(8).c_str());
            } else {
                const int kind = pick(3);
                const char* code = kind == 0 ? "VOR" : kind == 1 ? "NDB" : "INT";
                // One name in a hundred has two letters, the others three to five.
                name = letters(pick(100) == 0 ? 2 : 3 + pick(3));
                type.assign(1, kind == 0 ? 'V' : kind == 1 ? 'N' : 'W'); // not "=": GCC 12 -O3 warns falsely
                std::snprintf(buf, sizeof buf, "%s %s %s %02d %05.2f %s %03d %05.2f\r\n", name.c_str(), code,
                              south ? "S" : "N", latDeg, latMin, west ? "W" : "E", lonDeg, lonMin);
            }
            line.text = buf;
            // The rule of the import, repeated here: a two-letter name still goes into the file
            // but gives no row, so it costs the import parsing and the insert loop nothing.
            if (name.size() >= 3) {
                WpsRow r;
                r.Name = name;
                r.Group = kFmcGroup;
                r.Type = type;
                // The flags use -1 for true and 0 for false: NS is -1 for north, WE is -1 for
                // west.
                r.NS = south ? 0 : -1;
                r.WE = west ? -1 : 0;
                // Degrees and minutes become decimal degrees, so 47 degrees 30.00 minutes is
                // formatted from 47.5. This must give the same text as the import does, or the
                // table hashes differ.
                r.Lat = FormatCoordinate(latDeg + latMin / 60.0, 2);
                r.Lon = FormatCoordinate(lonDeg + lonMin / 60.0, 3);
                r.Frequency = 0.0;
                line.row = std::move(r);
            }
            earlier[file].push_back(line);
        }
        files[file] += line.text;
        // The row of a repeated line is offered again, so the insert loop has to refuse the same
        // duplicates as the import.
        if (line.row)
            rows.push_back(*line.row);
    }
    const char* names[2] = {"airdata.fmc", "navdata.fmc"};
    for (int f = 0; f < 2; ++f) {
        // Binary mode keeps the line ends at the \r\n written above.
        FILE* out = std::fopen((dir / names[f]).c_str(), "wb");
        if (!out || std::fwrite(files[f].data(), 1, files[f].size(), out) != files[f].size())
            throw std::runtime_error(std::string("cannot write ") + names[f]);
        std::fclose(out);
    }
    return rows;
}

// The result of one run of either side. When ok is false, error tells why and the other figures
// are not to be used.
struct Timing {
    bool ok = false;
    std::string error;
    double ms = 0;
    int64_t added = 0, refused = 0;
};

Timing ImportRun(const fs::path& db, const fs::path& folder)
{
    Timing t;
    // Looking up the folder is not part of the database work and stays outside the clock.
    const SimFolder sim = SimFolderAt(folder);
    const auto t0 = Clock::now();
    const FmcReplaceResult r = ReplaceWithFmcData(db, sim);
    t.ms = Ms(Clock::now() - t0);
    t.ok = r.ok;
    t.error = r.detail;
    t.added = r.added;
    t.refused = r.refused;
    return t;
}

// The plain loop (BenchCommon), open to close.
Timing InsertRun(const std::vector<WpsRow>& rows, const fs::path& path, int cacheKiB)
{
    Timing t;
    // The call opens and closes the database itself, so both fall within the time. An exception
    // leaves ms at 0 and ok false, and main then stops on the error text.
    const auto t0 = Clock::now();
    try {
        const PlainInsertCounts counts = InsertRowsPlainly(rows, path, {cacheKiB});
        t.added = counts.added;
        t.refused = counts.refused;
    } catch (const std::exception& e) {
        t.error = e.what();
        return t;
    }
    t.ms = Ms(Clock::now() - t0);
    t.ok = true;
    return t;
}

// Every row of WPS in order, folded into one number.
uint64_t TableHash(const fs::path& path)
{
    uint64_t h = 0xCBF29CE484222325ull;
    Database db = Database::open(path);
    // Sorting by ID makes the order of insertion count, though the ID itself is not hashed. typeof
    // tells a Frequency stored as a real from one stored as an integer or text.
    Statement st = db.prepare("SELECT Name, \"Group\", Type, NS, WE, Lat, Lon, Frequency, typeof(Frequency) FROM WPS "
                              "ORDER BY ID");
    while (st.step())
        for (int c = 0; c < 9; ++c) {
            for (const char ch : st.columnText(c))
                h = (h ^ static_cast<unsigned char>(ch)) * 0x100000001B3ull;
            // Closes each column with a separator, so that "AB" and "C" do not hash like "A" and
            // "BC".
            h = (h ^ 0x1F) * 0x100000001B3ull;
        }
    return h;
}

bool ParseArgs(int argc, char** argv, Settings& s)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "pilvane-bench-fmc: %s needs a value\n", arg.c_str());
            return false;
        }
        const char* v = argv[++i];
        if (arg == "--lines")
            s.lines = std::atol(v);
        else if (arg == "--repeat")
            s.repeat = std::atoi(v);
        else if (arg == "--seed")
            s.seed = static_cast<unsigned>(std::atol(v));
        else {
            std::fprintf(stderr, "pilvane-bench-fmc: unknown option %s\n%s", arg.c_str(), kUsage);
            return false;
        }
    }
    // Also catches text that is no number, which atol and atoi turn into 0. Ten lines give two
    // airports and eight navaids, so neither file is empty, and one repeat is the least that gives
    // the lists a last element to read.
    if (s.lines < 10 || s.repeat < 1) {
        std::fputs("pilvane-bench-fmc: --lines must be at least 10 and --repeat at least 1\n", stderr);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Settings s;
    if (!ParseArgs(argc, argv, s))
        return 2;
    try {
        DatabaseFolder folder;
        const fs::path data = folder.dir() / "FS2000";
        fs::create_directories(data);
        const std::vector<WpsRow> rows = MakeFiles(data, s);
        const auto bytes = fs::file_size(data / "airdata.fmc") + fs::file_size(data / "navdata.fmc");

        // (a) and (b) take turns so that a slow spell hits both.
        std::vector<Timing> a, b, bCache;
        uint64_t hashA = 0, hashB = 0;
        // Each run gets a fresh database, since rows left from an earlier one would turn inserts
        // into refusals. The hashes are taken between the timings, and those of the last turn are
        // compared at the end.
        for (int k = 0; k < s.repeat; ++k) {
            const fs::path dbA = folder.freshInFolder("a");
            a.push_back(ImportRun(dbA, data));
            if (!a.back().ok)
                throw std::runtime_error("import failed: " + a.back().error);
            hashA = TableHash(dbA);
            const fs::path dbB = folder.freshInFolder("b");
            b.push_back(InsertRun(rows, dbB, 0));
            if (!b.back().ok)
                throw std::runtime_error("plain insert failed: " + b.back().error);
            hashB = TableHash(dbB);
            // The third series gives the plain loop the page cache size of the import, which shows
            // how much of the ratio comes from the cache alone.
            bCache.push_back(InsertRun(rows, folder.freshInFolder("b2"), kWpsPageCacheKiB));
        }

        // Informational: replacing a full table, and the whole command with
        // its compaction.
        const fs::path full = folder.freshInFolder("c");
        // The first import only fills the table; the second, on the same file, is the one reported
        // and has to delete all those rows first.
        ImportRun(full, data);
        const Timing replace = ImportRun(full, data);
        const fs::path command = folder.freshInFolder("d");
        test::ScriptedConversation ui; // Yes to the warning, No to the backup
        ui.answer(Question::ImportFmc, true);
        ui.answer(Question::Backup, false);
        const auto t0 = Clock::now();
        // The callback hands over the generated folder at once, so no search for a simulator is
        // timed.
        const FmcImportOutcome outcome =
            RunFmcImport(ui, command, [&](Conversation&) { return SimFolderAt(data); });
        const double commandMs = Ms(Clock::now() - t0);

        // Best against best: 300 ms for the import and 200 ms for the loop would give 1.50, just
        // on the target.
        const double ratio = Ratio(BestMs(a), BestMs(b));
        std::printf("FMC import benchmark: %ld lines (%.1f MiB), %zu rows offered, best of %d\n\n", s.lines,
                    static_cast<double>(bytes) / (1 << 20), rows.size(), s.repeat);
        std::printf("%-58s %10s  %s\n", "", "best ms", "all runs");
        std::printf("%-58s %10.1f  %s\n", "(a) import: read, parse, delete, add rows, one transaction", BestMs(a),
                    RunList(a).c_str());
        std::printf("%-58s %10.1f  %s\n", "(b) plain SQLite insert of the same rows, one transaction", BestMs(b),
                    RunList(b).c_str());
        std::printf("%-58s %10.1f  %s\n", "    (b) with the import's 16 MiB page cache", BestMs(bCache),
                    RunList(bCache).c_str());
        std::printf("%-58s %10.1f\n", "    import replacing a table of the same rows", replace.ms);
        std::printf("%-58s %10.1f  %s\n", "    whole command with backup declined and compaction", commandMs,
                    outcome.result == CommandResult::Completed ? "completed" : outcome.detail.c_str());
        std::printf("\n%-58s %10.2f  target <= %.1f  %s\n", "ratio (a)/(b)", ratio, kTarget,
                    Verdict(ratio <= kTarget));
        std::printf("%-58s %10.2f\n", "    (a) against (b) with the same page cache", Ratio(BestMs(a), BestMs(bCache)));
        // The counts come from the last turn. Both sides meet the same rows in the same order, so
        // the two pairs of numbers should agree.
        std::printf("%-58s %10lld / %lld\n", "rows added / refused as duplicates (a)",
                    static_cast<long long>(a.back().added), static_cast<long long>(a.back().refused));
        std::printf("%-58s %10lld / %lld\n", "rows added / refused as duplicates (b)",
                    static_cast<long long>(b.back().added), static_cast<long long>(b.back().refused));
        // Equal hashes mean that both sides stored the same values in the same order, so the ratio
        // compares equal work.
        std::printf("%-58s %10s\n", "tables of (a) and (b) identical", hashA == hashB ? "yes" : "NO");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pilvane-bench-fmc: %s\n", e.what());
        return 1;
    }
    return 0;
}
