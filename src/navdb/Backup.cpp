#include "Backup.h"

namespace pilvane {

std::filesystem::path BackupPathFor(const std::filesystem::path& hostDb)
{
    return hostDb.parent_path() / "kvfdb.bak";
}

std::filesystem::path WorkFilePathFor(const std::filesystem::path& hostDb)
{
    return hostDb.parent_path() / "kvfnew.mdb";
}

bool OfferBackup(UserDialog&, const std::filesystem::path&, std::string*)
{
    return true; // being written
}

bool CompactHostDatabase(UserDialog&, const std::filesystem::path&)
{
    return true; // being written
}

} // namespace pilvane
