// The simulator's scenery library (SCENERY.CFG): which scenery files the
// simulator itself loads, and in which order they belong in the file list.
#pragma once

#include "ListFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pilvane {

inline constexpr const char* kSceneryLibraryFileName = "scenery.cfg";
inline constexpr const char* kSceneryNotesHeading = "Left out of the scenery library:";
inline constexpr const char* kSceneryLibraryUnreadable = "The scenery library could not be read.";

// A real library is tens of kilobytes; anything near these limits is another
// file or a damaged one, and reading it would only cost memory and time.
inline constexpr uint64_t kMaxSceneryLibraryBytes = 16 * 1024 * 1024;
inline constexpr size_t kMaxSceneryLineBytes = 32 * 1024; // in the file's own encoding
inline constexpr size_t kMaxSceneryAreas = 32767;
// Layers run from 1 up; a real library numbers them up to its count of areas.
inline constexpr int kMaxSceneryLayer = 32767;
// A Local of more folder names than this is left out (no real path is so deep).
inline constexpr size_t kMaxSceneryFolderDepth = 256;

// Where a Windows path with a drive letter or a server name (UTF-8) lies on
// this machine; nothing when it cannot be told.
using WindowsPathResolver = std::function<std::optional<std::filesystem::path>(std::string_view windowsPath)>;

// An area the list leaves out, and why.
struct SceneryNote {
    std::string title; // UTF-8, cut for messages
    int layer = 0;     // 0: the area's layer could not be read
    std::string reason;
};

struct SceneryLibrary {
    // The BGL files of the active areas, full paths (UTF-8): the highest
    // layer first, so that the table, which keeps the first of two rows with
    // one key, keeps the navaid the simulator draws over the other.
    std::vector<std::string> files;
    std::vector<SceneryNote> notes;
    // false: the file could not be read, is no scenery library, or (full)
    // names more files than the list holds. error says which.
    bool ok = true;
    std::string error;
    // More than kMaxListEntries files: files holds the first kMaxListEntries
    // and the notes of the areas before the one that overflowed.
    bool full = false;
};

// Reads the library file: a regular file of at most kMaxSceneryLibraryBytes,
// read piece by piece. Local folders that are not full paths count from
// simFolder, the simulator's folder; without one, from the file's own
// folder. Full Windows paths go through resolve; without one they are taken
// as they stand where paths have drive letters, and are missing elsewhere.
SceneryLibrary ReadSceneryLibrary(const std::filesystem::path& cfg, const WindowsPathResolver& resolve = {},
                                  const std::filesystem::path& simFolder = {});
// The same over the file's bytes, with the same limits.
SceneryLibrary ParseSceneryLibrary(std::string_view bytes, const std::filesystem::path& simFolder,
                                   const WindowsPathResolver& resolve = {});

// One line a note: `Area "TITLE" (layer N): REASON`, control characters
// shown as symbols and the title cut, so that a library cannot change what
// the terminal shows.
std::string SceneryNoteLine(const SceneryNote& note);
// Every note under kSceneryNotesHeading, for one message; empty without notes.
std::string SceneryNotesText(const std::vector<SceneryNote>& notes);

// The name is a scenery library's rather than a list file's (ends in .cfg).
bool IsSceneryLibraryName(const std::filesystem::path& path);

} // namespace pilvane
