/*
 * Decodes navaids from a scenery file and passes them one at a time to the caller's handler. A
 * Walker reads the header, picks the format from its first bytes, and either leaves the work to
 * the newer-format walk or goes through four sections whose starts the header gives. The sections
 * share one entry, which is refilled for each record, and a flag by which the first airport
 * section silences the second. Reads go through Source, and a Budget per section stops walks that
 * keep returning to the same records.
 */
#include "BglReader.h"

#include "BglSource.h"
#include "NewerBglReader.h"

#include <limits>
#include <span>
#include <unordered_set>

namespace pilvane {

namespace {

// Header fields.
constexpr int64_t kVorStart = 18;
constexpr int64_t kVorLowChannel = 22;
constexpr int64_t kVorHighChannel = 24;
constexpr int64_t kAirportBStart = 66;
constexpr int64_t kNdbStart = 78;
constexpr int64_t kAirportAStart = 102;

constexpr uint8_t kIndexTag = 0x15;
// Tag byte, four bytes not used here, then the 32-bit offset at 5 that leads to the records.
constexpr int64_t kIndexSize = 9;
constexpr int64_t kNdbSize = 42;
constexpr int64_t kVorSize = 44;
constexpr int64_t kVorSkippedSize = 54;
constexpr int64_t kSlotSize = 5;
constexpr int64_t kAirportASkippedSize = 11;

using bgl::Budget;
using bgl::Source;

// Keeps positions within 32 bits, which the next addition relies on. A negative sum gets through
// here and is refused by Source::read.
int64_t checkedAdd(int64_t a, int64_t b)
{
    const int64_t sum = a + b; // both operands are within 32 bits here
    if (sum > std::numeric_limits<int32_t>::max() || sum < std::numeric_limits<int32_t>::min())
        throw BglError("offset out of range (" + std::to_string(a) + " + " + std::to_string(b) + ")");
    return sum;
}

// Real files hold a few hundred airport blocks; the set that stops a
// looping chain must not grow with a hostile file.
constexpr size_t kMaxAirportBlocks = 65536;

// Little-endian; even the largest value, 16777215, is exact in a float.
float raw24(const uint8_t* p)
{
    return static_cast<float>(p[0] + 256 * p[1] + 65536 * p[2]);
}

// The low byte is a fraction of the 24-bit scale: 384 becomes 1.5. Rounding to single precision
// happens before the division.
float raw32Div256(const uint8_t* p)
{
    const uint32_t v = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    const auto raw = static_cast<float>(static_cast<double>(v));
    return static_cast<float>(static_cast<double>(raw) / 256.0);
}

// Copies by length, so NUL padding stays in the string and is left to whoever uses the name.
std::string text(const uint8_t* p, size_t n)
{
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Reaches just past the last field used, the four bytes at kAirportAStart.
constexpr size_t kHeaderSize = 106;

// Keeps a reference to the handler, which must outlive the walk. The handler gets the shared
// entry_ itself, so it must copy what it wants to keep, and a field the old-format sections do not
// set stays as the handler left it.
class Walker {
public:
    // Takes an open file or a byte span, whichever Source can be built from. A file shorter than
    // the header reads as zeros at its end, and a section start of zero means the section is
    // absent.
    template <class Input>
    Walker(const Input& input, const NavaidHandler& onEntry) : src_(input), onEntry_(onEntry)
    {
        // The header is read once, so the window can stay on the sections.
        src_.read(0, header_, sizeof header_);
    }

    // The format is told by the header already read, costing no read of its own.
    BglFormat run()
    {
        if (BglFormatOf(std::span<const uint8_t>(header_, 4)) == BglFormat::Newer) {
            bgl::WalkNewerBgl(src_, onEntry_);
            return BglFormat::Newer;
        }
        ndbSection();
        vorSection();
        // Must run before section B, which looks at sawSectionAAirport_.
        airportSectionA();
        airportSectionB();
        return BglFormat::Fs5;
    }

private:
    // Goes through a list of index entries, each pointing to a run of records. Offsets count from
    // the section start, not from the entry. A byte other than the tag ends the list, and a record
    // of another kind ends its run.
    void ndbSection()
    {
        const int64_t n = header32(kNdbStart);
        if (n <= 0)
            return;
        Budget budget(src_.size());
        for (int64_t e = n;; e = checkedAdd(e, kIndexSize)) {
            if (src_.u8(e) != kIndexTag)
                return;
            budget.spend(kIndexSize, e);
            int64_t p = checkedAdd(n, src_.i32(e + 5));
            uint8_t rec[kNdbSize];
            for (;;) {
                src_.read(p, rec, sizeof rec);
                if (rec[0] != 0x04)
                    break;
                budget.spend(kNdbSize, p);
                entry_.Kind = 'N';
                // DecodeNdbFrequency does not know where its bytes came from, so the error is
                // raised again with the record's position.
                try {
                    entry_.Frequency = DecodeNdbFrequency(rec[1], rec[2], rec[3]);
                } catch (const BglError& digit) {
                    throw BglError(digit.what(), p); // names the record
                }
                entry_.Latitude = BglToLat(raw24(rec + 4));
                entry_.Longitude = BglToLon(raw24(rec + 7));
                entry_.Ident = text(rec + 13, 5);
                entry_.Name = text(rec + 18, 24);
                handOn();
                p = checkedAdd(p, kNdbSize);
            }
        }
    }

    // Adds one level to the NDB scheme: a slot per channel, made of a presence byte and a 32-bit
    // offset to that channel's index list. The records do not supply the frequency; it follows
    // from the slot's place in the table.
    void vorSection()
    {
        const int64_t v = header32(kVorStart);
        const int64_t lo = header16(kVorLowChannel);
        const int64_t hi = header16(kVorHighChannel);
        // A section whose highest channel equals its lowest holds that one channel.
        if (v <= 0 || hi < lo)
            return;
        Budget budget(src_.size());
        for (int64_t k = 0; k <= hi - lo; ++k) {
            const int64_t slotOffset = kSlotSize * k;
            // The last slot accepted is 6553, at offset 32765; a wider channel range ends in an
            // error there.
            if (slotOffset > std::numeric_limits<int16_t>::max())
                throw BglError("VOR channel slot " + std::to_string(k) + " out of range");
            const int64_t slot = checkedAdd(v, slotOffset);
            // The slot's offset is 32 bits wide: lists 32 KiB or more into the
            // section are still reached.
            const uint8_t present = src_.u8(slot);
            const int64_t s = src_.i32(slot + 1);
            // An empty slot is passed over, since later channels may still be in use.
            if (present != 0x01 || s <= 0)
                continue;
            // Channel 40 gives 40 * 0.05 + 108 = 110.0.
            const double frequency = static_cast<double>(lo + k) * 0.05 + 108.0;
            for (int64_t e = checkedAdd(v, s);; e = checkedAdd(e, kIndexSize)) {
                if (src_.u8(e) != kIndexTag)
                    break;
                budget.spend(kIndexSize, e);
                int64_t p = checkedAdd(v, src_.i32(e + 5));
                uint8_t rec[kVorSize];
                for (;;) {
                    src_.read(p, rec, sizeof rec);
                    if (rec[0] == 0x04) {
                        budget.spend(kVorSize, p);
                        entry_.Kind = 'V';
                        entry_.Frequency = frequency;
                        entry_.Latitude = BglToLat(raw24(rec + 5));
                        entry_.Longitude = BglToLon(raw24(rec + 8));
                        entry_.Ident = text(rec + 15, 5);
                        entry_.Name = text(rec + 20, 24);
                        handOn();
                        p = checkedAdd(p, kVorSize);
                    } else if (rec[0] == 0x05) {
                        budget.spend(kVorSkippedSize, p);
                        p = checkedAdd(p, kVorSkippedSize);
                    } else {
                        break;
                    }
                }
            }
        }
    }

    void airportSectionA()
    {
        const int64_t a = header32(kAirportAStart);
        if (a <= 0)
            return;
        Budget budget(src_.size());
        for (int64_t e = a;; e = checkedAdd(e, kIndexSize)) {
            if (src_.u8(e) != kIndexTag)
                return;
            budget.spend(kIndexSize, e);
            int64_t p = checkedAdd(a, src_.i32(e + 5));
            uint8_t head[2];
            src_.read(p, head, 2);
            // Kinds 4 to 7 keep the run going, but just kind 7 is an airport. The others advance
            // by a fixed size, whatever their second byte says.
            while (head[0] >= 4 && head[0] <= 7) {
                const int64_t length = head[1];
                if (head[0] == 7) {
                    budget.spend(length, p);
                    uint8_t rec[256];
                    // At least 22 bytes are read so that the coordinates are filled even when the
                    // length is too small; a length byte of 255 still fits the buffer.
                    src_.read(p, rec, static_cast<size_t>(length < 22 ? 22 : length));
                    entry_.Kind = 'A';
                    entry_.Frequency = 0.0;
                    entry_.Latitude = BglToLat(raw24(rec + 2));
                    entry_.Longitude = BglToLon(raw24(rec + 5));
                    entry_.Ident.assign(1, ' ');
                    // The name starts at 22 and stops three bytes before the record's end: length
                    // 40 gives 15 bytes, 22 to 36.
                    entry_.Name = length >= 26 ? text(rec + 22, static_cast<size_t>(length - 25)) : std::string();
                    handOn();
                    // Set even if the handler goes on to discard the airport, so a single record
                    // here silences section B.
                    sawSectionAAirport_ = true;
                    if (length == 0) // would read the same record for ever
                        break;
                    p = checkedAdd(p, length);
                } else {
                    budget.spend(kAirportASkippedSize, p);
                    p = checkedAdd(p, kAirportASkippedSize);
                }
                src_.read(p, head, 2);
            }
        }
    }

    // Follows a chain of block headers (tag 1), each pointing to a run of airport records (tag 3).
    // Two positions move separately: header is where the chain goes on, record is where the
    // current run is read.
    void airportSectionB()
    {
        const int64_t sectionStart = header32(kAirportBStart);
        if (sectionStart <= 0)
            return;
        Budget budget(src_.size());
        std::unordered_set<int64_t> headersSeen;
        int64_t header = sectionStart; // the block header to take next
        int64_t record = sectionStart; // the airport record to read next
        // The section may open with a record instead of a header, but just on the first pass.
        // After such a run header still points at that record, so the second pass ends the
        // section.
        bool first = true;
        uint8_t headerTag = src_.u8(header);
        for (;;) {
            if (headerTag != 0x01 && headerTag != 0x03)
                return;
            if (headerTag == 0x01) {
                // A chain leading back to a header already handled would
                // walk the same blocks for ever.
                if (headersSeen.size() >= kMaxAirportBlocks)
                    throw BglError("too many airport blocks", header);
                if (!headersSeen.insert(header).second)
                    return;
                budget.spend(7, header);
                const uint32_t offset = src_.u32(header + 3);
                if (offset > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
                    throw BglError("airport block offset out of range at " + std::to_string(header));
                record = checkedAdd(sectionStart, offset);
                // The step is signed and may lead backwards. A step of zero returns to this same
                // header, which headersSeen then ends without an error.
                header = checkedAdd(header, src_.i16(header + 1));
            } else if (!first) {
                // A record where a header should be would leave both
                // positions where they are: the section ends here.
                return;
            }
            first = false;

            uint8_t recordTag = src_.u8(record);
            while (recordTag == 0x03) {
                const int64_t length = src_.i16(record + 1);
                budget.spend(length, record);
                uint8_t head[27];
                src_.read(record, head, sizeof head);
                entry_.Kind = 'A';
                entry_.Frequency = 0.0;
                entry_.Latitude = BglToLat(raw32Div256(head + 3));
                entry_.Longitude = BglToLon(raw32Div256(head + 7));
                entry_.Ident.assign(1, ' ');
                entry_.Name.clear();
                if (length > 27) {
                    // A 16-bit length leaves at most 32740 bytes of name, which bounds this
                    // allocation.
                    entry_.Name.resize(static_cast<size_t>(length - 27));
                    src_.read(record + 27, entry_.Name.data(), entry_.Name.size());
                }
                entry_.Name = CutAtRwy(std::move(entry_.Name));
                // Worked out before the entry is handed on, so a record whose end is out of range
                // raises the error first.
                const int64_t next = length > 0 ? checkedAdd(record, length) : record;
                // A file with section-A airports has its airports there, in
                // the fuller records; its section B would add them a second
                // time. It is still walked, so damage in it is reported
                // either way.
                if (!sawSectionAAirport_)
                    handOn();
                if (length <= 0) { // would not move: end this run
                    recordTag = 0;
                    break;
                }
                record = next;
                recordTag = src_.u8(record);
            }
            // This replaces the next header worked out from the block's step; without a header
            // here, the chain resumes at that one.
            if (recordTag == 0x01) {
                // A block header within the run: the chain goes on from it.
                header = record;
                headerTag = 0x01;
            } else {
                headerTag = src_.u8(header);
            }
        }
    }

    void handOn() { onEntry_(entry_); }

    int16_t header16(int64_t at) const
    {
        return static_cast<int16_t>(static_cast<uint16_t>(header_[at] | (header_[at + 1] << 8)));
    }
    int32_t header32(int64_t at) const
    {
        return static_cast<int32_t>(uint32_t{header_[at]} | (uint32_t{header_[at + 1]} << 8) |
                                    (uint32_t{header_[at + 2]} << 16) | (uint32_t{header_[at + 3]} << 24));
    }

    Source src_;
    const NavaidHandler& onEntry_;
    NavaidEntry entry_;
    bool sawSectionAAirport_ = false;
    uint8_t header_[kHeaderSize];
};

} // namespace

// Raw values up to 5000875, about 90 degrees, are positive; larger ones count down from 16777215.
// So 16221562 leaves 555653, about -10 degrees.
float BglToLat(float raw)
{
    float t;
    double sign;
    if (static_cast<double>(raw) > 5000875.0) {
        t = static_cast<float>(16777215.0 - static_cast<double>(raw));
        sign = -1.0;
    } else {
        t = raw;
        sign = 1.0;
    }
    t = static_cast<float>(static_cast<double>(t) / 55565.277);
    return static_cast<float>(sign * static_cast<double>(t));
}

// The 24-bit range spans the full circle. 12582912 is about 270 degrees and becomes -90, while
// exactly 180 stays positive.
float BglToLon(float raw)
{
    auto x = static_cast<float>(static_cast<double>(raw) / 46603.377);
    if (x > 180.0f)
        x = static_cast<float>(static_cast<double>(x) - 360.0);
    return x;
}

// The first byte holds two decimal digits, tens and units; the second counts hundreds and the
// third tenths. Bytes 0x35, 3, 5 give 300 + 30 + 5 + 0.5 = 335.5.
double DecodeNdbFrequency(uint8_t b1, uint8_t b2, uint8_t b3)
{
    const int tens = b1 >> 4;
    const int units = b1 & 0x0F;
    if (tens > 9 || units > 9)
        throw BglError("NDB frequency digit above 9");
    return 100.0 * b2 + 10.0 * tens + units + 0.1 * b3;
}

std::string CutAtRwy(std::string name)
{
    // Searching from the end keeps an earlier "Rwy" that belongs to the name. The match is
    // case-sensitive, and a name without it is returned whole.
    const size_t at = name.rfind("Rwy");
    if (at != std::string::npos)
        name.resize(at);
    return name;
}

BglFormat BglFormatOf(std::span<const uint8_t> firstBytes)
{
    if (firstBytes.size() < 4)
        return BglFormat::Fs5;
    // Assembled byte by byte, so the result does not depend on the machine's byte order: 01 02 92
    // 19 gives 0x19920201.
    const uint32_t first = uint32_t{firstBytes[0]} | (uint32_t{firstBytes[1]} << 8) | (uint32_t{firstBytes[2]} << 16) |
                           (uint32_t{firstBytes[3]} << 24);
    return first == kNewerBglMagic ? BglFormat::Newer : BglFormat::Fs5;
}

BglFormat ReadBglFile(const RandomAccessFile& file, const NavaidHandler& onEntry)
{
    // The temporary Walker lives until run() returns, so the file and handler need to last just as
    // long as this call.
    return Walker(file, onEntry).run();
}

BglFormat ReadBglBytes(std::span<const uint8_t> bytes, const NavaidHandler& onEntry)
{
    return Walker(bytes, onEntry).run();
}

} // namespace pilvane
