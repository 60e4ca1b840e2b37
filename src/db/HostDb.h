// Thin RAII layer over the SQLite C API: the host database engine.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace pilvane {

// A failure of the engine. Keeps SQLite's primary and extended codes so that
// callers can tell the duplicate-key refusal from everything else.
class DbError : public std::runtime_error {
public:
    DbError(int code, int extendedCode, const std::string& what);

    int code() const noexcept { return code_; }
    int extendedCode() const noexcept { return extendedCode_; }
    // The unique-index refusal: the engine's "duplicate value" (Jet's 3022).
    bool isDuplicateKey() const noexcept;
    // Another connection holds a lock the engine waited for in vain.
    bool isBusy() const noexcept;
    // The disk (or the engine's size limit) has no room for the change.
    bool isDiskFull() const noexcept;

private:
    int code_;
    int extendedCode_;
};

// What a failure means to the user: another program holding the database
// and a full disk are named as such; anything else is the engine's text.
std::string DescribeDbError(const DbError& error);

// The insert every writer of WPS prepares. Preparing it is also how a
// command tells a usable WPS table from a foreign table of that name.
inline constexpr const char* kWpsInsertSql =
    "INSERT INTO WPS (Name, \"Group\", Type, NS, WE, Lat, Lon, Frequency) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

// How long a command waits, in all, for other programs' locks (5 seconds).
// Tests shorten it so that a held database fails quickly.
std::chrono::milliseconds BusyTimeout();
void SetBusyTimeout(std::chrono::milliseconds timeout);

// The waiting time of one command, shared by every connection it opens and
// every step it takes, so a held database is reported after one wait and
// not after one wait per step.
class LockWaitBudget {
public:
    LockWaitBudget() : LockWaitBudget(BusyTimeout()) {}
    explicit LockWaitBudget(std::chrono::milliseconds total) : left_(total) {}
    // Sleeps a little before the next try; false once the time is spent.
    bool wait(int attempt);

private:
    std::chrono::steady_clock::duration left_;
};

class Statement;

class Database {
public:
    // Opens an existing database read-write; never creates one. Fails on a
    // missing file and on a file that is not an SQLite database.
    static Database open(const std::filesystem::path& path);
    // The same, waiting for locks only as long as the budget allows.
    static Database open(const std::filesystem::path& path, std::shared_ptr<LockWaitBudget> budget);
    // Creates a new database file (for the host-database tool and tests only).
    static Database create(const std::filesystem::path& path);

    Database() = default;
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    bool isOpen() const noexcept { return db_ != nullptr; }
    void exec(const char* sql);
    Statement prepare(std::string_view sql);
    // True while a transaction is open. The engine rolls a transaction back
    // on its own after some failures (disk full, I/O error).
    bool inTransaction() const noexcept;
    // Sets the page cache of this connection only; nothing is stored in the file.
    void setCacheSize(int kibibytes);
    // Closes the connection; throws if the engine refuses.
    void close();

    sqlite3* handle() const noexcept { return db_; }

private:
    explicit Database(sqlite3* db) : db_(db) {}
    static Database openWith(const std::filesystem::path& path, int flags, std::shared_ptr<LockWaitBudget> budget);
    sqlite3* db_ = nullptr;
    std::shared_ptr<LockWaitBudget> budget_; // the engine's busy handler points into it
};

class Statement {
public:
    Statement() = default;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Binding indexes start at 1, as in SQLite.
    void bind(int index, std::string_view text);
    void bind(int index, int64_t value);
    void bind(int index, double value);
    void bindNull(int index);

    // Runs one step: true when a row is ready, false when done.
    bool step();
    // Runs a statement that returns no rows; a refusal comes back as the
    // error instead of an exception (for refusals that are expected, such
    // as duplicate keys on a rescan).
    std::optional<DbError> tryExecute();
    // Makes the statement ready for the next run; bindings are kept.
    void reset() noexcept;

    int64_t columnInt(int col) const;
    double columnDouble(int col) const;
    std::string columnText(int col) const;
    bool columnIsNull(int col) const;

private:
    friend class Database;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    void check(int rc) const;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE (or EXCLUSIVE) in the constructor, ROLLBACK in the
// destructor unless committed. The lock is taken at once, so a locked
// database fails here rather than halfway through the work.
class Transaction {
public:
    enum Mode { Immediate, Exclusive };
    explicit Transaction(Database& db, Mode mode = Immediate);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void commit();
    bool active() const noexcept { return active_; }

private:
    Database& db_;
    bool active_ = true;
};

} // namespace pilvane
