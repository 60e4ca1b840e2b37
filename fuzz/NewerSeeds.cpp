// Writes the newer-format seeds of the bgl target into a folder (run by
// fuzz/make-seeds.sh): small files built with the test writer, each leading
// the walk somewhere else.
//
//   pilvane-newer-seeds DIR
#include "NewerBglWriter.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace pilvane::test;
    if (argc != 2) {
        std::fputs("Usage: pilvane-newer-seeds DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    try {
        // Every kind read and passed over, each airport generation, and
        // subsection entries of 20 bytes.
        const std::vector<NewerSection> navaids = {
            {0x22, {{{NewerRecord(0x0022, 0x28)}}}},
            {0x27, {{{NewerRecord(0x0027, 0x20).sizeSays(0)}}}},
            {0x17, {{{NewerNdb("SPF", "SPRINGFIELD", 45.5, -93.25), NewerNdb("K", std::nullopt, -33.5, 151.2)}}}},
            {0x13,
             {{{NewerVor("ABC", "ALPHA", 10, 20), NewerVor("ITST", "LOCALIZER", 10, 20, 4),
                NewerVor("DME", "DME ONLY", 1, 2, 1, 0)}}}},
            {0x03,
             {{{NewerAirport("KAAA", "FS2004 FIELD", 1, 2, 0x0003), NewerAirport("KBBB", "FSX FIELD", 3, 4, 0x003C)}},
              {{NewerAirport("KCCC", "P3D FIELD", 5, 6, 0x00AB), NewerAirport("KDDD", std::nullopt, 7, 8, 0x0056)}}}},
            {0x17, {{{NewerNdb("TER", "WIDE ENTRIES", 0, 180)}}}, 0x10001},
        };
        BuildNewerBgl(navaids).save(dir / "newer_navaids.bgl");
        // Names as MSFS writes them (UTF-8) and as the older simulators do
        // (Windows-1252), one ended by a NUL.
        BuildNewerBgl({{0x03,
                        {{{NewerAirport("LSZH", "Z\xC3\xBCrich \xE6\x9D\xB1\xE4\xBA\xAC", 47.46, 8.55, 0x0056),
                           NewerAirport("LFOE", std::string("\xC9vreux\0pad", 10), 49.03, 1.22, 0x003C)}}}}})
            .save(dir / "newer_names.bgl");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pilvane-newer-seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
