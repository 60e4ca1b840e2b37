// The operating-system side of the folder lookup.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pilvane {

#ifdef _WIN32
// The registry value read into the 250-byte buffer, without its terminating
// NUL and converted from the system code page to UTF-8. Nothing, with detail
// filled, when the key or value is missing, too long or empty.
std::optional<std::string> ReadSimFolderRegistryValue(std::string& detail);
#else
// The Wine prefix the simulator runs in: WINEPREFIX when set, else ~/.wine.
// Nothing, with detail filled, when neither can be told.
std::optional<std::filesystem::path> DefaultWinePrefix(std::string& detail);
#endif

} // namespace pilvane
