// Writes a folder of synthetic scenery files and a list file naming them,
// for trying the scan on something the size of a real installation.
#include "SceneryGenerator.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace pilvane;

constexpr const char* kUsage =
    "Usage: pilvane-make-scenery OUTDIR [--files N] [--records R] [--padding BYTES]\n"
    "                            [--duplicates PERCENT] [--seed S]\n"
    "\n"
    "Writes N scenery files OUTDIR/scenery_0001.bgl ... holding about R NDBs, VORs\n"
    "and airports in all, and OUTDIR/scenery.lst naming them (absolute paths, CR LF).\n"
    "\n"
    "  --files N              number of files (default 100, at most 32767)\n"
    "  --records R            navaid records over all files (default 5000)\n"
    "  --padding BYTES        size each file is padded to (default 204800)\n"
    "  --duplicates PERCENT   share of records repeating an earlier one (default 5)\n"
    "  --seed S               the same seed gives the same files (default 1)\n";

int usageError(const std::string& text)
{
    std::fprintf(stderr, "pilvane-make-scenery: %s\nTry 'pilvane-make-scenery --help'.\n", text.c_str());
    return 2;
}

bool parseNumber(const char* text, uint64_t& out)
{
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && ptr != text;
}

} // namespace

int main(int argc, char** argv)
{
    scenery::Options options;
    std::string outDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg.starts_with("--")) {
            if (i + 1 >= argc)
                return usageError(arg + " needs a value");
            uint64_t value = 0;
            if (!parseNumber(argv[++i], value))
                return usageError(arg + " needs a whole number, not '" + argv[i] + "'");
            if (arg == "--files")
                options.files = static_cast<size_t>(value);
            else if (arg == "--records")
                options.records = static_cast<size_t>(value);
            else if (arg == "--padding")
                options.padding = static_cast<size_t>(value);
            else if (arg == "--duplicates" && value <= 100)
                options.duplicatePercent = static_cast<unsigned>(value);
            else if (arg == "--duplicates")
                return usageError("--duplicates takes a percentage from 0 to 100");
            else if (arg == "--seed")
                options.seed = value;
            else
                return usageError("unknown option " + arg);
        } else if (outDir.empty()) {
            outDir = arg;
        } else {
            return usageError("only one output folder can be given");
        }
    }
    if (outDir.empty())
        return usageError("no output folder given");
    if (options.files == 0 || options.files > kMaxListEntries)
        return usageError("--files takes a number from 1 to 32767");

    try {
        const scenery::Corpus corpus = scenery::Generate(PathFromUtf8(outDir), options);
        const scenery::Tally& t = corpus.tally;
        std::printf("Wrote %zu files (%.1f MiB) and %s\n", options.files, static_cast<double>(t.bytes) / 1048576.0,
                    PathToUtf8(corpus.list).c_str());
        std::printf("%-9s %8s %10s\n", "", "Records", "Repeats");
        std::printf("%-9s %8lld %10lld\n", "NDB", static_cast<long long>(t.ndb + t.ndbDup),
                    static_cast<long long>(t.ndbDup));
        std::printf("%-9s %8lld %10lld\n", "VOR", static_cast<long long>(t.vor + t.vorDup),
                    static_cast<long long>(t.vorDup));
        std::printf("%-9s %8lld %10lld\n", "Airport", static_cast<long long>(t.airport + t.airportDup),
                    static_cast<long long>(t.airportDup));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pilvane-make-scenery: %s\n", e.what());
        return 1;
    }
    return 0;
}
