/*
 * Finds a simulator's folder, its two data files and its scenery library, through the registry
 * where the platform has one and through a Wine prefix elsewhere. A lookup reads a folder text
 * from the registry, turns that Windows path into a local one and tests what lies there; a step
 * that fails leaves its reason in detail. The library search sees either platform only through a
 * Machine, so its rules are written once. Searches for the data files also tell the user through
 * the Conversation, while the functions that start from a path the caller already has show no
 * message.
 */
#include "Find98.h"

#include "Platform.h"
#include "Text.h"
#include "WineRegistry.h"

#include <functional>
#include <optional>
#include <vector>

namespace pilvane {

namespace {

namespace fs = std::filesystem;

// Where a file named by a Windows path text lies on this machine.
using Resolver = std::function<std::optional<fs::path>(const std::string& windowsPath)>;

// Shows the user one fixed message whatever went wrong; the actual reason travels only in detail.
// The paths and the text stay empty, even if one of the two files had been found.
SimFolder failed(Conversation& ui, std::string detail)
{
    SimFolder folder;
    folder.detail = std::move(detail);
    ui.message(kSimFolderMessage);
    return folder;
}

// The folder text is accepted only when both data files are there, tested
// on exactly the folder text, a backslash and the file name.
SimFolder withBothFiles(Conversation& ui, const std::string& text, const Resolver& resolve)
{
    SimFolder folder;
    folder.text = text;
    // Pairs each file name with the member that receives its path, so the loop fills folder
    // directly.
    const std::pair<const char*, fs::path*> files[] = {{kNavdataFileName, &folder.navdata},
                                                       {kAirdataFileName, &folder.airdata}};
    for (const auto& [name, path] : files) {
        const std::string windowsPath = text + "\\" + name;
        const std::optional<fs::path> found = resolve(windowsPath);
        if (!found || !IsPlainFile(*found))
            return failed(ui, "there is no file " + windowsPath);
        *path = *found;
    }
    return folder;
}

bool isFile(const fs::path& p)
{
    // With an error code, a path that is missing or cannot be read answers false instead of
    // throwing.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The same key where a 64-bit Wine prefix keeps it for 32-bit programs such
// as the simulators, under Wow6432Node; a 32-bit prefix has only the plain key.
std::vector<std::string> wineKeys(const std::string& key)
{
    // The extra part goes in after the first component: "SOFTWARE\Microsoft\Games" becomes
    // "SOFTWARE\Wow6432Node\Microsoft\Games". For a key without a backslash, npos + 1 wraps to 0
    // and the part lands in front.
    const size_t first = key.find('\\');
    return {key.substr(0, first + 1) + "Wow6432Node\\" + key.substr(first + 1), key};
}

// The text of a registry value in a Wine prefix, held to the limits of a
// buffer of bufferBytes as the Windows lookup reads it.
std::optional<std::string> wineRegistryText(const fs::path& prefix, const std::string& key, const std::string& valueName,
                                            size_t bufferBytes, std::string& detail)
{
    const std::optional<std::u32string> value =
        ReadWineRegistryValue(prefix / "system.reg", wineKeys(key), valueName, &detail);
    if (!value)
        return std::nullopt;
    const std::string quoted = "the value \"" + valueName + "\"";
    // The text and its NUL must fit.
    const std::u32string& text = *value;
    // Counts characters, with one place kept for the NUL: for a buffer of 260, a text of 259
    // passes and one of 260 is refused.
    if (text.size() >= bufferBytes) {
        detail = quoted + " is " + std::to_string(text.size()) + " characters long; at most " +
                 std::to_string(bufferBytes - 1) + " fit";
        return std::nullopt;
    }
    if (text.empty()) {
        detail = quoted + " is empty";
        return std::nullopt;
    }
    if (text.find(U'\0') != std::u32string::npos) {
        detail = quoted + " holds a NUL character";
        return std::nullopt;
    }
    return ToUtf8(text);
}

std::optional<std::string> wineFolderText(const fs::path& prefix, std::string& detail)
{
    return wineRegistryText(prefix, kSimFolderKey, kSimFolderValueName, kSimFolderBufferBytes, detail);
}

// What the library lookups read: a registry and where its Windows paths lie.
struct Machine {
    // Returns the text, or nothing with the reason in detail, as the other lookup below that takes
    // a detail does. resolve gives no reason, so its callers word their own.
    std::function<std::optional<std::string>(const std::string& key, const std::string& valueName,
                                             size_t bufferBytes, std::string& detail)>
        registryText;
    Resolver resolve;
    std::function<std::optional<std::string>(std::string& detail)> commonAppData;
};

// A simulator's registry entry naming its folder.
struct SimEntry {
    const char* name; // for details
    const char* key;  // under HKEY_LOCAL_MACHINE
    const char* valueName;
    size_t bufferBytes;
};

// A registry text holds at most a Windows path.
constexpr size_t kPathBufferBytes = 260;

const SimEntry kFs98{"Flight Simulator 98", kSimFolderKey, kSimFolderValueName, kSimFolderBufferBytes};
const SimEntry kFs2004{"Flight Simulator 2004", "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0",
                       "EXE Path", kPathBufferBytes};
const SimEntry kFsx{"Flight Simulator X", "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\10.0",
                    "SetupPath", kPathBufferBytes};

bool isFolder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The folder a simulator's registry entry names, found on this machine.
std::optional<fs::path> simFolderOf(const Machine& machine, const SimEntry& sim, std::string& detail)
{
    const std::optional<std::string> text = machine.registryText(sim.key, sim.valueName, sim.bufferBytes, detail);
    if (!text)
        return std::nullopt;
    const std::optional<fs::path> folder = machine.resolve(*text);
    // A resolved path is not yet proof that anything exists there, so the folder itself is tested
    // as well.
    if (!folder || !isFolder(*folder)) {
        detail = "there is no folder " + *text;
        return std::nullopt;
    }
    return folder;
}

// SCENERY.CFG in the simulator's own folder.
std::optional<SceneryLibraryLocation> libraryInSimFolder(const Machine& machine, const SimEntry& sim,
                                                         std::string& detail)
{
    const std::optional<fs::path> folder = simFolderOf(machine, sim, detail);
    if (!folder)
        return std::nullopt;
    if (auto cfg = FindNameNoCase(*folder, kSceneryCfgName, isFile))
        return SceneryLibraryLocation{std::move(*cfg), *folder};
    detail = "there is no file " + PathToUtf8(*folder / kSceneryCfgName);
    return std::nullopt;
}

// Flight Simulator X keeps its library with every user's application data.
std::optional<SceneryLibraryLocation> fsxLibrary(const Machine& machine, std::string& detail)
{
    const std::optional<fs::path> folder = simFolderOf(machine, kFsx, detail);
    if (!folder)
        return std::nullopt;
    const std::optional<std::string> appData = machine.commonAppData(detail);
    if (!appData)
        return std::nullopt;
    const std::string windowsPath = *appData + "\\Microsoft\\FSX\\scenery.cfg";
    // The file lies outside the simulator's folder, so both are returned: the folder cannot be
    // derived from the file's path later.
    if (auto cfg = machine.resolve(windowsPath); cfg && isFile(*cfg))
        return SceneryLibraryLocation{std::move(*cfg), *folder};
    detail = "there is no file " + windowsPath;
    return std::nullopt;
}

// Tries the simulators in a fixed order, and the first library found wins. Reasons are gathered
// per simulator and joined with "; ", and reach detail only when all three fail, so a success does
// not leave the misses of earlier simulators there.
std::optional<SceneryLibraryLocation> findLibrary(const Machine& machine, std::string& detail)
{
    std::string said;
    const auto tell = [&](const SimEntry& sim, const std::string& why) {
        said += (said.empty() ? "" : "; ") + std::string(sim.name) + ": " + why;
    };
    for (const SimEntry* sim : {&kFs98, &kFs2004}) {
        std::string why;
        if (auto found = libraryInSimFolder(machine, *sim, why))
            return found;
        tell(*sim, why);
    }
    std::string why;
    if (auto found = fsxLibrary(machine, why))
        return found;
    tell(kFsx, why);
    detail = said;
    return std::nullopt;
}

// The prefix that holds the file knows its drive letters; else the prefix
// Windows programs run in.
std::optional<fs::path> winePrefixFor(const fs::path& file)
{
    std::error_code ec;
    // Climbs from the file's folder to the root. For /home/u/.wine/drive_c/FS/scenery.cfg it tests
    // FS, then drive_c, then .wine, which holds dosdevices and is returned. The root is its own
    // parent, hence the break; without it the loop would not end.
    for (fs::path p = fs::absolute(file, ec).parent_path(); !p.empty(); p = p.parent_path()) {
        if (fs::is_directory(p / "dosdevices", ec))
            return p;
        if (p == p.parent_path())
            break;
    }
    std::string detail;
    return DefaultWinePrefix(detail);
}

// Used only where there is a registry.
[[maybe_unused]] Machine windowsMachine()
{
    // A Windows path is already a local one here, so resolve always gives a path and leaves it to
    // the caller to test that something is there.
    return {ReadMachineRegistryText,
            [](const std::string& p) { return std::optional<fs::path>(PathFromUtf8(p)); }, CommonAppDataFolder};
}

Machine wineMachine(const fs::path& prefix)
{
    // Each function holds its own copy of prefix, so the Machine stays valid after the caller's
    // path is gone.
    return {[prefix](const std::string& key, const std::string& valueName, size_t bufferBytes, std::string& detail) {
                return wineRegistryText(prefix, key, valueName, bufferBytes, detail);
            },
            [prefix](const std::string& p) { return ResolveWinePath(prefix, p); },
            [prefix](std::string& detail) -> std::optional<std::string> {
                // Wine names the folder where Windows does; a prefix that
                // does not is taken to keep Windows' own default.
                const std::optional<std::string> named =
                    wineRegistryText(prefix, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                     "Common AppData", kPathBufferBytes, detail);
                // A failed read has put a reason into detail although a folder is returned;
                // fsxLibrary replaces it if scenery.cfg is then missing.
                return named ? *named : std::string("C:\\ProgramData");
            }};
}

} // namespace

SimFolder FindSimFolder(Conversation& ui)
{
    std::string detail;
    // This is no template, so the branch not taken must still compile on every platform.
    if constexpr (kHasRegistry) {
        const std::optional<std::string> text =
            ReadMachineRegistryText(kSimFolderKey, kSimFolderValueName, kSimFolderBufferBytes, detail);
        if (!text)
            return failed(ui, detail);
        return withBothFiles(ui, *text, [](const std::string& p) { return std::optional<fs::path>(PathFromUtf8(p)); });
    }
    const std::optional<fs::path> prefix = DefaultWinePrefix(detail);
    if (!prefix)
        return failed(ui, detail);
    return FindSimFolderInWinePrefix(ui, *prefix);
}

SimFolder FindSimFolderInWinePrefix(Conversation& ui, const std::filesystem::path& prefix)
{
    std::string detail;
    const std::optional<std::string> text = wineFolderText(prefix, detail);
    if (!text)
        return failed(ui, detail);
    // The resolver may hold prefix by reference because withBothFiles uses it only during this
    // call.
    return withBothFiles(ui, *text, [&](const std::string& p) { return ResolveWinePath(prefix, p); });
}

std::optional<SceneryLibraryLocation> FindSceneryLibrary(std::string& detail)
{
    if constexpr (kHasRegistry)
        return findLibrary(windowsMachine(), detail);
    const std::optional<fs::path> prefix = DefaultWinePrefix(detail);
    if (!prefix)
        return std::nullopt;
    return FindSceneryLibraryInWinePrefix(*prefix, detail);
}

std::optional<SceneryLibraryLocation> FindSceneryLibraryInWinePrefix(const std::filesystem::path& prefix,
                                                                     std::string& detail)
{
    return findLibrary(wineMachine(prefix), detail);
}

SceneryLibraryLocation SceneryLibraryAt(const std::filesystem::path& cfg)
{
    std::string detail;
    std::optional<SceneryLibraryLocation> fsx;
    if constexpr (kHasRegistry) {
        fsx = fsxLibrary(windowsMachine(), detail);
    } else if (const std::optional<fs::path> prefix = winePrefixFor(cfg)) {
        fsx = fsxLibrary(wineMachine(*prefix), detail);
    }
    std::error_code ec;
    // Only the file can tell whose library this is. If it is the same file as the registered
    // Flight Simulator X library, the folder comes from the registry; any other file is taken to
    // lie in its simulator's own folder. equivalent compares the files and not the spelling of
    // their paths, and an error counts as different.
    if (fsx && fs::equivalent(fsx->file, cfg, ec))
        return {cfg, fsx->simFolder};
    return {cfg, cfg.parent_path()};
}

std::function<std::optional<std::filesystem::path>(std::string_view)> WindowsPathsFor(
    const std::filesystem::path& file)
{
    if constexpr (kHasRegistry)
        return [](std::string_view p) { return std::optional<fs::path>(PathFromUtf8(std::string(p))); };
    const std::optional<fs::path> prefix = winePrefixFor(file);
    // Without a prefix no Windows path can be placed, so the caller still gets a function it can
    // call, one that finds nothing.
    if (!prefix)
        return [](std::string_view) { return std::optional<fs::path>(); };
    // The function outlives this call, so it takes the prefix by value.
    return [prefix = *prefix](std::string_view p) { return ResolveWinePath(prefix, p); };
}

SimFolder SimFolderAt(const std::filesystem::path& folder)
{
    SimFolder result;
    if (folder.empty()) {
        result.detail = "no folder given";
        return result;
    }
    result.text = PathToUtf8(folder);
    // Where the name is not found, the plain path is filled in anyway, so a result with paths does
    // not mean that the files exist.
    result.airdata = FindNameNoCase(folder, kAirdataFileName).value_or(folder / kAirdataFileName);
    result.navdata = FindNameNoCase(folder, kNavdataFileName).value_or(folder / kNavdataFileName);
    return result;
}

} // namespace pilvane
