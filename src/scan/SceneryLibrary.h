// The simulator's scenery library (SCENERY.CFG): which scenery files the
// simulator itself loads, and in which order they belong in the file list.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pilvane {

inline constexpr const char* kSceneryLibraryFileName = "scenery.cfg";
inline constexpr const char* kSceneryNotesHeading = "Left out of the scenery library:";

// Where a Windows path with a drive letter or a server name (UTF-8) lies on
// this machine; nothing when it cannot be told.
using WindowsPathResolver = std::function<std::optional<std::filesystem::path>(std::string_view windowsPath)>;

// An area the list leaves out, and why.
struct SceneryNote {
    std::string title; // UTF-8
    int layer = 0;
    std::string reason;
};

struct SceneryLibrary {
    // The BGL files of the active areas, full paths (UTF-8): the highest
    // layer first, so that the table, which keeps the first of two rows with
    // one key, keeps the navaid the simulator draws over the other.
    std::vector<std::string> files;
    std::vector<SceneryNote> notes;
    bool ok = true; // false: the file itself could not be read
    std::string error;
};

// Reads the library file. Local folders that are not full paths count from
// the file's own folder (the simulator's). Full Windows paths go through
// resolve; without one they are taken as they stand where paths have drive
// letters, and are missing elsewhere.
SceneryLibrary ReadSceneryLibrary(const std::filesystem::path& cfg, const WindowsPathResolver& resolve = {});
// The same over the file's bytes.
SceneryLibrary ParseSceneryLibrary(std::string_view bytes, const std::filesystem::path& simFolder,
                                   const WindowsPathResolver& resolve = {});

// One line a note: `Area "TITLE" (layer N): REASON`.
std::string SceneryNoteLine(const SceneryNote& note);
// Every note under kSceneryNotesHeading, for one message; empty without notes.
std::string SceneryNotesText(const std::vector<SceneryNote>& notes);

// The name is a scenery library's rather than a list file's (ends in .cfg).
bool IsSceneryLibraryName(const std::filesystem::path& path);

} // namespace pilvane
