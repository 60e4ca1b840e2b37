// Rows of the host program's navaid table WPS and the one way they are added.
#pragma once

#include "HostDb.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pilvane {

// The insert every writer of WPS prepares. Preparing it is also how a
// command tells a usable WPS table from a foreign table of that name.
// Brackets around the reserved word suit SQLite and Jet alike.
inline constexpr const char* kWpsInsertSql =
    "INSERT INTO WPS (Name, [Group], Type, NS, WE, Lat, Lon, Frequency) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

// The page cache of a connection that writes many rows; the default one
// spills to disk halfway through a large scan or import.
inline constexpr int kWpsPageCacheKiB = 16 * 1024;

// The eight fields a row of WPS is made of, as stored (UTF-8 texts).
struct WpsRow {
    std::string Name, Group, Type;
    int64_t NS = 0, WE = 0; // -1 north / west, 0 south / east
    std::string Lat, Lon;   // degrees, minutes and seconds digits
    double Frequency = 0.0; // 0 for rows without one
    bool operator==(const WpsRow&) const = default;
};

enum class WpsInsertResult { Added, Duplicate, Failed };

struct WpsInsertOutcome {
    WpsInsertResult result = WpsInsertResult::Added;
    std::optional<DbError> error; // the refusal, when Failed
};

// Adds rows to WPS through one statement prepared once. A refusal comes
// back as the outcome rather than an exception: a rescan has nearly every
// row refused as a duplicate.
class WpsInserter {
public:
    // Throws DbError when the database has no WPS table that takes rows.
    explicit WpsInserter(Database& db);

    WpsInsertOutcome insert(const WpsRow& row);

private:
    Statement insert_;
};

} // namespace pilvane
