// The Flight Simulator folder lookup: the registry's "Path" value of
// Flight Simulator 6.1, accepted when the folder holds both FMC data files;
// and where the simulators keep their scenery libraries.
#pragma once

#include "Conversation.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pilvane {

inline constexpr const char* kSimFolderMessage =
    "We attempted to locate your Flight Simulator folder and could not make the connection.  This most likely means "
    "that the Registry entry for Flight Simulator is invalid, possibly because you moved Flight Simulator from one "
    "location to another. Your Flight Simulator folder may also be missing the Airdata.fmc or Navdata.fmc files.";

// Under HKEY_LOCAL_MACHINE.
inline constexpr const char* kSimFolderKey = "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\6.1";
inline constexpr const char* kSimFolderValueName = "Path";
// The read buffer: a value of up to 249 characters and its terminating NUL.
inline constexpr std::size_t kSimFolderBufferBytes = 250;

inline constexpr const char* kAirdataFileName = "airdata.fmc";
inline constexpr const char* kNavdataFileName = "navdata.fmc";
inline constexpr const char* kSceneryCfgName = "SCENERY.CFG";

struct SimFolder {
    std::string text; // the folder exactly as stored (UTF-8); empty after a failed lookup
    std::filesystem::path airdata; // where the two data files are read
    std::filesystem::path navdata;
    std::string detail; // why a lookup failed, for a terminal or a log

    bool empty() const { return text.empty(); }
};

// Looks the folder up afresh in the platform's registry: on Windows the
// registry itself, elsewhere the system.reg of the Wine prefix named by
// WINEPREFIX, else ~/.wine. On failure shows kSimFolderMessage and returns
// an empty SimFolder.
SimFolder FindSimFolder(Conversation& ui);

// The same lookup in a given Wine prefix. The value's Windows path is
// followed through the prefix's drive links with letter case ignored.
SimFolder FindSimFolderInWinePrefix(Conversation& ui, const std::filesystem::path& prefix);

// A folder given directly (no registry, no message); the two file names are
// matched with letter case ignored. An empty path gives an empty SimFolder.
SimFolder SimFolderAt(const std::filesystem::path& folder);

// A simulator's scenery library and the folder its relative Local paths
// count from (the simulator's own folder).
struct SceneryLibraryLocation {
    std::filesystem::path file;
    std::filesystem::path simFolder;
};

// The simulators whose libraries are looked for, in this order: Flight
// Simulator 98 and 2004 keep SCENERY.CFG (in any letter case) in the folder
// their registry entry names; Flight Simulator X keeps scenery.cfg in the
// common application-data folder, and its Local paths count from the folder
// its registry entry names. The first library found is taken; the FMC files
// need not be there. Nothing, with detail saying what each lookup met, when
// none is found. Shows no message.
std::optional<SceneryLibraryLocation> FindSceneryLibrary(std::string& detail);
std::optional<SceneryLibraryLocation> FindSceneryLibraryInWinePrefix(const std::filesystem::path& prefix,
                                                                     std::string& detail);

// A library named by the user: the folder its Local paths count from is its
// own, unless it is the library Flight Simulator X keeps apart from its
// folder (found as above).
SceneryLibraryLocation SceneryLibraryAt(const std::filesystem::path& cfg);

// Where the full Windows paths (drive letter or server) written in a file
// lie on this machine: on Windows as they stand; elsewhere through the Wine
// prefix that holds the file, else the one Windows programs run in.
std::function<std::optional<std::filesystem::path>(std::string_view)> WindowsPathsFor(
    const std::filesystem::path& file);

} // namespace pilvane
