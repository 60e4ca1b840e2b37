// The start-up check: the host database must lie beside the program.
#pragma once

#include <filesystem>
#include <optional>

namespace pilvane::ui {

inline constexpr const char* kStartupMessage =
    "Pilvane.exe needs to be in your Corvath 98 root directory for correct operation.";

// The file in folder named kvfdb.mdb in any letter case; the exact spelling
// wins when several differ only in case.
std::optional<std::filesystem::path> FindHostDatabase(const std::filesystem::path& folder);

} // namespace pilvane::ui
