/*
 * Finds where to look for the simulator's folder, by a route fixed when the program is built. On
 * Windows it reads one value under HKEY_LOCAL_MACHINE into a fixed buffer and turns the bytes into
 * UTF-8 by way of UTF-16. Elsewhere it derives a Wine prefix from the environment. Both routes
 * report a failed lookup as an empty optional with the reason in detail.
 */
#include "FmcPlatform.h"

#include "Find98.h"
#include "Platform.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#else
#include <cstdlib>
#endif

namespace pilvane {

#ifdef _WIN32

namespace {

std::string windowsError(const char* what, LONG code)
{
    return std::string(what) + " HKEY_LOCAL_MACHINE\\" + kSimFolderKey + " (Windows error " + std::to_string(code) + ")";
}

std::string ansiToUtf8(const std::string& ansi)
{
    // MultiByteToWideChar fails for a length of zero, so empty text is settled here.
    if (ansi.empty())
        return {};
    // For each conversion the first call only measures and the second fills. Lengths are passed
    // explicitly, so no count includes a terminating NUL and the strings get their exact size.
    const int wide = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    if (wide <= 0)
        return {};
    std::wstring text(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), text.data(), wide);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

} // namespace

std::optional<std::string> ReadSimFolderRegistryValue(std::string& detail)
{
    HKEY key = nullptr;
    // The 32-bit view: where the simulator, a 32-bit program, keeps its key
    // on 64-bit Windows (the flag is ignored on 32-bit Windows).
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSimFolderKey, 0, KEY_READ | KEY_WOW64_32KEY, &key);
    if (rc != ERROR_SUCCESS) {
        detail = windowsError("cannot open", rc);
        return std::nullopt;
    }
    char buffer[kSimFolderBufferBytes];
    std::memset(buffer, 0, sizeof buffer);
    DWORD type = REG_SZ;
    DWORD size = static_cast<DWORD>(sizeof buffer);
    rc = RegQueryValueExA(key, kSimFolderValueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // Closed before rc is judged, so none of the returns below leaves the key open.
    RegCloseKey(key);
    if (rc == ERROR_MORE_DATA) {
        detail = "the value \"Path\" is longer than 249 characters";
        return std::nullopt;
    }
    if (rc != ERROR_SUCCESS) {
        detail = windowsError("cannot read the value \"Path\" of", rc);
        return std::nullopt;
    }
    // size counts the stored terminating NUL: "C:\FS" gives 6, of which 5 bytes are kept, and a
    // size of 1 is the NUL alone. The test also keeps size - 1 from wrapping round at 0.
    if (size <= 1 || size > sizeof buffer) {
        detail = "the value \"Path\" is empty";
        return std::nullopt;
    }
    const std::string ansi(buffer, size - 1);
    // No folder name holds a NUL; the file calls would stop at it.
    if (ansi.find('\0') != std::string::npos) {
        detail = "the value \"Path\" holds a NUL character";
        return std::nullopt;
    }
    return ansiToUtf8(ansi);
}

#else

std::optional<std::filesystem::path> DefaultWinePrefix(std::string& detail)
{
    // A variable set to an empty string counts as unset, so an empty WINEPREFIX falls through to
    // HOME.
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return PathFromUtf8(prefix);
    if (const char* home = std::getenv("HOME"); home && *home)
        return PathFromUtf8(home) / ".wine";
    detail = "neither WINEPREFIX nor HOME is set, so there is no Wine prefix to look in";
    return std::nullopt;
}

#endif

} // namespace pilvane
