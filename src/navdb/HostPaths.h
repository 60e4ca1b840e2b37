// Where the host database is looked for.
#pragma once

#include <filesystem>
#include <optional>

namespace pilvane {

// The host database beside the program: kvfdb.mdb in any letter case, as
// the window finds it, else that name there (which then fails to open).
std::filesystem::path HostDatabasePath();
// kvfdb.mdb in the folder, by that name.
std::filesystem::path HostDatabasePath(const std::filesystem::path& folder);
// The file named kvfdb.mdb in any letter case in the folder, if there is
// one; the exact spelling wins when several differ only in case.
std::optional<std::filesystem::path> FindHostDatabase(const std::filesystem::path& folder);

} // namespace pilvane
