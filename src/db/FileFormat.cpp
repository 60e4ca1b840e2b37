#include "FileFormat.h"

#include "Platform.h"

#include <array>
#include <cstring>

namespace pilvane {

DatabaseFormat DetectDatabaseFormat(const std::filesystem::path& path)
{
    // Never blocks on a FIFO or a device named as the database.
    RandomAccessFile in;
    std::string error;
    if (!in.open(path, error))
        return DatabaseFormat::Missing;
    std::array<char, 0x15> head{};
    const int64_t read = in.readAt(0, head.data(), head.size());
    const size_t got = read < 0 ? 0 : static_cast<size_t>(read);
    if (got >= 16 && std::memcmp(head.data(), "SQLite format 3\0", 16) == 0)
        return DatabaseFormat::Sqlite;
    // A Jet or ACE file: a page header, then the format's name at offset 4
    // and the Jet version at 0x14.
    if (got < head.size())
        return DatabaseFormat::Unknown;
    if (std::memcmp(head.data() + 4, "Standard ACE DB", 15) == 0)
        return DatabaseFormat::Ace;
    if (std::memcmp(head.data() + 4, "Standard Jet DB", 15) == 0)
        return head[0x14] == 0 ? DatabaseFormat::Jet3 : DatabaseFormat::Jet4;
    return DatabaseFormat::Unknown;
}

bool IsJetFormat(DatabaseFormat format)
{
    return format == DatabaseFormat::Jet3 || format == DatabaseFormat::Jet4 || format == DatabaseFormat::Ace;
}

std::string FormatName(DatabaseFormat format)
{
    switch (format) {
    case DatabaseFormat::Sqlite: return "SQLite";
    case DatabaseFormat::Jet3: return "Jet 3";
    case DatabaseFormat::Jet4: return "Jet 4";
    case DatabaseFormat::Ace: return "ACE";
    case DatabaseFormat::Missing: return "missing";
    case DatabaseFormat::Unknown: break;
    }
    return "unknown";
}

} // namespace pilvane
