// The SQLite engine: the host database as an SQLite file.
#include "Engine.h"

#include "Platform.h"

#include <sqlite3.h>

#include <utility>

namespace pilvane::detail {

namespace {

// SQLite calls this while another connection holds a lock it needs; attempt is 0 on the first call
// for that lock and grows by one. Returning 1 makes SQLite try again, returning 0 makes the
// waiting call fail with SQLITE_BUSY, which kindOf reports as Busy.
int onBusy(void* budget, int attempt)
{
    return static_cast<LockWaitBudget*>(budget)->wait(attempt) ? 1 : 0;
}

// opening: the error came while opening the file. Later, a file the engine
// cannot open is the journal beside the database (or a temporary file): the
// database cannot be written where it lies.
DbErrorKind kindOf(int rc, int extended, bool opening)
{
    // Tested before the switch because the primary code is the same for every constraint: UNIQUE
    // is 2067, and 2067 & 0xff is 19, just as for NOT NULL or CHECK. Those others must end as
    // Other, not as duplicates.
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
        return DbErrorKind::DuplicateKey;
    // The connection returns extended codes, so rc is cut to its low byte first:
    // SQLITE_BUSY_SNAPSHOT, 517, becomes 5, SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DbErrorKind::Busy;
    case SQLITE_FULL: return DbErrorKind::Full;
    case SQLITE_CANTOPEN: return opening ? DbErrorKind::CannotOpen : DbErrorKind::ReadOnly;
    case SQLITE_NOTADB: return DbErrorKind::NotADatabase;
    case SQLITE_READONLY:
    case SQLITE_PERM: return DbErrorKind::ReadOnly;
    default: return DbErrorKind::Other;
    }
}

DbError errorFrom(int rc, int extended, const std::string& what, bool opening = false)
{
    return DbError(kindOf(rc, extended, opening), extended, what);
}

// Code and text are read from the connection's last error, so no other call on db may come between
// the failure and this one. Without a connection, rc itself gives both.
[[noreturn]] void throwFrom(sqlite3* db, int rc, std::string_view context, bool opening = false)
{
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    std::string msg(context);
    msg += ": ";
    msg += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw errorFrom(rc, ext, msg, opening);
}

// Owns stmt_ and finalizes it, but only borrows db_, which it needs for error texts. A statement
// that has been stepped must be reset before values are bound again, or SQLite answers
// SQLITE_MISUSE.
class SqliteStatement final : public StatementImpl {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    void bind(int index, std::string_view text) override
    {
        // SQLITE_TRANSIENT has SQLite copy the text at once, so the caller's buffer may be gone by
        // the time of step().
        check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    void bind(int index, int64_t value) override { check(sqlite3_bind_int64(stmt_, index, value)); }
    void bind(int index, double value) override { check(sqlite3_bind_double(stmt_, index, value)); }

    bool step() override
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // Keep the error of this step; reset() would report it again.
        const int ext = sqlite3_extended_errcode(db_);
        const std::string msg = sqlite3_errmsg(db_);
        sqlite3_reset(stmt_);
        throw errorFrom(rc, ext, msg);
    }

    // For statements whose rows do not matter: a first row counts as success and is dropped. Both
    // outcomes leave the statement reset, ready for the next bind, while the bound values stay
    // until they are replaced.
    std::optional<DbError> tryExecute() override
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
            sqlite3_reset(stmt_);
            return std::nullopt;
        }
        DbError error = errorFrom(rc, sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
        sqlite3_reset(stmt_);
        return error;
    }

    void reset() noexcept override { sqlite3_reset(stmt_); }

    int64_t columnInt(int col) const override { return sqlite3_column_int64(stmt_, col); }
    double columnDouble(int col) const override { return sqlite3_column_double(stmt_, col); }
    std::string columnText(int col) const override
    {
        // The text is fetched before its byte count, since the fetch may convert the value and the
        // count must be that of the UTF-8 form. NULL comes back as an empty string; columnIsNull
        // tells the two apart.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    bool columnIsNull(int col) const override { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throwFrom(db_, rc, "cannot bind value");
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class SqliteConnection final : public Connection {
public:
    SqliteConnection(sqlite3* db, std::shared_ptr<LockWaitBudget> budget) : db_(db), budget_(std::move(budget)) {}
    ~SqliteConnection() override
    {
        // Unlike sqlite3_close, this accepts statements that are still alive and frees the
        // connection once the last of them is finalized. After a successful close() db_ is null
        // and nothing is left to do.
        if (db_)
            sqlite3_close_v2(db_);
    }

    void exec(std::string_view sql) override
    {
        // sqlite3_exec reads up to a NUL, which a string_view need not have.
        const std::string text(sql);
        const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throwFrom(db_, rc, text);
    }

    std::unique_ptr<StatementImpl> prepare(std::string_view sql) override
    {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &stmt, nullptr);
        if (rc != SQLITE_OK)
            throwFrom(db_, rc, "cannot prepare statement");
        return std::make_unique<SqliteStatement>(db_, stmt);
    }

    bool inTransaction() const noexcept override { return db_ && sqlite3_get_autocommit(db_) == 0; }
    // Both forms take the write lock here, so a wait for another writer happens at the start and
    // not at the first change.
    void begin(bool exclusive) override { exec(exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE"); }
    void commit() override { exec("COMMIT"); }
    void rollbackQuietly() noexcept override
    {
        // SQLite may have rolled back by itself after an error such as a full disk; a second
        // ROLLBACK would then fail.
        if (inTransaction())
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // The minus sign makes SQLite read the number as KiB instead of pages: 16384 is sent as
    // -16384, a cache of 16 MiB.
    void setCacheSize(int kibibytes) override { exec("PRAGMA cache_size = -" + std::to_string(kibibytes)); }

    void close() override
    {
        if (!db_)
            return;
        // Fails with SQLITE_BUSY while a statement is not finalized. db_ then keeps its value, so
        // close() can be called again and the destructor still releases the connection.
        const int rc = sqlite3_close(db_);
        if (rc != SQLITE_OK)
            throwFrom(db_, rc, "cannot close database");
        db_ = nullptr;
    }

    bool isIntact() override
    {
        SqliteStatement check(db_, prepareRaw("PRAGMA integrity_check"));
        // A sound database gives exactly one row, "ok"; problems come as rows of their own, so a
        // second row also means damage.
        return check.step() && check.columnText(0) == "ok" && !check.step();
    }
    void rebuildIndexes() override { exec("REINDEX"); }
    bool compactsInPlace() const override { return true; }
    void compact() override { exec("VACUUM"); }
    void compactInto(const std::filesystem::path& file) override
    {
        SqliteStatement vacuum(db_, prepareRaw("VACUUM INTO ?"));
        vacuum.bind(1, std::string_view(PathToUtf8(file)));
        vacuum.step();
    }
    bool usesWriteAheadLog() override
    {
        SqliteStatement mode(db_, prepareRaw("PRAGMA journal_mode"));
        return mode.step() && mode.columnText(0) == "wal";
    }
    std::string deleteAllButIntersectionsSql() const override
    {
        return kSqliteDeleteAllButIntersections;
    }
    // VACUUM INTO only reads the database.
    void compactCopyInto(const std::filesystem::path& file) override { compactInto(file); }
    DatabaseInfo describe() const override
    {
        DatabaseInfo info;
        info.engine = "SQLite";
        info.engineVersion = sqlite3_libversion();
        return info;
    }
    std::vector<ColumnInfo> columns(std::string_view table) override
    {
        SqliteStatement list(db_, prepareRaw("SELECT name, type FROM pragma_table_info(?)"));
        list.bind(1, table);
        std::vector<ColumnInfo> found;
        while (list.step())
            found.push_back({list.columnText(0), list.columnText(1)});
        return found;
    }

private:
    sqlite3_stmt* prepareRaw(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK)
            throwFrom(db_, rc, "cannot prepare statement");
        return stmt;
    }

    sqlite3* db_;
    std::shared_ptr<LockWaitBudget> budget_; // the engine's busy handler points into it
};

} // namespace

std::unique_ptr<Connection> OpenSqlite(const std::filesystem::path& path, bool create,
                                       std::shared_ptr<LockWaitBudget> budget)
{
    sqlite3* raw = nullptr;
    const std::u8string u8 = path.u8string();
    const std::string name(u8.begin(), u8.end());
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    // Wrapped before rc is looked at, because SQLite usually hands out a connection even when
    // opening fails, and that one must be closed too.
    auto connection = std::make_unique<SqliteConnection>(raw, budget);
    if (rc != SQLITE_OK) {
        const std::string detail = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        throw errorFrom(rc, rc, "cannot open " + PathToUtf8(path) + ": " + detail, true);
    }
    // Set before the schema is read below, since that read can already meet a lock. The handler
    // gets a bare pointer; the connection's share of the budget keeps it valid.
    if (budget)
        sqlite3_busy_handler(raw, &onBusy, budget.get());
    else
        sqlite3_busy_timeout(raw, static_cast<int>(BusyTimeout().count()));
    sqlite3_extended_result_codes(raw, 1);
    // SQLite opens lazily: read the schema now so a file that is not a
    // database fails here instead of at the first row.
    const int check = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK)
        throwFrom(raw, check, "cannot open " + PathToUtf8(path), true);
    return connection;
}

} // namespace pilvane::detail
