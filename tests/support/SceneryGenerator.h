// Synthetic scenery: folders of BGL files with a known mix of NDBs, VORs and
// airports, for the generator tool and the scan benchmark. The same options
// and seed always give the same files.
#pragma once

#include "BglReader.h"
#include "BglWriter.h"
#include "ListFile.h"
#include "NavaidWriter.h"
#include "Platform.h"
#include "WpsRow.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace pilvane::scenery {

inline constexpr const char* kListName = "scenery.lst";
inline constexpr const char* kManifestName = "corpus.txt";

struct Options {
    size_t files = 100;
    size_t records = 5000;
    size_t padding = 200 * 1024; // bytes a file should have
    unsigned duplicatePercent = 5;
    uint64_t seed = 1;
    bool operator==(const Options&) const = default;
};

// What the files hold, counted the way a scan of them into an empty table
// counts it.
struct Tally {
    int64_t ndb = 0, vor = 0, airport = 0;          // rows added
    int64_t ndbDup = 0, vorDup = 0, airportDup = 0; // refused as duplicates
    int64_t bytes = 0;                              // size of all files
    bool operator==(const Tally&) const = default;
};

struct Corpus {
    Options options;
    Tally tally;
    std::filesystem::path list; // scenery.lst, absolute paths
};

// splitmix64: our own generator and range mapping, because the standard
// distributions differ between libraries and the files must not.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t below(uint64_t n) { return n ? next() % n : 0; }
    double range(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    uint64_t state_;
};

namespace detail {

// Windows-1252 bytes, as scenery compilers write them.
inline const std::vector<std::string>& Places()
{
    static const std::vector<std::string> places = {
        "SPRINGFIELD", "RIVERSIDE",  "FAIRVIEW",     "GEORGETOWN", "GREENVILLE",   "BRISTOL",     "ASHLAND",
        "OAKDALE",     "KINGSTON",   "MILFORD",      "NEWPORT",    "DOVER",        "HUDSON",      "AUBURN",
        "BURLINGTON",  "PORTLAND",   "WINCHESTER",   "CAMBRIDGE",  "HAMILTON",     "LINCOLN",     "MARION",
        "ARLINGTON",   "LANCASTER",  "OXFORD",       "SALEM",      "FRANKLIN",     "CLAYTON",     "MADISON",
        "ANCHORAGE",   "FAIRBANKS",  "HONOLULU",     "TUCSON",     "BOISE",        "DULUTH",      "BANGOR",
        "REGINA",      "THUNDER BAY", "YELLOWKNIFE", "IQALUIT",    "GANDER",       "REYKJAVIK",   "SHANNON",
        "ABERDEEN",    "STORNOWAY",  "TROMSO",       "BODO",       "KIRUNA",       "OULU",        "ROVANIEMI",
        "\xC5LESUND",  "G\xC4VLE",   "M\xDCNCHEN",   "K\xD8" "BENHAVN", "TROMS\xD8", "LE\xD3N",  "C\xD3RDOBA",
        "BOGOT\xC1",   "SANTIAGO",   "MENDOZA",      "USHUAIA",    "PUNTA ARENAS", "MONTEVIDEO",  "RECIFE",
        "MANAUS",      "LIMA",       "CUSCO",        "QUITO",      "CASABLANCA",   "AGADIR",      "TAMANRASSET",
        "NIAMEY",      "KANO",       "NAIROBI",      "ENTEBBE",    "LUSAKA",       "WINDHOEK",    "DURBAN",
        "ANTANANARIVO", "MAURITIUS", "SALALAH",      "MUSCAT",     "KARACHI",      "CHENNAI",     "COLOMBO",
        "CHIANG MAI",  "DA NANG",    "CEBU",         "DAVAO",      "KUCHING",      "DARWIN",      "BROOME",
        "ALICE SPRINGS", "CAIRNS",   "TOWNSVILLE",   "HOBART",     "INVERCARGILL", "CHRISTCHURCH", "NADI",
        "NOUMEA",      "PAPEETE",    "GUAM",         "SAIPAN",     "SAPPORO",      "KUSHIRO",     "VLADIVOSTOK",
        "YAKUTSK",     "NORILSK",    "ARKHANGELSK",  "MURMANSK",   "IRKUTSK",      "ULAANBAATAR", "KASHGAR",
    };
    return places;
}

inline const std::vector<std::string>& Prefixes()
{
    static const std::vector<std::string> prefixes = {"NORTH ", "SOUTH ", "EAST ", "WEST ", "LAKE ",
                                                      "PORT ",  "FORT ",  "MOUNT ", "NEW ", "SAINT "};
    return prefixes;
}

inline const std::vector<std::string>& AirportSuffixes()
{
    static const std::vector<std::string> suffixes = {" MUNI",  " INTL",     " RGNL", " AIRPORT",
                                                      " FIELD", " AIRFIELD", " CO",   " AERODROME"};
    return suffixes;
}

inline std::string PlaceName(Rng& rng, size_t maxLength)
{
    const auto& places = Places();
    std::string name = places[rng.below(places.size())];
    if (rng.below(10) < 3) {
        const auto& prefixes = Prefixes();
        std::string longer = prefixes[rng.below(prefixes.size())] + name;
        if (longer.size() <= maxLength)
            name = std::move(longer);
    }
    if (name.size() > maxLength)
        name.resize(maxLength);
    return name;
}

// First letter, then letters picked in order from the consonants after it,
// as "SPF" for SPRINGFIELD.
inline std::string Ident(const std::string& name, size_t length, Rng& rng)
{
    std::string letters;
    for (char c : name)
        if (c >= 'A' && c <= 'Z')
            letters += c;
    if (letters.empty())
        letters = "XQZ";
    std::string pool;
    for (size_t i = 1; i < letters.size(); ++i)
        if (std::string_view("AEIOU").find(letters[i]) == std::string_view::npos)
            pool += letters[i];
    if (pool.size() + 1 < length)
        pool = letters.substr(1);
    while (pool.size() + 1 < length)
        pool += 'X';
    std::string ident(1, letters[0]);
    size_t needed = length - 1;
    for (size_t i = 0; i < pool.size() && needed > 0; ++i) {
        // Selection sampling keeps the picks in name order.
        if (rng.below(pool.size() - i) < needed) {
            ident += pool[i];
            --needed;
        }
    }
    return ident;
}

inline void Position(Rng& rng, uint32_t& lat, uint32_t& lon)
{
    lat = test::PackLat(rng.range(-85.0, 85.0));
    lon = test::PackLon(rng.range(-180.0, 180.0));
}

// The unique index is on (Name, Type, Lat, Lon), where Lat and Lon are the
// unsigned degree-minute-second texts. Two fresh records must not meet there
// by chance, or the duplicate counts would no longer be known in advance.
inline uint64_t KeyHash(char kind, const std::string& name, const std::string& ident, float lat, float lon)
{
    NavaidEntry entry;
    entry.Kind = kind;
    entry.Name = name;
    entry.Ident = ident;
    entry.Latitude = lat;
    entry.Longitude = lon;
    const std::optional<WpsRow> row = BuildWpsRow(entry, {}, AirportExclusions());
    // A record that makes no row cannot meet another in the index.
    const std::string key = row ? row->Name + '\x1f' + row->Type + row->Lat + row->Lon : '\x1e' + name;
    uint64_t h = 0xCBF29CE484222325ull; // FNV-1a: the same on every platform
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}

// A uniform sample of the records made so far, so repeats can come from
// anywhere earlier without keeping every record.
template <class T>
class Reservoir {
public:
    void offer(const T& item, Rng& rng)
    {
        ++seen_;
        if (items_.size() < kCapacity)
            items_.push_back(item);
        else if (const uint64_t j = rng.below(seen_); j < kCapacity)
            items_[j] = item;
    }
    bool empty() const { return items_.empty(); }
    const T& pick(Rng& rng) const { return items_[rng.below(items_.size())]; }

private:
    static constexpr size_t kCapacity = 4096;
    std::vector<T> items_;
    uint64_t seen_ = 0;
};

// Spreads total over count slots, the first ones taking the remainder.
inline size_t Share(size_t total, size_t count, size_t index)
{
    return count == 0 ? 0 : total / count + (index < total % count ? 1 : 0);
}

class Maker {
public:
    Maker(const Options& o, Tally& tally) : o_(o), tally_(tally), rng_(o.seed) {}

    test::BglNdb ndb()
    {
        if (repeatDue(ndbClass_, ndbPool_.empty())) {
            ++tally_.ndbDup;
            return ndbPool_.pick(rng_);
        }
        test::BglNdb d;
        do {
            d.name = PlaceName(rng_, 24);
            d.ident = Ident(d.name, rng_.below(4) == 0 ? 2 : 3, rng_);
            Position(rng_, d.lat, d.lon);
        } while (!fresh('N', d.name, d.ident, Lat24(d.lat), Lon24(d.lon)));
        // Packed decimal: hundreds, then tens and units nibbles, then tenths.
        const unsigned khz = 190 + static_cast<unsigned>(rng_.below(1561));
        d.freq[0] = static_cast<uint8_t>(((khz / 10 % 10) << 4) | (khz % 10));
        d.freq[1] = static_cast<uint8_t>(khz / 100);
        d.freq[2] = rng_.below(3) == 0 ? 5 : 0;
        ++tally_.ndb;
        ndbPool_.offer(d, rng_);
        return d;
    }

    test::BglVor vor()
    {
        if (repeatDue(vorClass_, vorPool_.empty())) {
            ++tally_.vorDup;
            return vorPool_.pick(rng_);
        }
        test::BglVor v;
        do {
            v.name = PlaceName(rng_, 24);
            v.ident = Ident(v.name, 3, rng_);
            Position(rng_, v.lat, v.lon);
        } while (!fresh('V', v.name, v.ident, Lat24(v.lat), Lon24(v.lon)));
        v.channel = static_cast<int>(rng_.below(200));
        ++tally_.vor;
        vorPool_.offer(v, rng_);
        return v;
    }

    test::BglAirport airportA()
    {
        if (repeatDue(airportClass_, airportAPool_.empty())) {
            ++tally_.airportDup;
            return airportAPool_.pick(rng_);
        }
        test::BglAirport a;
        do {
            a.name = airportName();
            Position(rng_, a.lat, a.lon);
        } while (!fresh('A', a.name, {}, Lat24(a.lat), Lon24(a.lon)));
        ++tally_.airport;
        airportAPool_.offer(a, rng_);
        return a;
    }

    // Section-B records carry 32-bit positions and a runway text after the name.
    test::BglAirport airportB()
    {
        if (repeatDue(airportClass_, airportBPool_.empty())) {
            ++tally_.airportDup;
            return airportBPool_.pick(rng_);
        }
        test::BglAirport a;
        std::string name;
        do {
            name = airportName();
            Position(rng_, a.lat, a.lon);
        } while (!fresh('A', name, {}, Lat24(a.lat), Lon24(a.lon)));
        const unsigned heading = 1 + static_cast<unsigned>(rng_.below(18));
        char runway[32];
        std::snprintf(runway, sizeof runway, " Rwy %02u/%02u", heading, heading + 18);
        a.name = name + runway;
        a.lat *= 256;
        a.lon *= 256;
        ++tally_.airport;
        airportBPool_.offer(a, rng_);
        return a;
    }

    Rng& rng() { return rng_; }

private:
    struct Class {
        uint64_t made = 0;
        uint64_t repeats = 0;
    };

    // Spreads the repeats evenly: after k records of a kind, k * percent / 100
    // of them are repeats.
    bool repeatDue(Class& c, bool poolEmpty)
    {
        const uint64_t due = (c.made + 1) * o_.duplicatePercent / 100;
        ++c.made;
        if (poolEmpty || c.repeats >= due)
            return false;
        ++c.repeats;
        return true;
    }

    std::string airportName()
    {
        std::string name = PlaceName(rng_, 24);
        const auto& suffixes = AirportSuffixes();
        const std::string& suffix = suffixes[rng_.below(suffixes.size())];
        if (name.size() + suffix.size() <= 24)
            name += suffix;
        return name;
    }

    bool fresh(char kind, const std::string& name, const std::string& ident, float lat, float lon)
    {
        return keys_.insert(KeyHash(kind, name, ident, lat, lon)).second;
    }

    static float Lat24(uint32_t raw) { return BglToLat(static_cast<float>(raw)); }
    static float Lon24(uint32_t raw) { return BglToLon(static_cast<float>(raw)); }

    const Options& o_;
    Tally& tally_;
    Rng rng_;
    Class ndbClass_, vorClass_, airportClass_;
    Reservoir<test::BglNdb> ndbPool_;
    Reservoir<test::BglVor> vorPool_;
    Reservoir<test::BglAirport> airportAPool_, airportBPool_;
    std::unordered_set<uint64_t> keys_;
};

} // namespace detail

inline std::string FileName(size_t index)
{
    char name[48];
    std::snprintf(name, sizeof name, "scenery_%04zu.bgl", index + 1);
    return name;
}

inline void WriteManifest(const std::filesystem::path& dir, const Corpus& c)
{
    std::ofstream out(dir / kManifestName, std::ios::trunc);
    out << "files " << c.options.files << "\nrecords " << c.options.records << "\npadding " << c.options.padding
        << "\nduplicates " << c.options.duplicatePercent << "\nseed " << c.options.seed << "\nndb " << c.tally.ndb
        << "\nvor " << c.tally.vor << "\nairport " << c.tally.airport << "\nndbDup " << c.tally.ndbDup
        << "\nvorDup " << c.tally.vorDup << "\nairportDup " << c.tally.airportDup << "\nbytes " << c.tally.bytes
        << "\n";
    if (!out)
        throw std::runtime_error("cannot write " + PathToUtf8(dir / kManifestName));
}

// The corpus a folder holds, when its manifest is there and every listed
// file still has the size the manifest adds up to.
inline std::optional<Corpus> ReadManifest(const std::filesystem::path& dir)
{
    std::ifstream in(dir / kManifestName);
    if (!in)
        return std::nullopt;
    std::map<std::string, uint64_t> v;
    std::string key;
    uint64_t value;
    while (in >> key >> value)
        v[key] = value;
    for (const char* k : {"files", "records", "padding", "duplicates", "seed", "ndb", "vor", "airport", "ndbDup",
                          "vorDup", "airportDup", "bytes"})
        if (!v.count(k))
            return std::nullopt;
    Corpus c;
    c.options.files = static_cast<size_t>(v["files"]);
    c.options.records = static_cast<size_t>(v["records"]);
    c.options.padding = static_cast<size_t>(v["padding"]);
    c.options.duplicatePercent = static_cast<unsigned>(v["duplicates"]);
    c.options.seed = v["seed"];
    c.tally.ndb = static_cast<int64_t>(v["ndb"]);
    c.tally.vor = static_cast<int64_t>(v["vor"]);
    c.tally.airport = static_cast<int64_t>(v["airport"]);
    c.tally.ndbDup = static_cast<int64_t>(v["ndbDup"]);
    c.tally.vorDup = static_cast<int64_t>(v["vorDup"]);
    c.tally.airportDup = static_cast<int64_t>(v["airportDup"]);
    c.tally.bytes = static_cast<int64_t>(v["bytes"]);
    c.list = std::filesystem::absolute(dir / kListName);

    const ListFileResult list = ReadListFile(c.list);
    if (!list.ok || list.entries.size() != c.options.files)
        return std::nullopt;
    uint64_t bytes = 0;
    std::error_code ec;
    for (const std::string& entry : list.entries) {
        const uint64_t size = std::filesystem::file_size(PathFromUtf8(entry), ec);
        if (ec)
            return std::nullopt;
        bytes += size;
    }
    if (bytes != static_cast<uint64_t>(c.tally.bytes))
        return std::nullopt;
    return c;
}

// Writes the files, the list and the manifest into dir. Records are mixed
// about 35% NDBs, 25% VORs, 30% section-A airports and 10% section-B
// airports. A file with section-A airports hands on none from section B, so
// every fourth file carries section-B airports instead. writeOther, when
// given, may build file i in another format from the same content (drawing
// its padding from the same generator); nothing leaves it to the old format.
inline Corpus Generate(
    const std::filesystem::path& dir, const Options& o,
    const std::function<void(size_t done, size_t total)>& progress = {},
    const std::function<std::optional<test::ByteWriter>(size_t i, const test::BglContent&, Rng&)>& writeOther = {})
{
    if (o.files == 0 || o.files > kMaxListEntries)
        throw std::invalid_argument("the number of files must be 1 to " + std::to_string(kMaxListEntries));
    if (o.duplicatePercent > 100)
        throw std::invalid_argument("the duplicate percentage must be 0 to 100");

    std::filesystem::create_directories(dir);
    const std::filesystem::path root = std::filesystem::absolute(dir);
    // A half-written folder must not pass for a finished one.
    std::filesystem::remove(root / kManifestName);

    Corpus c;
    c.options = o;
    c.list = root / kListName;

    const size_t bFiles = o.files / 4;
    const size_t aFiles = o.files - bFiles;
    const size_t ndbs = o.records * 35 / 100;
    const size_t vors = o.records * 25 / 100;
    const size_t airportsB = bFiles ? o.records * 10 / 100 : 0;
    const size_t airportsA = o.records - ndbs - vors - airportsB;

    detail::Maker make(o, c.tally);
    std::vector<std::string> entries;
    entries.reserve(o.files);
    size_t aIndex = 0, bIndex = 0;
    for (size_t i = 0; i < o.files; ++i) {
        test::BglContent content;
        for (size_t n = detail::Share(ndbs, o.files, i); n > 0; --n)
            content.ndbs.push_back(make.ndb());
        for (size_t n = detail::Share(vors, o.files, i); n > 0; --n)
            content.vors.push_back(make.vor());
        if (bFiles && i % 4 == 3) {
            for (size_t n = detail::Share(airportsB, bFiles, bIndex++); n > 0; --n)
                content.airportsB.push_back(make.airportB());
        } else {
            for (size_t n = detail::Share(airportsA, aFiles, aIndex++); n > 0; --n)
                content.airportsA.push_back(make.airportA());
        }
        content.recordsPerRun = 4 + static_cast<size_t>(make.rng().below(9));
        content.fillerSeed = static_cast<uint32_t>(make.rng().next());

        std::optional<test::ByteWriter> other;
        if (writeOther)
            other = writeOther(i, content, make.rng());
        if (!other) {
            // Navaids are a few kilobytes somewhere inside a much larger file.
            const size_t payload = test::BuildBgl(content).size();
            const size_t pad = o.padding > payload ? o.padding - payload : 0;
            content.leadingPadding = pad / 4 + static_cast<size_t>(make.rng().below(pad / 2 + 1));
            content.trailingPadding = pad - content.leadingPadding;
        }

        const std::filesystem::path path = root / FileName(i);
        const test::ByteWriter bytes = other ? std::move(*other) : test::BuildBgl(content);
        bytes.save(path);
        c.tally.bytes += static_cast<int64_t>(bytes.size());
        entries.push_back(PathToUtf8(path));
        if (progress)
            progress(i + 1, o.files);
    }

    std::string error;
    if (!WriteListFile(c.list, entries, error))
        throw std::runtime_error("cannot write " + PathToUtf8(c.list) + ": " + error);
    WriteManifest(root, c);
    return c;
}

} // namespace pilvane::scenery
