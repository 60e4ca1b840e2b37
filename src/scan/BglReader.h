// Reader of the navaid sections of a Flight Simulator scenery file (*.bgl).
#pragma once

#include "NavaidEntry.h"
#include "Platform.h"

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

namespace pilvane {

// A refused read, a frequency digit above 9, an offset outside the 32-bit
// signed range or a table or record outside the file: the walk of the file
// ends here.
class BglError : public std::runtime_error {
public:
    explicit BglError(const std::string& what) : std::runtime_error(what) {}
    // Names the byte offset in the file where the fault was found.
    BglError(const std::string& what, int64_t offset)
        : std::runtime_error(what + " (at byte " + std::to_string(offset) + ")"), offset_(offset)
    {
    }
    // -1 when no position is known.
    int64_t offset() const noexcept { return offset_; }

private:
    int64_t offset_ = -1;
};

using NavaidHandler = std::function<void(NavaidEntry&)>;

// The files of FS2004 and later begin with this 32-bit little-endian value;
// their layout is another one.
inline constexpr uint32_t kNewerBglMagic = 0x19920201;

enum class BglFormat { Fs5, Newer };

// The format told by the first four bytes of a file (fewer: Fs5).
BglFormat BglFormatOf(std::span<const uint8_t> firstBytes);

// Walks the NDB section, the VOR section and both airport sections of an
// open file, or the NDB, VOR and airport sections of a file of the newer
// format, calling onEntry for every decoded entry at once. Throws BglError;
// entries handed on before the failure stay handed on. Returns the format
// the file was read in.
BglFormat ReadBglFile(const RandomAccessFile& file, const NavaidHandler& onEntry);
// The same walk over a file already in memory (fuzzing, tests).
BglFormat ReadBglBytes(std::span<const uint8_t> bytes, const NavaidHandler& onEntry);

// Packed coordinate (raw 24-bit value, or a section-B value already divided
// by 256) to degrees, each step held in single precision.
float BglToLat(float raw);
float BglToLon(float raw);

// Packed NDB frequency bytes (offsets 1 to 3 of the record) to kHz.
double DecodeNdbFrequency(uint8_t b1, uint8_t b2, uint8_t b3);

// The newer format's packed values: a latitude in degrees (below -90 for
// values no position has), a longitude in degrees within (-180, 180], and
// an ident of base-38 digits.
double NewerBglLatitude(uint32_t packed);
double NewerBglLongitude(uint32_t packed);
std::string NewerBglIdent(uint32_t packed);

// Section-B airport names end in a runway text: keep what stands before the
// last "Rwy".
std::string CutAtRwy(std::string name);

} // namespace pilvane
