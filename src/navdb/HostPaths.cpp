#include "HostPaths.h"

#include "Platform.h"

namespace pilvane {

std::filesystem::path HostDatabasePath()
{
    const std::filesystem::path folder = ProgramFolder();
    return FindHostDatabase(folder).value_or(HostDatabasePath(folder));
}

std::filesystem::path HostDatabasePath(const std::filesystem::path& folder)
{
    return folder / "kvfdb.mdb";
}

std::optional<std::filesystem::path> FindHostDatabase(const std::filesystem::path& folder)
{
    return FindNameNoCase(folder, "kvfdb.mdb", [](const std::filesystem::path& p) {
        std::error_code ec;
        return std::filesystem::is_regular_file(p, ec);
    });
}

} // namespace pilvane
