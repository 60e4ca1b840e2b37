// Thin RAII layer over the host database engines (SQLite, and ODBC for Jet
// files and connection strings). Only this folder knows the engine: callers
// see connections, statements, transactions and the kinds of failure.
#pragma once

#include "Platform.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pilvane {

namespace detail {
class Connection;
class StatementImpl;
} // namespace detail

// What a failure of the engine means to its callers. The layer sorts the
// engine's own codes into these; nothing outside it reads those codes.
enum class DbErrorKind {
    DuplicateKey, // the unique index refused the row
    Busy,         // another connection holds a lock the engine waited for in vain
    Full,         // the disk (or the engine's size limit) has no room for the change
    CannotOpen,   // the file is missing or cannot be opened
    NotADatabase, // the file is not a database of this engine
    ReadOnly,     // the file or its folder cannot be written to
    Other,
};

// A failure of the engine: its kind, and the engine's own code and text for
// messages and logs; through ODBC also the SQLSTATE of the driver's first
// record (empty for SQLite).
class DbError : public std::runtime_error {
public:
    DbError(DbErrorKind kind, int engineCode, const std::string& what, std::string sqlState = {});

    DbErrorKind kind() const noexcept { return kind_; }
    int engineCode() const noexcept { return engineCode_; }
    const std::string& sqlState() const noexcept { return sqlState_; }

private:
    DbErrorKind kind_;
    int engineCode_;
    std::string sqlState_;
};

// What a failure means to the user, as the details of a message: another
// program holding the database and a full disk are named as such, with the
// engine's text after them; anything else is the engine's text.
std::string DescribeDbError(const DbError& error);
// The same as a sentence of a message that has named the database ("it"):
// every kind has its own, and the kinds without one of their own (a
// refusal, or any other failure) say that the table is unusable or damaged.
std::string DbErrorSentence(const DbError& error);

// True for a failure that no row can get past: a full disk, another
// program's lock, a database that cannot be written. Work that writes row
// after row ends on it instead of refusing every row.
bool EndsTheRun(const DbError& error);

// Where the engine writes the temporary copy a compaction builds (SQLite:
// SQLITE_TMPDIR or TMPDIR on POSIX systems, TMP or TEMP on Windows).
TempFolder EngineTempFolder();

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
    // Counts time spent on a try that met a lock (a driver that waits a
    // little itself before it gives up).
    void spend(std::chrono::steady_clock::duration spent);
    // What is left of the waiting time.
    std::chrono::milliseconds remaining() const;

private:
    std::chrono::steady_clock::duration left_;
};

// True when the location is an ODBC connection string ("odbc:" and the
// string) rather than a file: there is no file to copy or compact then.
bool IsOdbcSource(const std::filesystem::path& location);

// The location as messages show it: a file's path, or the "odbc:" string
// with the value of every PWD and Password attribute shown as "***"
// (MaskConnectionPasswords).
std::string LocationForMessages(const std::filesystem::path& location);

// What a Jet file says where it cannot be opened (everywhere but Windows).
std::string JetNeedsWindowsText(const std::filesystem::path& path);

// What an open database's engine says of itself, in neutral words.
struct DatabaseInfo {
    std::string engine;                    // "SQLite" or "ODBC"
    std::string engineVersion;             // the SQLite library's; empty over ODBC
    std::string driverName, driverVersion; // the ODBC driver's, as it names itself
    std::string dbmsName, dbmsVersion;     // the ODBC data source's engine
};

// A column of a table, with its type as the engine names it (a declared
// type, or the driver's type name).
struct ColumnInfo {
    std::string name;
    std::string type;
    bool operator==(const ColumnInfo&) const = default;
};

class Statement;

class Database {
public:
    // Opens an existing database read-write; never creates one. The engine
    // follows the location: an "odbc:" connection string goes through ODBC,
    // a file by its content (SQLite, or a Jet file through the Access
    // driver where there is one). Fails on a missing file and on a file
    // that is not a database.
    static Database open(const std::filesystem::path& path);
    // The same, waiting for locks only as long as the budget allows.
    static Database open(const std::filesystem::path& path, std::shared_ptr<LockWaitBudget> budget);
    // Creates a new database file (for the host-database tool and tests only).
    static Database create(const std::filesystem::path& path);

    Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    bool isOpen() const noexcept { return conn_ != nullptr; }
    void exec(const char* sql);
    Statement prepare(std::string_view sql);
    // True while a transaction is open. The engine rolls a transaction back
    // on its own after some failures (disk full, I/O error).
    bool inTransaction() const noexcept;
    // Sets the page cache of this connection only; nothing is stored in the file.
    void setCacheSize(int kibibytes);
    // Closes the connection; throws if the engine refuses.
    void close();

    // Whether the engine finds the file sound.
    bool isIntact();
    // Rebuilds every index from the rows.
    void rebuildIndexes();
    // True when compact() works; otherwise only compactInto() does.
    bool compactsInPlace() const;
    // Rewrites the file where it lies, without the space deleted rows left,
    // under the engine's exclusive lock and through its journal.
    void compact();
    // Writes a compacted copy to file, which must not exist.
    void compactInto(const std::filesystem::path& file);
    // Writes a compacted copy to file, which must not exist, and leaves the
    // database itself alone (no repair first): a trial of the compaction. An
    // engine that compacts only closed files closes this connection first.
    void compactCopyInto(const std::filesystem::path& file);
    // The engine and, over ODBC, the driver and the data source.
    DatabaseInfo describe() const;
    // The table's columns in their order; none when there is no such table.
    std::vector<ColumnInfo> columns(std::string_view table);
    // True when changes go to a log beside the file first: the file alone
    // is then not the whole database.
    bool usesWriteAheadLog();
    // The statement that deletes every row of WPS but the intersections
    // (Type exactly "W"), in this engine's words.
    std::string deleteAllButIntersectionsSql() const;

private:
    explicit Database(std::unique_ptr<detail::Connection> conn);
    friend class Transaction;
    detail::Connection& connection() const;
    std::unique_ptr<detail::Connection> conn_;
};

class Statement {
public:
    Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Binding indexes start at 1.
    void bind(int index, std::string_view text);
    void bind(int index, int64_t value);
    void bind(int index, double value);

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
    explicit Statement(std::unique_ptr<detail::StatementImpl> impl);
    std::unique_ptr<detail::StatementImpl> impl_;
};

// BEGIN IMMEDIATE (or EXCLUSIVE) in the constructor, ROLLBACK in the
// destructor unless committed. On SQLite the lock is taken at once, so a
// locked database fails here rather than halfway through the work; over
// ODBC both modes turn autocommit off and the driver locks as it goes.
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
