// The start-up check: the host database must lie beside the program; and
// the font the windows are drawn in.
#pragma once

#include <filesystem>
#include <optional>

namespace pilvane::ui {

inline constexpr const char* kStartupMessage =
    "Pilvane.exe needs to be in your Corvath 98 root directory for correct operation.";

// The file in folder named kvfdb.mdb in any letter case; the exact spelling
// wins when several differ only in case.
std::optional<std::filesystem::path> FindHostDatabase(const std::filesystem::path& folder);

// Makes the application font one in which every caption of both windows
// fits (measured on silent windows made for the purpose and thrown away);
// left alone on Windows, whose dialog font is the one the layout was drawn
// for.
void UseDialogFont();

} // namespace pilvane::ui
