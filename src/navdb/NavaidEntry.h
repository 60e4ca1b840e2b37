#pragma once

#include <cfloat>
#include <string>

// The coordinate conversions must give the same digits on every build.
// x87 code (32-bit x86 without SSE2 math) keeps excess precision where the
// optimiser likes, and was a second off, or wrote 179°59'60" west for 180°
// east.
static_assert(FLT_EVAL_METHOD == 0, "build 32-bit x86 with -msse2 -mfpmath=sse (cmake/i686-sse2.cmake)");

namespace pilvane {

// One NDB, VOR or airport as decoded from a BGL file. Ident and Name hold the
// file's bytes untrimmed, in Windows-1252 unless Utf8 says they are UTF-8;
// the writer trims and converts them.
struct NavaidEntry {
    std::string Ident;
    char Kind = 'N'; // 'N' NDB, 'V' VOR, 'A' airport
    std::string Name;
    bool Utf8 = false;      // Ident and Name are well-formed UTF-8 (newer files may hold any character)
    float Latitude = 0.0f;  // degrees, north positive
    float Longitude = 0.0f; // degrees, east positive
    double Frequency = 0.0; // kHz for NDBs, MHz for VORs, 0 for airports
    std::string SourceFile; // the file-list entry of the BGL file (UTF-8)
};

} // namespace pilvane
