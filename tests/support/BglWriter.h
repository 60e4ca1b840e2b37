// Builds BGL files in memory, for tests, the demo generator and benchmarks.
// ByteWriter places raw fields anywhere (for malformed files); BuildBgl lays
// out a well-formed file from a list of navaids.
#pragma once

#include "Platform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pilvane::test {

class ByteWriter {
public:
    explicit ByteWriter(size_t size = 0) : bytes_(size, 0) {}

    ByteWriter& u8(size_t at, uint8_t v)
    {
        grow(at + 1);
        bytes_[at] = v;
        return *this;
    }
    ByteWriter& i16(size_t at, int16_t v)
    {
        const auto u = static_cast<uint16_t>(v);
        return u8(at, u & 0xff).u8(at + 1, u >> 8);
    }
    ByteWriter& u32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(at + i, static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    ByteWriter& i32(size_t at, int32_t v) { return u32(at, static_cast<uint32_t>(v)); }
    ByteWriter& u24(size_t at, uint32_t v)
    {
        for (int i = 0; i < 3; ++i)
            u8(at + i, static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // Text of exactly width bytes, padded with pad.
    ByteWriter& text(size_t at, const std::string& s, size_t width, char pad = ' ')
    {
        for (size_t i = 0; i < width; ++i)
            u8(at + i, static_cast<uint8_t>(i < s.size() ? s[i] : pad));
        return *this;
    }
    ByteWriter& raw(size_t at, const std::string& s)
    {
        for (size_t i = 0; i < s.size(); ++i)
            u8(at + i, static_cast<uint8_t>(s[i]));
        return *this;
    }

    // Not inlined: GCC 12 at -O3 warns falsely (array-bounds) about a
    // vector grown from a size it knows.
    [[gnu::noinline]] void grow(size_t size)
    {
        if (bytes_.size() < size)
            bytes_.resize(size, 0);
    }
    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& bytes() { return bytes_; }

    void save(const std::filesystem::path& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path.string());
    }

private:
    std::vector<uint8_t> bytes_;
};

// Packed coordinates for a position in degrees (the inverse of the reader's
// conversion, to the nearest unit).
inline uint32_t PackLat(double degrees)
{
    if (degrees >= 0)
        return static_cast<uint32_t>(std::llround(degrees * 55565.277));
    return static_cast<uint32_t>(16777215 - std::llround(-degrees * 55565.277));
}
inline uint32_t PackLon(double degrees)
{
    if (degrees < 0)
        degrees += 360.0;
    return static_cast<uint32_t>(std::llround(degrees * 46603.377)) & 0xFFFFFF;
}

struct BglNdb {
    std::string ident; // 5 bytes, blank padded
    std::string name;  // 24 bytes, blank padded
    uint32_t lat = 0, lon = 0;
    uint8_t freq[3] = {0x50, 0x03, 0x05}; // 350.5 kHz
};

struct BglVor {
    std::string ident;
    std::string name;
    uint32_t lat = 0, lon = 0;
    int channel = 0; // (channel * 0.05 + 108) MHz
};

struct BglAirport {
    std::string name;
    uint32_t lat = 0, lon = 0; // section A: 24-bit values; section B: 32-bit values
};

struct BglContent {
    std::vector<BglNdb> ndbs;
    std::vector<BglVor> vors;
    std::vector<BglAirport> airportsA;
    std::vector<BglAirport> airportsB;
    size_t recordsPerRun = 8;
    size_t leadingPadding = 0;  // filler bytes between the header and the first section
    size_t trailingPadding = 0; // filler bytes after the last section
    uint32_t fillerSeed = 1;    // filler is pseudo-random, never parsed
};

// Records at positions in degrees, and a file of them in section A: the
// small fixtures the window tests scan.
inline BglNdb Ndb(const char* ident, const char* name, double lat, double lon)
{
    return BglNdb{ident, name, PackLat(lat), PackLon(lon)};
}
inline BglVor Vor(const char* ident, const char* name, double lat, double lon)
{
    return BglVor{ident, name, PackLat(lat), PackLon(lon), 40};
}
inline BglAirport Airport(const char* name, double lat, double lon)
{
    return BglAirport{name, PackLat(lat), PackLon(lon)};
}
inline BglContent Content(std::vector<BglNdb> ndbs, std::vector<BglVor> vors = {},
                          std::vector<BglAirport> airports = {})
{
    BglContent c;
    c.ndbs = std::move(ndbs);
    c.vors = std::move(vors);
    c.airportsA = std::move(airports);
    return c;
}

// Two files whose scan, in this order, counts 1 to 6 in the six counter
// boxes (NDB, VOR, APT added; NDBD, VORD, APTD duplicates): a window that
// draws one counter into another's box shows the wrong number.
inline std::vector<BglContent> SixCountsScenery()
{
    const BglNdb ndb = Ndb("AB", "ALPHA", 60.1, 24.9);
    const BglVor hel = Vor("HEL", "HELSINKI", 60.3, 24.95), tor = Vor("TOR", "TORNIO", 65.8, 24.1);
    const BglAirport malmi = Airport("HELSINKI MALMI", 60.25, 25.04),
                     pirkkala = Airport("TAMPERE PIRKKALA", 61.41, 23.60), oulu = Airport("OULU", 64.93, 25.35);
    return {Content({ndb}, {hel, tor}, {malmi, pirkkala, oulu}),
            Content({ndb, ndb, ndb, ndb}, {hel, tor, hel, tor, hel}, {malmi, pirkkala, oulu, malmi, pirkkala, oulu})};
}

// A well-formed file: header, then the NDB, VOR, airport A and airport B
// sections one after the other, each with its index and runs.
inline ByteWriter BuildBgl(const BglContent& c)
{
    ByteWriter w(128);
    uint32_t seed = c.fillerSeed * 2654435761u + 12345u;
    auto filler = [&](size_t n) {
        const size_t at = w.size();
        w.grow(at + n);
        for (size_t i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            w.bytes()[at + i] = static_cast<uint8_t>(seed >> 16);
        }
    };
    filler(c.leadingPadding);
    const size_t per = c.recordsPerRun ? c.recordsPerRun : 1;

    // Index list of runs, then the runs, each run ended by a zero byte.
    auto indexedRuns = [&](size_t sectionStart, size_t runCount, auto writeRun) {
        const size_t index = w.size();
        w.grow(index + runCount * 9 + 1);
        for (size_t r = 0; r < runCount; ++r) {
            const size_t runAt = w.size();
            w.u8(index + r * 9, 0x15).i32(index + r * 9 + 5, static_cast<int32_t>(runAt - sectionStart));
            writeRun(r);
            w.u8(w.size(), 0x00);
        }
    };

    if (!c.ndbs.empty()) {
        const size_t n = w.size();
        w.i32(78, static_cast<int32_t>(n));
        indexedRuns(n, (c.ndbs.size() + per - 1) / per, [&](size_t r) {
            for (size_t i = r * per; i < std::min(c.ndbs.size(), (r + 1) * per); ++i) {
                const BglNdb& d = c.ndbs[i];
                const size_t p = w.size();
                w.u8(p, 0x04).u8(p + 1, d.freq[0]).u8(p + 2, d.freq[1]).u8(p + 3, d.freq[2]);
                w.u24(p + 4, d.lat).u24(p + 7, d.lon).text(p + 13, d.ident, 5).text(p + 18, d.name, 24);
            }
        });
    }

    if (!c.vors.empty()) {
        int lo = c.vors.front().channel, hi = lo;
        for (const BglVor& v : c.vors) {
            lo = std::min(lo, v.channel);
            hi = std::max(hi, v.channel);
        }
        const size_t v0 = w.size();
        w.i32(18, static_cast<int32_t>(v0)).i16(22, static_cast<int16_t>(lo)).i16(24, static_cast<int16_t>(hi));
        w.grow(v0 + static_cast<size_t>(hi - lo + 1) * 5);
        for (int ch = lo; ch <= hi; ++ch) {
            std::vector<const BglVor*> on;
            for (const BglVor& v : c.vors)
                if (v.channel == ch)
                    on.push_back(&v);
            if (on.empty())
                continue;
            const size_t slot = v0 + static_cast<size_t>(ch - lo) * 5;
            w.u8(slot, 0x01).i32(slot + 1, static_cast<int32_t>(w.size() - v0));
            indexedRuns(v0, (on.size() + per - 1) / per, [&](size_t r) {
                for (size_t i = r * per; i < std::min(on.size(), (r + 1) * per); ++i) {
                    const size_t p = w.size();
                    w.u8(p, 0x04).u24(p + 5, on[i]->lat).u24(p + 8, on[i]->lon);
                    w.text(p + 15, on[i]->ident, 5).text(p + 20, on[i]->name, 24);
                }
            });
        }
    }

    if (!c.airportsA.empty()) {
        const size_t a = w.size();
        w.i32(102, static_cast<int32_t>(a));
        indexedRuns(a, (c.airportsA.size() + per - 1) / per, [&](size_t r) {
            // Each run opens with a record of kind 5, which is skipped.
            w.u8(w.size(), 5);
            w.grow(w.size() + 10);
            for (size_t i = r * per; i < std::min(c.airportsA.size(), (r + 1) * per); ++i) {
                const BglAirport& ap = c.airportsA[i];
                const size_t p = w.size();
                const size_t len = 25 + ap.name.size();
                if (len > 255)
                    throw std::invalid_argument("airport name too long for section A");
                w.u8(p, 7).u8(p + 1, static_cast<uint8_t>(len)).u24(p + 2, ap.lat).u24(p + 5, ap.lon);
                w.raw(p + 22, ap.name);
                w.grow(p + len);
            }
        });
    }

    if (!c.airportsB.empty()) {
        const size_t m = w.size();
        w.i32(66, static_cast<int32_t>(m));
        const size_t blocks = (c.airportsB.size() + per - 1) / per;
        w.grow(m + blocks * 7 + 1); // the headers, then a zero that ends the chain
        for (size_t b = 0; b < blocks; ++b) {
            const size_t h = m + b * 7;
            w.u8(h, 0x01).i16(h + 1, 7).u32(h + 3, static_cast<uint32_t>(w.size() - m));
            for (size_t i = b * per; i < std::min(c.airportsB.size(), (b + 1) * per); ++i) {
                const BglAirport& ap = c.airportsB[i];
                const size_t p = w.size();
                w.u8(p, 0x03).i16(p + 1, static_cast<int16_t>(27 + ap.name.size()));
                w.u32(p + 3, ap.lat).u32(p + 7, ap.lon).raw(p + 27, ap.name);
                w.grow(p + 27 + ap.name.size());
            }
            w.u8(w.size(), 0x00);
        }
    }

    filler(c.trailingPadding);
    return w;
}

// The file of content saved at path, whose name it returns as UTF-8.
inline std::string SaveBgl(const std::filesystem::path& path, const BglContent& content)
{
    BuildBgl(content).save(path);
    return PathToUtf8(path);
}

} // namespace pilvane::test
