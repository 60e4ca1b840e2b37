// Where the host database is looked for.
#pragma once

#include <filesystem>

namespace pilvane {

// The host database beside the program.
std::filesystem::path HostDatabasePath();
std::filesystem::path HostDatabasePath(const std::filesystem::path& folder);

} // namespace pilvane
