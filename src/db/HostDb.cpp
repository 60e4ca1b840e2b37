/*
 * Picks the engine for a location and hands out owning handles over it: Database holds a
 * connection, Statement a prepared statement, and both pass their calls on. An "odbc:" prefix
 * settles the choice, otherwise the file's leading bytes do. Transaction keeps a reference to its
 * Database, which must outlive it. Failures travel as DbError, whose kind alone selects the user's
 * wording and whether row-by-row work ends. The busy timeout is shared by the whole process, and a
 * LockWaitBudget built without a total copies it once.
 */
#include "HostDb.h"

#include "ConnectionString.h"
#include "Engine.h"
#include "FileFormat.h"
#include "Jet.h"
#include "Platform.h"
#include "Text.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>
#include <utility>

namespace pilvane {

namespace {

// How long a connection waits for another one's lock before giving up.
std::atomic<int64_t> busyTimeoutMs{5000};

// Matched in any letter case; afterwards only its length counts, so "ODBC:DSN=x" also yields
// "DSN=x".
constexpr std::string_view kOdbcPrefix = "odbc:";

// The prefix test has to come before the format check, because a connection string names no file
// whose bytes could be read.
std::unique_ptr<detail::Connection> openLocation(const std::filesystem::path& location,
                                                 std::shared_ptr<LockWaitBudget> budget)
{
    if (IsOdbcSource(location)) {
        const std::string text = PathToUtf8(location);
        // The engine gets the string with its passwords intact; only the name for messages is
        // masked.
        return detail::OpenOdbc(text.substr(kOdbcPrefix.size()), LocationForMessages(location), std::move(budget));
    }
    const DatabaseFormat format = DetectDatabaseFormat(location);
    if (IsJetFormat(format)) {
#ifdef PILVANE_JET_THROUGH_ODBC
        return detail::OpenOdbc(JetConnectionString(AccessDriverName(), location), PathToUtf8(location),
                                std::move(budget), location);
#else
        throw DbError(DbErrorKind::NotADatabase, 0, JetNeedsWindowsText(location));
#endif
    }
    // Missing and unknown files get the SQLite engine's own refusal.
    return detail::OpenSqlite(location, false, std::move(budget));
}

} // namespace

DbError::DbError(DbErrorKind kind, int engineCode, const std::string& what, std::string sqlState)
    : std::runtime_error(what), kind_(kind), engineCode_(engineCode), sqlState_(std::move(sqlState))
{
}

namespace {

// Each kind of failure in the user's words: the sentence of a message, and
// the words put before the engine's text in the details (none: the
// engine's text alone).
struct FailureWords {
    const char* sentence;
    const char* details;
};

// The sentence is set on every path, so DbErrorSentence uses it unchecked; the details may be
// null, so DescribeDbError has to test them.
FailureWords WordsFor(DbErrorKind kind)
{
    switch (kind) {
    case DbErrorKind::Busy:
        return {"Another program is using it; close that program and try again.",
                "another program is using the database; close it and try again"};
    case DbErrorKind::Full: return {"The disk that holds it is full.", "the disk is full"};
    case DbErrorKind::CannotOpen: return {"The file is missing or cannot be opened.", nullptr};
    case DbErrorKind::NotADatabase: return {"The file is not a database.", nullptr};
    case DbErrorKind::ReadOnly: return {"It cannot be written to.", nullptr};
    case DbErrorKind::DuplicateKey:
    case DbErrorKind::Other: break;
    }
    return {"It has no usable WPS table or is damaged.", nullptr};
}

} // namespace

// A Full error with the text "no space" becomes "the disk is full (no space)"; a CannotOpen error
// gives its own text alone.
std::string DescribeDbError(const DbError& error)
{
    const char* words = WordsFor(error.kind()).details;
    return words ? std::string(words) + " (" + error.what() + ")" : error.what();
}

std::string DbErrorSentence(const DbError& error)
{
    return WordsFor(error.kind()).sentence;
}

// DuplicateKey is not among them: it concerns one row, and the next may still go in.
bool EndsTheRun(const DbError& error)
{
    return error.kind() == DbErrorKind::Busy || error.kind() == DbErrorKind::Full ||
           error.kind() == DbErrorKind::ReadOnly;
}

TempFolder EngineTempFolder()
{
    // SQLite's own variable comes first where it reads one (not on Windows).
    return SystemTempFolder("SQLITE_TMPDIR");
}

std::chrono::milliseconds BusyTimeout()
{
    return std::chrono::milliseconds(busyTimeoutMs.load());
}

// Budgets that already exist keep the total they copied; the new value reaches those built later.
void SetBusyTimeout(std::chrono::milliseconds timeout)
{
    busyTimeoutMs.store(timeout.count());
}

// Attempts count from 0: attempt 0 naps 1 ms, attempt 5 naps 20 ms, and 11 or more stay at the
// last entry, 100 ms. The remaining time has no lock, so connections sharing a budget must not use
// it from two threads at once.
bool LockWaitBudget::wait(int attempt)
{
    // The length of the coming nap is not compared: with 3 ms left, attempt 5 still sleeps 20 ms
    // and returns true, left_ turns negative, and the next call returns false.
    if (left_ <= std::chrono::steady_clock::duration::zero())
        return false;
    // Short naps first: most locks are let go within milliseconds.
    static constexpr int kNapsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(
        std::chrono::milliseconds(kNapsMs[std::min(static_cast<size_t>(attempt), std::size(kNapsMs) - 1)]));
    // The measured time is subtracted, because a sleep may last longer than asked.
    left_ -= std::chrono::steady_clock::now() - start;
    return true;
}

// A negative span counts as zero, so a call cannot lengthen the budget.
void LockWaitBudget::spend(std::chrono::steady_clock::duration spent)
{
    left_ -= std::max(spent, std::chrono::steady_clock::duration::zero());
}

// The floor is needed because the last nap can push left_ below zero. The cast drops fractions:
// 0.9 ms left is reported as 0, though wait() would still nap once more.
std::chrono::milliseconds LockWaitBudget::remaining() const
{
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(left_), std::chrono::milliseconds(0));
}

bool IsOdbcSource(const std::filesystem::path& location)
{
    return StartsWithNoCaseAscii(PathToUtf8(location), kOdbcPrefix);
}

// The prefix stays as typed and is kept out of the masking, which would otherwise read it as part
// of the first key: "odbc:PWD=abc" becomes "odbc:PWD=***".
std::string LocationForMessages(const std::filesystem::path& location)
{
    const std::string text = PathToUtf8(location);
    if (!IsOdbcSource(location))
        return text;
    return text.substr(0, kOdbcPrefix.size()) + MaskConnectionPasswords(std::string_view(text).substr(kOdbcPrefix.size()));
}

std::string JetNeedsWindowsText(const std::filesystem::path& path)
{
    return PathToUtf8(path) + " is a Microsoft Jet database; Jet files need the Windows programs (pilvane.exe, "
                              "pilvane-cli.exe) and the Microsoft Access ODBC driver.";
}

Database::Database(std::unique_ptr<detail::Connection> conn) : conn_(std::move(conn)) {}

Database Database::open(const std::filesystem::path& path)
{
    return Database(openLocation(path, nullptr));
}

Database Database::open(const std::filesystem::path& path, std::shared_ptr<LockWaitBudget> budget)
{
    return Database(openLocation(path, std::move(budget)));
}

Database Database::create(const std::filesystem::path& path)
{
    if (IsOdbcSource(path))
        throw DbError(DbErrorKind::Other, 0, "cannot create a database through ODBC: " + LocationForMessages(path));
    return Database(detail::OpenSqlite(path, true, nullptr));
}

// Defaulted here and not in the header, where detail::Connection is only declared: destroying the
// unique_ptr needs the full type from Engine.h.
Database::Database() = default;
Database::Database(Database&& other) noexcept = default;
Database& Database::operator=(Database&& other) noexcept = default;
Database::~Database() = default;

// Turns a closed, moved-from or default-constructed Database into a DbError. inTransaction() tests
// conn_ itself instead, since an exception leaving a noexcept function would end the program.
detail::Connection& Database::connection() const
{
    if (!conn_)
        throw DbError(DbErrorKind::Other, 0, "the database is not open");
    return *conn_;
}

void Database::exec(const char* sql)
{
    connection().exec(sql);
}

Statement Database::prepare(std::string_view sql)
{
    return Statement(connection().prepare(sql));
}

bool Database::inTransaction() const noexcept
{
    return conn_ && conn_->inTransaction();
}

void Database::setCacheSize(int kibibytes)
{
    connection().setCacheSize(kibibytes);
}

bool Database::isIntact()
{
    return connection().isIntact();
}

void Database::rebuildIndexes()
{
    connection().rebuildIndexes();
}

bool Database::compactsInPlace() const
{
    return connection().compactsInPlace();
}

void Database::compact()
{
    connection().compact();
}

void Database::compactInto(const std::filesystem::path& file)
{
    connection().compactInto(file);
}

bool Database::usesWriteAheadLog()
{
    return connection().usesWriteAheadLog();
}

std::string Database::deleteAllButIntersectionsSql() const
{
    return connection().deleteAllButIntersectionsSql();
}

void Database::compactCopyInto(const std::filesystem::path& file)
{
    connection().compactCopyInto(file);
}

DatabaseInfo Database::describe() const
{
    return connection().describe();
}

std::vector<ColumnInfo> Database::columns(std::string_view table)
{
    return connection().columns(table);
}

// A second call does nothing. If the engine's close() throws, conn_ is not reset, so isOpen()
// stays true.
void Database::close()
{
    if (!conn_)
        return;
    conn_->close();
    conn_.reset();
}

Statement::Statement(std::unique_ptr<detail::StatementImpl> impl) : impl_(std::move(impl)) {}
Statement::Statement() = default;
Statement::Statement(Statement&& other) noexcept = default;
Statement& Statement::operator=(Statement&& other) noexcept = default;
Statement::~Statement() = default;

// Needs a Statement that came from Database::prepare(): impl_ is null in a default-constructed or
// moved-from one, and only reset() tests for that.
void Statement::bind(int index, std::string_view text)
{
    impl_->bind(index, text);
}

void Statement::bind(int index, int64_t value)
{
    impl_->bind(index, value);
}

void Statement::bind(int index, double value)
{
    impl_->bind(index, value);
}

std::optional<DbError> Statement::tryExecute()
{
    return impl_->tryExecute();
}

bool Statement::step()
{
    return impl_->step();
}

void Statement::reset() noexcept
{
    if (impl_)
        impl_->reset();
}

int64_t Statement::columnInt(int col) const
{
    return impl_->columnInt(col);
}

double Statement::columnDouble(int col) const
{
    return impl_->columnDouble(col);
}

std::string Statement::columnText(int col) const
{
    return impl_->columnText(col);
}

bool Statement::columnIsNull(int col) const
{
    return impl_->columnIsNull(col);
}

// If begin() throws, the object was never constructed, so its destructor does not run and no
// rollback is tried.
Transaction::Transaction(Database& db, Mode mode) : db_(db)
{
    db_.connection().begin(mode == Exclusive);
}

// Looks at conn_ directly, because connection() would throw if the Database was closed first.
Transaction::~Transaction()
{
    // Never throws; a transaction the engine already ended needs no rollback.
    if (active_ && db_.conn_)
        db_.conn_->rollbackQuietly();
}

// active_ is cleared only after the engine's commit returns; when that throws, the destructor
// still rolls back.
void Transaction::commit()
{
    db_.connection().commit();
    active_ = false;
}

} // namespace pilvane
