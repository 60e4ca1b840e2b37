/*
 * Turns scenery files into finished table rows and inserts such rows through the SQLite C API. The
 * two steps are separate, so the insert can be measured without the decoding. The row vector links
 * them and its order matters: of two rows that clash, the earlier one is stored and the later one
 * counted as refused. Failures to open a file or to work with the database are thrown as
 * std::runtime_error.
 */
#include "BenchCommon.h"

#include "BglReader.h"
#include "HostDb.h"
#include "Platform.h"

#include <sqlite3.h>

#include <optional>
#include <stdexcept>

namespace pilvane::bench {

std::vector<WpsRow> DecodeRows(const std::vector<std::string>& entries)
{
    std::vector<WpsRow> rows;
    const AirportExclusions noExclusions;
    for (const std::string& entry : entries) {
        RandomAccessFile file;
        std::string error;
        if (!file.open(PathFromUtf8(entry), error))
            throw std::runtime_error(entry + ": " + error);
        const std::string group = WpsGroupText(entry);
        ReadBglFile(file, [&](NavaidEntry& e) {
            if (std::optional<WpsRow> row = BuildWpsRow(e, group, noExclusions))
                rows.push_back(std::move(*row));
        });
    }
    return rows;
}

PlainInsertCounts InsertRowsPlainly(const std::vector<WpsRow>& rows, const std::filesystem::path& database,
                                    const PlainInsertOptions& options)
{
    PlainInsertCounts counts;
    ScanCounters& counters = counts.counters;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // Copies the message first, because its text belongs to the connection closed below. Finalize
    // and close both accept null, so this works at each stage, and closing rolls back an open
    // transaction.
    auto fail = [&](const char* what) {
        const std::string text = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        throw std::runtime_error(text);
    };
    if (sqlite3_open_v2(PathToUtf8(database).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail("open");
    if (options.cacheKiB > 0) {
        // SQLite reads a negative cache_size as KiB and a positive one as pages, so 8192 becomes
        // -8192, a cache of 8 MiB.
        const std::string pragma = "PRAGMA cache_size = -" + std::to_string(options.cacheKiB);
        if (sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail("cache size");
    }
    if (sqlite3_prepare_v2(db, kWpsInsertSql, -1, &stmt, nullptr) != SQLITE_OK)
        fail("prepare");
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail("begin");
    for (const WpsRow& row : rows) {
        // SQLITE_STATIC makes SQLite use the row's own characters without a copy, which holds
        // because rows outlives the step below.
        sqlite3_bind_text(stmt, 1, row.Name.data(), static_cast<int>(row.Name.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, row.Group.data(), static_cast<int>(row.Group.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, row.Type.data(), static_cast<int>(row.Type.size()), SQLITE_STATIC);
        sqlite3_bind_int64(stmt, 4, row.NS);
        sqlite3_bind_int64(stmt, 5, row.WE);
        sqlite3_bind_text(stmt, 6, row.Lat.data(), static_cast<int>(row.Lat.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 7, row.Lon.data(), static_cast<int>(row.Lon.size()), SQLITE_STATIC);
        if (row.Frequency == 0.0)
            sqlite3_bind_int64(stmt, 8, 0);
        else
            sqlite3_bind_double(stmt, 8, row.Frequency);
        const int rc = sqlite3_step(stmt);
        // A stepped statement has to be reset before the next row can be bound to it.
        sqlite3_reset(stmt);
        const bool added = rc == SQLITE_DONE;
        // Any constraint failure counts as refused, not just a duplicate key.
        if (!added && rc != SQLITE_CONSTRAINT)
            fail("insert");
        int32_t& counter = row.Type == "N" ? (added ? counters.NDB : counters.NDBD)
                           : row.Type == "V" ? (added ? counters.VOR : counters.VORD)
                                             : (added ? counters.APT : counters.APTD);
        ++counter;
        ++(added ? counts.added : counts.refused);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail("commit");
    sqlite3_finalize(stmt);
    // If the close fails, fail finalizes stmt again; null turns that into a no-op.
    stmt = nullptr;
    if (sqlite3_close(db) != SQLITE_OK)
        fail("close");
    return counts;
}

} // namespace pilvane::bench
