// The list-file reader on a file a stranger made: it never holds more than
// the list's 32,767 entries, nor an entry longer than a path can be, no
// entry keeps a line end, and what it read comes back the same after a save
// and a load.
#include "FuzzSupport.h"
#include "ListFile.h"

#include <string>
#include <vector>

using namespace pilvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto path = fuzz::Scratch::Dir() / "input.lst";
    fuzz::WriteFile(path, fuzz::AsText(data, size));
    const ListFileResult read = ReadListFile(path);
    fuzz::Check(read.entries.size() <= kMaxListEntries, "more entries than the list can hold");
    fuzz::Check(read.ok || !read.error.empty(), "a failed read says nothing");
    fuzz::Check(read.longLine == 0 || (!read.ok && read.entries.size() == read.longLine - 1),
                "the entries do not stop before the line too long");
    for (const std::string& entry : read.entries) {
        fuzz::Check(entry.find('\r') == std::string::npos, "an entry holds a carriage return");
        fuzz::Check(entry.size() <= kMaxListLineBytes, "an entry longer than any path");
    }
    if (!read.ok)
        return 0;

    const auto copy = fuzz::Scratch::Dir() / "copy.lst";
    std::string error;
    if (!WriteListFile(copy, read.entries, error))
        return 0; // a path the system's code page cannot hold
    const ListFileResult again = ReadListFile(copy);
    fuzz::Check(again.ok, "a saved list does not load");
    fuzz::Check(again.entries == read.entries, "a saved list loads differently");
    return 0;
}
