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
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The folder text of the registry value in a Wine prefix, held to the limits
// of the 250-byte buffer the Windows lookup reads it into.
std::optional<std::string> wineFolderText(const fs::path& prefix, std::string& detail)
{
    // A 64-bit prefix keeps the keys of 32-bit programs such as the
    // simulator under Wow6432Node; a 32-bit prefix has only the plain key.
    const std::vector<std::string> keys = {
        "Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\6.1",
        kSimFolderKey,
    };
    const std::optional<std::u32string> value =
        ReadWineRegistryValue(prefix / "system.reg", keys, kSimFolderValueName, &detail);
    if (!value)
        return std::nullopt;
    // The text and its NUL must fit.
    const std::u32string& text = *value;
    if (text.size() >= kSimFolderBufferBytes) {
        detail = "the value \"Path\" is " + std::to_string(text.size()) + " characters long; at most " +
                 std::to_string(kSimFolderBufferBytes - 1) + " fit";
        return std::nullopt;
    }
    if (text.empty()) {
        detail = "the value \"Path\" is empty";
        return std::nullopt;
    }
    if (text.find(U'\0') != std::u32string::npos) {
        detail = "the value \"Path\" holds a NUL character";
        return std::nullopt;
    }
    return ToUtf8(text);
}

} // namespace

SimFolder FindSimFolder(Conversation& ui)
{
    std::string detail;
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
    return withBothFiles(ui, *text, [&](const std::string& p) { return ResolveWinePath(prefix, p); });
}

std::optional<std::filesystem::path> FindSceneryLibrary(std::string& detail)
{
    if constexpr (kHasRegistry) {
        const std::optional<std::string> text =
            ReadMachineRegistryText(kSimFolderKey, kSimFolderValueName, kSimFolderBufferBytes, detail);
        if (!text)
            return std::nullopt;
        const fs::path folder = PathFromUtf8(*text);
        if (auto cfg = FindNameNoCase(folder, kSceneryCfgName, isFile))
            return cfg;
        detail = "there is no file " + *text + "\\" + kSceneryCfgName;
        return std::nullopt;
    }
    const std::optional<fs::path> prefix = DefaultWinePrefix(detail);
    if (!prefix)
        return std::nullopt;
    return FindSceneryLibraryInWinePrefix(*prefix, detail);
}

std::optional<std::filesystem::path> FindSceneryLibraryInWinePrefix(const std::filesystem::path& prefix,
                                                                    std::string& detail)
{
    const std::optional<std::string> text = wineFolderText(prefix, detail);
    if (!text)
        return std::nullopt;
    const std::string windowsPath = *text + "\\" + kSceneryCfgName;
    if (auto cfg = ResolveWinePath(prefix, windowsPath); cfg && isFile(*cfg))
        return cfg;
    detail = "there is no file " + windowsPath;
    return std::nullopt;
}

std::function<std::optional<std::filesystem::path>(std::string_view)> WindowsPathsFor(
    const std::filesystem::path& file)
{
    if constexpr (kHasRegistry)
        return [](std::string_view p) { return std::optional<fs::path>(PathFromUtf8(std::string(p))); };
    // The prefix that holds the file knows its drive letters; else the
    // prefix Windows programs run in.
    std::optional<fs::path> prefix;
    std::error_code ec;
    for (fs::path p = fs::absolute(file, ec).parent_path(); !p.empty(); p = p.parent_path()) {
        if (fs::is_directory(p / "dosdevices", ec)) {
            prefix = p;
            break;
        }
        if (p == p.parent_path())
            break;
    }
    std::string detail;
    if (!prefix)
        prefix = DefaultWinePrefix(detail);
    if (!prefix)
        return [](std::string_view) { return std::optional<fs::path>(); };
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
    result.airdata = FindNameNoCase(folder, kAirdataFileName).value_or(folder / kAirdataFileName);
    result.navdata = FindNameNoCase(folder, kNavdataFileName).value_or(folder / kNavdataFileName);
    return result;
}

} // namespace pilvane
