// Builds scenery files of the newer format (FS2004 and later) in memory:
// a header, the section table, each section's subsection table, then the
// records, each section's after the one before.
#pragma once

#include "BglWriter.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pilvane::test {

// Packed values for a position in degrees and an ident (the inverse of the
// reader's conversion, to the nearest unit).
inline uint32_t NewerLat(double degrees)
{
    return static_cast<uint32_t>(std::llround((90.0 - degrees) * 2.0 * 268435456.0 / 180.0));
}
inline uint32_t NewerLon(double degrees)
{
    return static_cast<uint32_t>(std::llround((degrees + 180.0) * 3.0 * 268435456.0 / 360.0));
}
inline uint32_t NewerIdent(std::string_view ident)
{
    uint32_t v = 0;
    for (const char c : ident)
        v = v * 38 + (c >= 'A' && c <= 'Z' ? 12 + (c - 'A') : c >= '0' && c <= '9' ? 2 + (c - '0') : 0);
    return v << 5;
}

// A record or subrecord: the 6-byte header, fields written at their offsets
// in the record, then subrecords or text appended. Its size is its length.
class NewerRecord {
public:
    NewerRecord(uint16_t id, size_t fieldsEnd) : w_(fieldsEnd) { w_.i16(0, static_cast<int16_t>(id)); }

    NewerRecord& u8(size_t at, uint8_t v)
    {
        w_.u8(at, v);
        return *this;
    }
    NewerRecord& u32(size_t at, uint32_t v)
    {
        w_.u32(at, v);
        return *this;
    }
    NewerRecord& append(const NewerRecord& sub)
    {
        const std::vector<uint8_t> b = sub.bytes();
        w_.bytes().insert(w_.bytes().end(), b.begin(), b.end());
        return *this;
    }
    NewerRecord& append(std::string_view text)
    {
        w_.raw(w_.size(), std::string(text));
        return *this;
    }
    // A size field that says something else than the length.
    NewerRecord& sizeSays(uint32_t size)
    {
        size_ = size;
        return *this;
    }
    std::vector<uint8_t> bytes() const
    {
        ByteWriter out = w_;
        out.u32(2, size_ ? *size_ : static_cast<uint32_t>(out.size()));
        return out.bytes();
    }

private:
    ByteWriter w_;
    std::optional<uint32_t> size_;
};

inline NewerRecord NewerName(std::string_view text)
{
    return NewerRecord(0x0019, 6).append(text);
}

// The subrecords: a name when there is one, after another subrecord of
// `before` bytes when that is not 0, as compilers write them.
inline NewerRecord& NamedAndPadded(NewerRecord& r, const std::optional<std::string>& name, size_t before = 0)
{
    if (before >= 6)
        r.append(NewerRecord(0x0011, before));
    if (name)
        r.append(NewerName(*name));
    return r;
}

inline NewerRecord NewerNdb(const char* ident, std::optional<std::string> name, double lat, double lon,
                            uint32_t hz = 350500)
{
    NewerRecord r(0x0017, 0x28);
    r.u32(0x08, hz).u32(0x0C, NewerLon(lon)).u32(0x10, NewerLat(lat)).u32(0x20, NewerIdent(ident));
    return NamedAndPadded(r, name);
}

inline NewerRecord NewerVor(const char* ident, std::optional<std::string> name, double lat, double lon,
                            uint8_t type = 1, uint8_t flags = 0x01, uint32_t hz = 113900000)
{
    NewerRecord r(0x0013, 0x28);
    r.u8(0x06, type).u8(0x07, flags).u32(0x08, NewerLon(lon)).u32(0x0C, NewerLat(lat)).u32(0x14, hz);
    r.u32(0x20, NewerIdent(ident));
    return NamedAndPadded(r, name, 0x10);
}

// Where each generation's airport record has its subrecords.
inline size_t NewerAirportFields(uint16_t id)
{
    switch (id) {
    case 0x0003: return 0x34;
    case 0x003C: return 0x38;
    case 0x00AB: return 0x3C;
    case 0x0056: return 0x44;
    default: return 0x38;
    }
}

inline NewerRecord NewerAirport(const char* ident, std::optional<std::string> name, double lat, double lon,
                                uint16_t id = 0x003C)
{
    NewerRecord r(id, NewerAirportFields(id));
    r.u32(0x0C, NewerLon(lon)).u32(0x10, NewerLat(lat)).u32(0x28, NewerIdent(ident));
    // Bytes between the ident and the subrecords that a wrong start would take for a subrecord.
    for (size_t at = 0x2C; at < NewerAirportFields(id); ++at)
        r.u8(at, 0xEE);
    return NamedAndPadded(r, name, 0x18);
}

struct NewerSubsection {
    std::vector<NewerRecord> records;
};

struct NewerSection {
    uint32_t type = 0;
    std::vector<NewerSubsection> subsections;
    uint32_t flags = 1; // 0x10000: subsection entries of 20 bytes
};

inline ByteWriter BuildNewerBgl(const std::vector<NewerSection>& sections)
{
    size_t tables = 0x38 + 20 * sections.size();
    size_t data = tables;
    for (const NewerSection& s : sections)
        data += s.subsections.size() * ((s.flags & 0x10000) != 0 ? 20 : 16);
    ByteWriter w(data);
    w.u32(0, 0x19920201).u32(4, 0x38).u32(0x10, 0x08051803).u32(0x14, static_cast<uint32_t>(sections.size()));
    for (size_t i = 0; i < sections.size(); ++i) {
        const NewerSection& s = sections[i];
        const size_t entrySize = (s.flags & 0x10000) != 0 ? 20 : 16;
        const size_t at = 0x38 + 20 * i;
        w.u32(at, s.type).u32(at + 4, s.flags).u32(at + 8, static_cast<uint32_t>(s.subsections.size()));
        w.u32(at + 12, static_cast<uint32_t>(tables))
            .u32(at + 16, static_cast<uint32_t>(s.subsections.size() * entrySize));
        for (const NewerSubsection& sub : s.subsections) {
            const size_t first = w.size();
            for (const NewerRecord& r : sub.records) {
                const std::vector<uint8_t> b = r.bytes();
                w.bytes().insert(w.bytes().end(), b.begin(), b.end());
            }
            const size_t fields = tables + entrySize - 12; // past the cell
            w.u32(fields, static_cast<uint32_t>(sub.records.size()))
                .u32(fields + 4, static_cast<uint32_t>(first))
                .u32(fields + 8, static_cast<uint32_t>(w.size() - first));
            tables += entrySize;
        }
    }
    return w;
}

// A file of one section of one subsection.
inline ByteWriter NewerBglOf(uint32_t type, std::vector<NewerRecord> records)
{
    return BuildNewerBgl({NewerSection{type, {NewerSubsection{std::move(records)}}}});
}

} // namespace pilvane::test
