#include "HostPaths.h"

#include "Platform.h"

namespace pilvane {

std::filesystem::path HostDatabasePath()
{
    return HostDatabasePath(ProgramFolder());
}

std::filesystem::path HostDatabasePath(const std::filesystem::path& folder)
{
    return folder / "kvfdb.mdb";
}

} // namespace pilvane
