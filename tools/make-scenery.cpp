// Writes a folder of synthetic scenery files and a list file naming them,
// for trying the scan on something the size of a real installation.
#include "BglReader.h"
#include "NewerBglWriter.h"
#include "SceneryGenerator.h"
#include "WpsRow.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace pilvane;

constexpr const char* kUsage =
    "Usage: pilvane-make-scenery OUTDIR [--files N] [--records R] [--padding BYTES]\n"
    "                            [--duplicates PERCENT] [--seed S] [--format old|newer|mixed]\n"
    "\n"
    "Writes N scenery files OUTDIR/scenery_0001.bgl ... holding about R NDBs, VORs\n"
    "and airports in all, and OUTDIR/scenery.lst naming them (absolute paths, CR LF).\n"
    "\n"
    "  --files N              number of files (default 100, at most 32767)\n"
    "  --records R            navaid records over all files (default 5000)\n"
    "  --padding BYTES        size each file is padded to (default 204800)\n"
    "  --duplicates PERCENT   share of records repeating an earlier one (default 5)\n"
    "  --seed S               the same seed gives the same files (default 1)\n"
    "  --format F             old: the format before FS2004 (default); newer: the\n"
    "                         format of FS2004 and later; mixed: old and newer files\n"
    "                         taking turns, scenery_0001.bgl old. The records are the\n"
    "                         same for every format, and so are their counts.\n";

enum class Format { Old, Newer, Mixed };

const char* FormatName(Format f)
{
    switch (f) {
    case Format::Old: return "old";
    case Format::Newer: return "newer";
    case Format::Mixed: return "mixed";
    }
    return "old";
}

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

// ---- the newer format ---------------------------------------------------------

// Sections the reader never looks into, holding the filler that brings a
// file to its size: scenery objects before the navaids, model data after.
constexpr uint32_t kLeadingFillerSection = 0x25;
constexpr uint32_t kTrailingFillerSection = 0x27;
constexpr uint32_t kAirportSection = 0x03;
constexpr uint32_t kVorSection = 0x13;
constexpr uint32_t kNdbSection = 0x17;

// What a row shows of a coordinate: its side and its degree-minute-second text.
std::pair<bool, std::string> RowText(float degrees, int degreeDigits)
{
    return {degrees < 0, FormatCoordinate(std::fabs(static_cast<double>(degrees)), degreeDigits)};
}

// The packed value, near the one the writer would choose, that the newer
// reader turns into the row text the old reader makes of `degrees`: the same
// single-precision value where one is there, else the same text. So a record
// repeated in a file of the other format is still the same key of the table.
template <class Pack, class Read>
uint32_t MatchingPacked(float degrees, int degreeDigits, Pack pack, Read read)
{
    const uint32_t nearest = pack(static_cast<double>(degrees));
    constexpr int kReach = 16;
    for (int k = 0; k <= kReach; ++k)
        for (const int step : {-k, k})
            if (read(nearest + static_cast<uint32_t>(step)) == degrees)
                return nearest + static_cast<uint32_t>(step);
    const auto text = RowText(degrees, degreeDigits);
    for (int k = 0; k <= kReach; ++k)
        for (const int step : {-k, k})
            if (RowText(read(nearest + static_cast<uint32_t>(step)), degreeDigits) == text)
                return nearest + static_cast<uint32_t>(step);
    throw std::runtime_error("no packed value of the newer format gives the coordinate " + std::to_string(degrees));
}

// Single precision, as the newer reader hands positions on.
float NewerReadLat(uint32_t packed)
{
    return static_cast<float>(NewerBglLatitude(packed));
}
float NewerReadLon(uint32_t packed)
{
    const auto lon = static_cast<float>(NewerBglLongitude(packed));
    return lon == -180.0f ? 180.0f : lon;
}

uint32_t NewerLatOf(float degrees)
{
    return MatchingPacked(degrees, 2, test::NewerLat, NewerReadLat);
}
uint32_t NewerLonOf(float degrees)
{
    return MatchingPacked(degrees, 3, test::NewerLon, NewerReadLon);
}

// An airport's ident: the first four letters of its name.
std::string AirportIdent(const std::string& name)
{
    std::string ident;
    for (const char c : name)
        if (c >= 'A' && c <= 'Z' && ident.size() < 4)
            ident += c;
    return ident.empty() ? "XXXX" : ident;
}

// Splits records into subsections of `per` records each.
std::vector<test::NewerSubsection> Subsections(std::vector<test::NewerRecord> records, size_t per)
{
    std::vector<test::NewerSubsection> out;
    for (size_t i = 0; i < records.size(); i += per) {
        test::NewerSubsection sub;
        for (size_t k = i; k < std::min(records.size(), i + per); ++k)
            sub.records.push_back(std::move(records[k]));
        out.push_back(std::move(sub));
    }
    return out;
}

// The navaid sections of a newer-format file holding the records of an
// old-format file, each run of the old file one subsection, read into the
// same rows. Section-B airports lose their runway text, which the old
// reader cuts off.
std::vector<test::NewerSection> NewerNavaids(const test::BglContent& c)
{
    const size_t per = c.recordsPerRun ? c.recordsPerRun : 1;
    std::vector<test::NewerSection> sections;
    std::vector<test::NewerRecord> records;
    for (const test::BglNdb& d : c.ndbs) {
        const unsigned khz = d.freq[1] * 100u + (d.freq[0] >> 4) * 10u + (d.freq[0] & 0x0Fu);
        test::NewerRecord r = test::NewerNdb(d.ident.c_str(), d.name, 0, 0, khz * 1000u + d.freq[2] * 100u);
        r.u32(0x0C, NewerLonOf(BglToLon(static_cast<float>(d.lon))));
        r.u32(0x10, NewerLatOf(BglToLat(static_cast<float>(d.lat))));
        records.push_back(std::move(r));
    }
    if (!records.empty())
        sections.push_back({kNdbSection, Subsections(std::move(records), per)});
    records.clear();
    for (const test::BglVor& v : c.vors) {
        test::NewerRecord r = test::NewerVor(v.ident.c_str(), v.name, 0, 0, 1, 0x01,
                                             108000000u + static_cast<uint32_t>(v.channel) * 50000u);
        r.u32(0x08, NewerLonOf(BglToLon(static_cast<float>(v.lon))));
        r.u32(0x0C, NewerLatOf(BglToLat(static_cast<float>(v.lat))));
        records.push_back(std::move(r));
    }
    if (!records.empty())
        sections.push_back({kVorSection, Subsections(std::move(records), per)});
    records.clear();
    auto airport = [&](const std::string& name, float lat, float lon) {
        test::NewerRecord r = test::NewerAirport(AirportIdent(name).c_str(), name, 0, 0);
        r.u32(0x0C, NewerLonOf(lon)).u32(0x10, NewerLatOf(lat));
        records.push_back(std::move(r));
    };
    for (const test::BglAirport& a : c.airportsA)
        airport(a.name, BglToLat(static_cast<float>(a.lat)), BglToLon(static_cast<float>(a.lon)));
    for (const test::BglAirport& a : c.airportsB) {
        const size_t rwy = a.name.rfind(" Rwy");
        airport(a.name.substr(0, rwy), BglToLat(static_cast<float>(a.lat / 256)),
                BglToLon(static_cast<float>(a.lon / 256)));
    }
    if (!records.empty())
        sections.push_back({kAirportSection, Subsections(std::move(records), per)});
    return sections;
}

// A filler section: one record of `bytes` bytes after its header.
test::NewerSection Filler(uint32_t type, size_t bytes)
{
    return {type, {test::NewerSubsection{{test::NewerRecord(0x0000, 6 + bytes)}}}};
}

// The file: the filler before and after the navaids brings it to `padding`
// bytes (or just past, when the navaids need more), the leading share drawn
// as the old format draws it.
test::ByteWriter BuildNewerFile(const test::BglContent& c, size_t padding, scenery::Rng& rng)
{
    std::vector<test::NewerSection> sections = NewerNavaids(c);
    sections.insert(sections.begin(), Filler(kLeadingFillerSection, 0));
    sections.push_back(Filler(kTrailingFillerSection, 0));
    const size_t payload = test::BuildNewerBgl(sections).size();
    const size_t pad = padding > payload ? padding - payload : 0;
    const size_t leading = pad / 4 + static_cast<size_t>(rng.below(pad / 2 + 1));
    const size_t trailing = pad - leading;
    sections.front() = Filler(kLeadingFillerSection, leading);
    sections.back() = Filler(kTrailingFillerSection, trailing);
    test::ByteWriter w = test::BuildNewerBgl(sections);

    // Pseudo-random filler, as in the old format; the leading filler record
    // is the first record of the file, the trailing one its last.
    size_t dataStart = 0x38 + 20 * sections.size();
    for (const test::NewerSection& s : sections)
        dataStart += 16 * s.subsections.size();
    uint32_t seed = c.fillerSeed * 2654435761u + 12345u;
    auto fill = [&](size_t at, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            w.bytes()[at + i] = static_cast<uint8_t>(seed >> 16);
        }
    };
    fill(dataStart + 6, leading);
    fill(w.size() - trailing, trailing);
    return w;
}

// scenery::Generate with files of the newer format: the same records, drawn
// in the same order, so the old-format files of a mixed corpus are the files
// of an old corpus of the same settings. Its manifest ends in a line naming
// the format, after the values scenery::ReadManifest reads.
scenery::Corpus GenerateWithNewer(const std::filesystem::path& dir, const scenery::Options& o, Format format)
{
    const scenery::Corpus c =
        scenery::Generate(dir, o, {}, [&](size_t i, const test::BglContent& content, scenery::Rng& rng) {
            const bool newer = format == Format::Newer || (format == Format::Mixed && i % 2 == 1);
            return newer ? std::optional<test::ByteWriter>(BuildNewerFile(content, o.padding, rng)) : std::nullopt;
        });
    const std::filesystem::path manifestPath = std::filesystem::absolute(dir) / scenery::kManifestName;
    std::ofstream manifest(manifestPath, std::ios::app);
    manifest << "format " << FormatName(format) << "\n";
    if (!manifest)
        throw std::runtime_error("cannot write " + PathToUtf8(manifestPath));
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    scenery::Options options;
    Format format = Format::Old;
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
            if (arg == "--format") {
                const std::string value = argv[++i];
                if (value == "old")
                    format = Format::Old;
                else if (value == "newer")
                    format = Format::Newer;
                else if (value == "mixed")
                    format = Format::Mixed;
                else
                    return usageError("--format takes old, newer or mixed, not '" + value + "'");
                continue;
            }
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
        // The old format is scenery::Generate's, as the tests and benchmarks make it.
        const scenery::Corpus corpus = format == Format::Old
                                           ? scenery::Generate(PathFromUtf8(outDir), options)
                                           : GenerateWithNewer(PathFromUtf8(outDir), options, format);
        const scenery::Tally& t = corpus.tally;
        std::printf("Wrote %zu files (%.1f MiB) and %s\n", options.files, static_cast<double>(t.bytes) / 1048576.0,
                    PathToUtf8(corpus.list).c_str());
        if (format != Format::Old) {
            const size_t newer = format == Format::Newer ? options.files : options.files / 2;
            std::printf("Format    %zu old, %zu newer (FS2004 and later)\n", options.files - newer, newer);
        }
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
