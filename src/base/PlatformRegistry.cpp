// Settings where Windows keeps them: the registry, or a Wine prefix.
#include "Platform.h"

#include "PlatformError.h"
#include "Text.h"

#include <cstdlib>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shlobj.h>
#endif

namespace pilvane {

#ifdef _WIN32

namespace {

// Converts text in the system's ANSI code page to UTF-8 by way of UTF-16. The first
// MultiByteToWideChar call gets no output buffer and only returns the number of units needed; the
// second fills a string of that size. Empty input returns early because the API treats a length of
// 0 as an error.
std::string ansiToUtf8(const std::string& ansi)
{
    if (ansi.empty())
        return {};
    const int wide = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    if (wide <= 0)
        return {};
    std::wstring text(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), text.data(), wide);
    return WideToUtf8(text);
}

} // namespace

// Returns the value as UTF-8, or nullopt with the reason in detail; detail is left untouched on
// success. bufferBytes has to leave room for the terminating NUL, so 260 admits a text of 259
// bytes.
std::optional<std::string> ReadMachineRegistryText(const std::string& key, const std::string& valueName,
                                                   size_t bufferBytes, std::string& detail)
{
    const auto windowsError = [&](const std::string& what, LONG code) {
        return WindowsErrorText(what + " HKEY_LOCAL_MACHINE\\" + key, static_cast<unsigned long>(code));
    };
    const std::string quoted = "the value \"" + valueName + "\"";
    HKEY opened = nullptr;
    // KEY_WOW64_32KEY: where a 32-bit program keeps its key on 64-bit
    // Windows (the flag is ignored on 32-bit Windows).
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &opened);
    if (rc != ERROR_SUCCESS) {
        detail = windowsError("cannot open", rc);
        return std::nullopt;
    }
    std::string buffer(bufferBytes, '\0');
    DWORD type = REG_SZ;
    // Goes in as the room in the buffer and comes back as the number of bytes stored.
    DWORD size = static_cast<DWORD>(buffer.size());
    rc = RegQueryValueExA(opened, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    // Closed before rc is looked at, so none of the returns below has to release the key.
    RegCloseKey(opened);
    if (rc == ERROR_MORE_DATA) {
        detail = quoted + " is longer than " + std::to_string(bufferBytes - 1) + " characters";
        return std::nullopt;
    }
    if (rc != ERROR_SUCCESS) {
        detail = windowsError("cannot read " + quoted + " of", rc);
        return std::nullopt;
    }
    // The stored size counts the terminating NUL: "abc" comes back as 4, and a size of 1 is an
    // empty text.
    if (size <= 1 || size > buffer.size()) {
        detail = quoted + " is empty";
        return std::nullopt;
    }
    const std::string ansi = buffer.substr(0, size - 1);
    // No folder name holds a NUL; the file calls would stop at it.
    if (ansi.find('\0') != std::string::npos) {
        detail = quoted + " holds a NUL character";
        return std::nullopt;
    }
    return ansiToUtf8(ansi);
}

std::optional<std::string> CommonAppDataFolder(std::string& detail)
{
    // SHGetFolderPathW takes no buffer size and expects room for MAX_PATH characters.
    wchar_t folder[MAX_PATH] = {};
    const HRESULT rc = SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    if (FAILED(rc) || folder[0] == L'\0') {
        detail = WindowsErrorText("cannot tell the common application-data folder", static_cast<unsigned long>(rc));
        return std::nullopt;
    }
    return PathToUtf8(std::filesystem::path(folder));
}

#else

// Takes the same parameters as the Windows version, so callers compile unchanged; here they get
// the failure path with a reason to show.
std::optional<std::string> ReadMachineRegistryText(const std::string&, const std::string&, size_t,
                                                   std::string& detail)
{
    detail = "this system has no registry";
    return std::nullopt;
}

std::optional<std::string> CommonAppDataFolder(std::string& detail)
{
    detail = "this system has no common application-data folder";
    return std::nullopt;
}

#endif

// WINEPREFIX wins over HOME, as in Wine itself, and a variable set to an empty text counts as
// unset. The folder is not checked for existence, so a caller may get a path that is not there.
std::optional<std::filesystem::path> DefaultWinePrefix(std::string& detail)
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return PathFromUtf8(prefix);
    if (const char* home = std::getenv("HOME"); home && *home)
        return PathFromUtf8(home) / ".wine";
    detail = "neither WINEPREFIX nor HOME is set, so there is no Wine prefix to look in";
    return std::nullopt;
}

} // namespace pilvane
