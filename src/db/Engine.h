// The engine seam behind Database and Statement: each engine (SQLite, ODBC)
// implements these two interfaces once. Private to this folder.
#pragma once

#include "HostDb.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pilvane::detail {

// "All but intersections" in SQLite's words, through either engine: exact,
// letter-case-sensitive ("w" goes), and a row without a Type stays.
inline constexpr const char* kSqliteDeleteAllButIntersections = "DELETE FROM WPS WHERE Type <> 'W' COLLATE BINARY";

class StatementImpl {
public:
    virtual ~StatementImpl() = default;
    virtual void bind(int index, std::string_view text) = 0;
    virtual void bind(int index, int64_t value) = 0;
    virtual void bind(int index, double value) = 0;
    virtual bool step() = 0;
    virtual std::optional<DbError> tryExecute() = 0;
    virtual void reset() noexcept = 0;
    virtual int64_t columnInt(int col) const = 0;
    virtual double columnDouble(int col) const = 0;
    virtual std::string columnText(int col) const = 0;
    virtual bool columnIsNull(int col) const = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual void exec(std::string_view sql) = 0;
    virtual std::unique_ptr<StatementImpl> prepare(std::string_view sql) = 0;
    virtual bool inTransaction() const noexcept = 0;
    virtual void begin(bool exclusive) = 0;
    virtual void commit() = 0;
    virtual void rollbackQuietly() noexcept = 0;
    virtual void setCacheSize(int kibibytes) = 0;
    virtual void close() = 0;
    virtual bool isIntact() = 0;
    virtual void rebuildIndexes() = 0;
    virtual bool compactsInPlace() const = 0;
    virtual void compact() = 0;
    virtual void compactInto(const std::filesystem::path& file) = 0;
    virtual bool usesWriteAheadLog() = 0;
    virtual std::string deleteAllButIntersectionsSql() const = 0;
    virtual void compactCopyInto(const std::filesystem::path& file) = 0;
    virtual DatabaseInfo describe() const = 0;
    virtual std::vector<ColumnInfo> columns(std::string_view table) = 0;
};

// create: make the file when it is missing (the host-database tool, tests).
std::unique_ptr<Connection> OpenSqlite(const std::filesystem::path& path, bool create,
                                       std::shared_ptr<LockWaitBudget> budget);

// connection: an ODBC connection string. jetFile: the Jet file it opens
// through the Access driver, which the driver's installer functions repair
// and compact; empty for other sources. Throws DbError when this build has
// no ODBC.
std::unique_ptr<Connection> OpenOdbc(const std::string& connection, const std::string& shownName,
                                     std::shared_ptr<LockWaitBudget> budget,
                                     const std::filesystem::path& jetFile = {});

} // namespace pilvane::detail
