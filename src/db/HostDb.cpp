#include "HostDb.h"

#include "Platform.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>

namespace pilvane {

namespace {

// How long a connection waits for another one's lock before giving up.
std::atomic<int64_t> busyTimeoutMs{5000};

int onBusy(void* budget, int attempt)
{
    return static_cast<LockWaitBudget*>(budget)->wait(attempt) ? 1 : 0;
}

DbErrorKind kindOf(int rc, int extended)
{
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
        return DbErrorKind::DuplicateKey;
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DbErrorKind::Busy;
    case SQLITE_FULL: return DbErrorKind::Full;
    case SQLITE_CANTOPEN: return DbErrorKind::CannotOpen;
    case SQLITE_NOTADB: return DbErrorKind::NotADatabase;
    case SQLITE_READONLY:
    case SQLITE_PERM: return DbErrorKind::ReadOnly;
    default: return DbErrorKind::Other;
    }
}

DbError errorFrom(int rc, int extended, const std::string& what)
{
    return DbError(kindOf(rc, extended), extended, what);
}

[[noreturn]] void throwFrom(sqlite3* db, int rc, std::string_view context)
{
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    std::string msg(context);
    msg += ": ";
    msg += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw errorFrom(rc, ext, msg);
}

} // namespace

DbError::DbError(DbErrorKind kind, int engineCode, const std::string& what)
    : std::runtime_error(what), kind_(kind), engineCode_(engineCode)
{
}

std::string DescribeDbError(const DbError& error)
{
    if (error.kind() == DbErrorKind::Busy)
        return std::string("another program is using the database; close it and try again (") + error.what() + ")";
    if (error.kind() == DbErrorKind::Full)
        return std::string("the disk is full (") + error.what() + ")";
    return error.what();
}

std::chrono::milliseconds BusyTimeout()
{
    return std::chrono::milliseconds(busyTimeoutMs.load());
}

void SetBusyTimeout(std::chrono::milliseconds timeout)
{
    busyTimeoutMs.store(timeout.count());
}

bool LockWaitBudget::wait(int attempt)
{
    if (left_ <= std::chrono::steady_clock::duration::zero())
        return false;
    // Short naps first: most locks are let go within milliseconds.
    static constexpr int kNapsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const auto start = std::chrono::steady_clock::now();
    sqlite3_sleep(kNapsMs[std::min(static_cast<size_t>(attempt), std::size(kNapsMs) - 1)]);
    left_ -= std::chrono::steady_clock::now() - start;
    return true;
}

Database Database::openWith(const std::filesystem::path& path, int flags, std::shared_ptr<LockWaitBudget> budget)
{
    sqlite3* raw = nullptr;
    const std::u8string u8 = path.u8string();
    const std::string name(u8.begin(), u8.end());
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
        const std::string detail = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        throw errorFrom(rc, rc, "cannot open " + path.string() + ": " + detail);
    }
    if (budget) {
        sqlite3_busy_handler(raw, &onBusy, budget.get());
        db.budget_ = std::move(budget);
    } else {
        sqlite3_busy_timeout(raw, static_cast<int>(BusyTimeout().count()));
    }
    sqlite3_extended_result_codes(raw, 1);
    // SQLite opens lazily: read the schema now so a file that is not a
    // database fails here instead of at the first row.
    const int check = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK)
        throwFrom(raw, check, "cannot open " + path.string());
    return db;
}

Database Database::open(const std::filesystem::path& path)
{
    return openWith(path, SQLITE_OPEN_READWRITE, nullptr);
}

Database Database::open(const std::filesystem::path& path, std::shared_ptr<LockWaitBudget> budget)
{
    return openWith(path, SQLITE_OPEN_READWRITE, std::move(budget));
}

Database Database::create(const std::filesystem::path& path)
{
    return openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), budget_(std::move(other.budget_))
{
}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        if (db_)
            sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
        budget_ = std::move(other.budget_);
    }
    return *this;
}

Database::~Database()
{
    if (db_)
        sqlite3_close_v2(db_);
}

void Database::exec(const char* sql)
{
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwFrom(db_, rc, sql);
}

Statement Database::prepare(std::string_view sql)
{
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        throwFrom(db_, rc, "cannot prepare statement");
    return Statement(db_, stmt);
}

bool Database::inTransaction() const noexcept
{
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

void Database::setCacheSize(int kibibytes)
{
    const std::string sql = "PRAGMA cache_size = -" + std::to_string(kibibytes);
    exec(sql.c_str());
}

bool Database::isIntact()
{
    Statement check = prepare("PRAGMA integrity_check");
    return check.step() && check.columnText(0) == "ok" && !check.step();
}

void Database::rebuildIndexes()
{
    exec("REINDEX");
}

void Database::compact()
{
    exec("VACUUM");
}

void Database::compactInto(const std::filesystem::path& file)
{
    Statement vacuum = prepare("VACUUM INTO ?");
    vacuum.bind(1, PathToUtf8(file));
    vacuum.step();
}

bool Database::usesWriteAheadLog()
{
    Statement mode = prepare("PRAGMA journal_mode");
    return mode.step() && mode.columnText(0) == "wal";
}

void Database::rollbackQuietly() noexcept
{
    if (inTransaction())
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::close()
{
    if (!db_)
        return;
    const int rc = sqlite3_close(db_);
    if (rc != SQLITE_OK)
        throwFrom(db_, rc, "cannot close database");
    db_ = nullptr;
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throwFrom(db_, rc, "cannot bind value");
}

void Statement::bind(int index, std::string_view text)
{
    check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
}

void Statement::bind(int index, int64_t value)
{
    check(sqlite3_bind_int64(stmt_, index, value));
}

void Statement::bind(int index, double value)
{
    check(sqlite3_bind_double(stmt_, index, value));
}

std::optional<DbError> Statement::tryExecute()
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

bool Statement::step()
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

void Statement::reset() noexcept
{
    sqlite3_reset(stmt_);
}

int64_t Statement::columnInt(int col) const
{
    return sqlite3_column_int64(stmt_, col);
}

double Statement::columnDouble(int col) const
{
    return sqlite3_column_double(stmt_, col);
}

std::string Statement::columnText(int col) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
}

bool Statement::columnIsNull(int col) const
{
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

Transaction::Transaction(Database& db, Mode mode) : db_(db)
{
    db_.exec(mode == Exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    // Never throws; a transaction the engine already ended needs no rollback.
    if (active_)
        db_.rollbackQuietly();
}

void Transaction::commit()
{
    db_.exec("COMMIT");
    active_ = false;
}

} // namespace pilvane
