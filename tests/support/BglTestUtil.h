#pragma once

#include "BglReader.h"
#include "BglWriter.h"
#include "TestSupport.h"

#include <vector>

namespace pilvane::test {

// Writes the bytes to a file and reads it back through the reader.
inline std::vector<NavaidEntry> ReadEntries(const ByteWriter& w, const TempDir& dir, const char* name = "t.bgl")
{
    const auto path = dir / name;
    w.save(path);
    RandomAccessFile file;
    std::string error;
    if (!file.open(path, error))
        throw std::runtime_error(error);
    std::vector<NavaidEntry> out;
    ReadBglFile(file, [&](NavaidEntry& e) { out.push_back(e); });
    return out;
}

} // namespace pilvane::test
