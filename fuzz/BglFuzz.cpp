// The BGL reader on a file a stranger made, of either format: the walk over
// the bytes in memory and the walk through the file on disk must hand on the
// same entries and end the same way, and neither may fail in any other way.
#include "BglReader.h"
#include "FuzzSupport.h"
#include "Text.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace pilvane;

struct Walk {
    std::vector<NavaidEntry> entries;
    bool refused = false; // ended with BglError
};

void collect(Walk& walk, NavaidEntry& entry)
{
    fuzz::Check(entry.Kind == 'N' || entry.Kind == 'V' || entry.Kind == 'A', "entry of an unknown kind");
    fuzz::Check(std::isfinite(entry.Latitude) && std::isfinite(entry.Longitude), "coordinate not finite");
    fuzz::Check(entry.Longitude > -180.0f && entry.Longitude <= 180.0f, "longitude outside (-180, 180]");
    fuzz::Check(!entry.Utf8 || ToValidUtf8(entry.Name) == entry.Name, "a name taken as UTF-8 is not");
    walk.entries.push_back(entry);
}

bool same(const NavaidEntry& a, const NavaidEntry& b)
{
    // Bit patterns, so that a NaN frequency would still compare.
    return a.Kind == b.Kind && a.Ident == b.Ident && a.Name == b.Name && a.Utf8 == b.Utf8 &&
           std::memcmp(&a.Latitude, &b.Latitude, sizeof a.Latitude) == 0 &&
           std::memcmp(&a.Longitude, &b.Longitude, sizeof a.Longitude) == 0 &&
           std::memcmp(&a.Frequency, &b.Frequency, sizeof a.Frequency) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Walk inMemory;
    try {
        ReadBglBytes({data, size}, [&](NavaidEntry& e) { collect(inMemory, e); });
    } catch (const BglError&) {
        inMemory.refused = true;
    }

    const auto path = fuzz::Scratch::Dir() / "input.bgl";
    fuzz::WriteFile(path, fuzz::AsText(data, size));
    RandomAccessFile file;
    std::string error;
    fuzz::Check(file.open(path, error), "cannot open the scratch file");
    Walk onDisk;
    try {
        ReadBglFile(file, [&](NavaidEntry& e) { collect(onDisk, e); });
    } catch (const BglError&) {
        onDisk.refused = true;
    }

    fuzz::Check(inMemory.refused == onDisk.refused, "the two walks end differently");
    fuzz::Check(inMemory.entries.size() == onDisk.entries.size(), "the two walks hand on different counts");
    for (size_t i = 0; i < inMemory.entries.size(); ++i)
        fuzz::Check(same(inMemory.entries[i], onDisk.entries[i]), "the two walks hand on different entries");
    return 0;
}
