#include "NewerBglReader.h"

#include "Text.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace pilvane {

namespace {

constexpr double kLatitudeUnits = 2.0 * 268435456.0;  // 2 * 2^28 to 180 degrees
constexpr double kLongitudeUnits = 3.0 * 268435456.0; // 3 * 2^28 to 360 degrees

} // namespace

double NewerBglLatitude(uint32_t packed)
{
    return 90.0 - static_cast<double>(packed) * 180.0 / kLatitudeUnits;
}

double NewerBglLongitude(uint32_t packed)
{
    double lon = static_cast<double>(packed) * 360.0 / kLongitudeUnits - 180.0;
    if (lon <= -180.0 || lon > 180.0) {
        lon = std::fmod(lon + 180.0, 360.0) - 180.0;
        if (lon <= -180.0)
            lon += 360.0;
    }
    return lon;
}

std::string NewerBglIdent(uint32_t packed)
{
    uint32_t v = packed >> 5;
    char digits[8];
    size_t n = 0;
    while (v != 0) {
        const uint32_t d = v % 38;
        v /= 38;
        // 0 is a blank; 1 stands for no character either.
        digits[n++] = d >= 12 ? static_cast<char>('A' + (d - 12)) : d >= 2 ? static_cast<char>('0' + (d - 2)) : ' ';
    }
    std::string ident;
    while (n != 0)
        ident += digits[--n];
    return ident;
}

namespace bgl {

namespace {

constexpr uint64_t kHeaderSize = 0x38;
constexpr int64_t kSectionCountAt = 0x14;
constexpr uint64_t kSectionEntrySize = 20;
constexpr uint32_t kTerrainFlag = 0x10000; // subsection entries of 20 bytes, their cell 8
constexpr uint64_t kRecordHeaderSize = 6;

constexpr uint32_t kAirportSection = 0x03;
constexpr uint32_t kVorSection = 0x13;
constexpr uint32_t kNdbSection = 0x17;
constexpr uint16_t kVorRecord = 0x0013;
constexpr uint16_t kNdbRecord = 0x0017;
constexpr uint16_t kNameRecord = 0x0019;

constexpr uint64_t kNdbFields = 0x28;
constexpr uint64_t kVorFields = 0x28;
constexpr uint64_t kAirportFields = 0x2C; // to the end of the ident

// Each simulator generation has its own airport record id, and its record
// its own length before the subrecords.
struct AirportLayout {
    uint16_t id;
    uint64_t subrecords;
};
constexpr AirportLayout kAirportLayouts[] = {
    {0x0003, 0x34}, // FS2004
    {0x003C, 0x38}, // FSX, Prepar3D up to 4
    {0x00AB, 0x3C}, // Prepar3D 5 and 6
    {0x0056, 0x44}, // MSFS 2020
};

// No real name comes near this; a hostile file cannot make a name hold more.
constexpr uint64_t kNameMax = 1024;

// [offset, offset + length) within size, without overflow.
bool within(uint64_t offset, uint64_t length, uint64_t size)
{
    return !(offset > size || length > size - offset);
}

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool isUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceLength(text.substr(i));
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

class NewerWalker {
public:
    NewerWalker(Source& src, const NavaidHandler& onEntry)
        : src_(src),
          onEntry_(onEntry),
          size_(src.size()),
          budget_(src.size(), "subsections walk the same records again and again")
    {
    }

    void run()
    {
        if (size_ < kHeaderSize)
            throw BglError("the header does not lie within the file", 0);
        const uint32_t sections = src_.u32(kSectionCountAt);
        if (!within(kHeaderSize, uint64_t{sections} * kSectionEntrySize, size_))
            throw BglError("the section table does not lie within the file", static_cast<int64_t>(kHeaderSize));
        for (uint32_t i = 0; i < sections; ++i) {
            const uint64_t at = kHeaderSize + uint64_t{i} * kSectionEntrySize;
            uint8_t e[kSectionEntrySize];
            src_.read(static_cast<int64_t>(at), e, sizeof e);
            const uint32_t type = le32(e);
            // Other sections are never looked into: some lie about their sizes.
            if (type == kAirportSection || type == kVorSection || type == kNdbSection)
                section(type, le32(e + 4), le32(e + 8), le32(e + 12), at);
        }
    }

private:
    void section(uint32_t type, uint32_t flags, uint32_t subsections, uint32_t table, uint64_t entryAt)
    {
        const uint64_t entrySize = (flags & kTerrainFlag) != 0 ? 20 : 16;
        if (!within(table, uint64_t{subsections} * entrySize, size_))
            throw BglError("a subsection table does not lie within the file", static_cast<int64_t>(entryAt));
        for (uint32_t k = 0; k < subsections; ++k) {
            const uint64_t at = table + uint64_t{k} * entrySize;
            budget_.spend(static_cast<int64_t>(entrySize), static_cast<int64_t>(at));
            uint8_t e[20];
            src_.read(static_cast<int64_t>(at), e, static_cast<size_t>(entrySize));
            const uint8_t* f = e + (entrySize - 12); // past the cell
            const uint32_t records = le32(f);
            const uint64_t first = le32(f + 4);
            const uint64_t bytes = le32(f + 8);
            if (!within(first, bytes, size_))
                throw BglError("a subsection does not lie within the file", static_cast<int64_t>(at));
            walkRecords(type, records, first, first + bytes);
        }
    }

    void walkRecords(uint32_t type, uint32_t records, uint64_t p, uint64_t end)
    {
        for (uint32_t r = 0; r < records; ++r) {
            if (end - p < kRecordHeaderSize)
                throw BglError("a record does not lie within its subsection", static_cast<int64_t>(p));
            uint8_t h[kRecordHeaderSize];
            src_.read(static_cast<int64_t>(p), h, sizeof h);
            const uint16_t id = le16(h);
            const uint64_t length = le32(h + 2);
            if (length < kRecordHeaderSize)
                throw BglError("a record shorter than 6 bytes", static_cast<int64_t>(p));
            if (length > end - p)
                throw BglError("a record does not lie within its subsection", static_cast<int64_t>(p));
            budget_.spend(static_cast<int64_t>(length), static_cast<int64_t>(p));
            record(type, id, p, length);
            p += length;
        }
    }

    void record(uint32_t type, uint16_t id, uint64_t at, uint64_t length)
    {
        if (type == kNdbSection && id == kNdbRecord) {
            ndb(at, length);
        } else if (type == kVorSection && id == kVorRecord) {
            vor(at, length);
        } else if (type == kAirportSection) {
            for (const AirportLayout& layout : kAirportLayouts)
                if (id == layout.id)
                    airport(at, length, layout.subrecords);
        }
    }

    void ndb(uint64_t at, uint64_t length)
    {
        uint8_t r[kNdbFields];
        fields(at, length, kNdbFields, r, "an NDB");
        entry_.Kind = 'N';
        entry_.Frequency = static_cast<double>(le32(r + 0x08)) / 1000.0;
        position(le32(r + 0x0C), le32(r + 0x10), at);
        entry_.Ident = NewerBglIdent(le32(r + 0x20));
        if (!name(at + kNdbFields, at + length))
            setName({}, false);
        handOn();
    }

    void vor(uint64_t at, uint64_t length)
    {
        uint8_t r[kVorFields];
        fields(at, length, 8, r, "a VOR");
        const uint8_t type = r[6];
        const bool hasVor = (r[7] & 0x01) != 0;
        // ILS, VOT and DME-only stations have no place in the table.
        if (type < 1 || type > 3 || !hasVor)
            return;
        fields(at, length, kVorFields, r, "a VOR");
        entry_.Kind = 'V';
        position(le32(r + 0x08), le32(r + 0x0C), at);
        entry_.Frequency = static_cast<double>(le32(r + 0x14)) / 1000000.0;
        entry_.Ident = NewerBglIdent(le32(r + 0x20));
        if (!name(at + kVorFields, at + length))
            setName({}, false);
        handOn();
    }

    void airport(uint64_t at, uint64_t length, uint64_t subrecords)
    {
        uint8_t r[kAirportFields];
        if (length < subrecords)
            throw BglError("an airport record shorter than its fields", static_cast<int64_t>(at));
        src_.read(static_cast<int64_t>(at), r, sizeof r);
        entry_.Kind = 'A';
        entry_.Frequency = 0.0;
        position(le32(r + 0x0C), le32(r + 0x10), at);
        entry_.Ident = NewerBglIdent(le32(r + 0x28));
        if (!name(at + subrecords, at + length))
            setName(entry_.Ident, false);
        handOn();
    }

    // The first n bytes of a record that must hold at least that many.
    void fields(uint64_t at, uint64_t length, uint64_t n, uint8_t* out, const char* what)
    {
        if (length < n)
            throw BglError(std::string(what) + " record shorter than its fields", static_cast<int64_t>(at));
        src_.read(static_cast<int64_t>(at), out, static_cast<size_t>(n));
    }

    void position(uint32_t lon, uint32_t lat, uint64_t at)
    {
        const double latitude = NewerBglLatitude(lat);
        if (latitude < -90.0)
            throw BglError("a latitude beyond 90 degrees", static_cast<int64_t>(at));
        entry_.Latitude = static_cast<float>(latitude);
        // A hair east of 180 west rounds to -180 in single precision: that is 180 east.
        const auto longitude = static_cast<float>(NewerBglLongitude(lon));
        entry_.Longitude = longitude == -180.0f ? 180.0f : longitude;
    }

    // Takes the text of the first name subrecord in [p, end); false when
    // there is none. Only the subrecords before it are walked.
    bool name(uint64_t p, uint64_t end)
    {
        while (p < end) {
            if (end - p < kRecordHeaderSize)
                throw BglError("a subrecord does not lie within its record", static_cast<int64_t>(p));
            uint8_t h[kRecordHeaderSize];
            src_.read(static_cast<int64_t>(p), h, sizeof h);
            const uint64_t length = le32(h + 2);
            if (length < kRecordHeaderSize)
                throw BglError("a subrecord shorter than 6 bytes", static_cast<int64_t>(p));
            if (length > end - p)
                throw BglError("a subrecord does not lie within its record", static_cast<int64_t>(p));
            if (le16(h) == kNameRecord) {
                std::string text(static_cast<size_t>(std::min(length - kRecordHeaderSize, kNameMax)), '\0');
                src_.read(static_cast<int64_t>(p + kRecordHeaderSize), text.data(), text.size());
                text.resize(std::min(text.size(), text.find('\0')));
                // MSFS writes UTF-8, the older simulators Windows-1252.
                const bool utf8 = isUtf8(text);
                setName(std::move(text), utf8);
                return true;
            }
            p += length;
        }
        return false;
    }

    void setName(std::string text, bool utf8)
    {
        entry_.Name = std::move(text);
        entry_.Utf8 = utf8;
    }

    void handOn() { onEntry_(entry_); }

    Source& src_;
    const NavaidHandler& onEntry_;
    const uint64_t size_;
    Budget budget_;
    NavaidEntry entry_;
};

} // namespace

void WalkNewerBgl(Source& src, const NavaidHandler& onEntry)
{
    NewerWalker(src, onEntry).run();
}

} // namespace bgl

} // namespace pilvane
