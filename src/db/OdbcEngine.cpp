// The ODBC engine: a connection string (or a Jet file through the Access
// driver) reached through the ODBC C API. Only the wide (W) entry points are
// used: Wine's narrow ones are stubs.
#include "Engine.h"
#include "Jet.h"
#include "OdbcApi.h"
#include "OdbcRules.h"

#include "Platform.h"
#include "Text.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <odbcinst.h>

namespace pilvane::detail {

namespace {

using namespace pilvane::odbc;

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide text is UTF-16");

// ODBC passes small integer attributes in its pointer argument.
SQLPOINTER attribute(uintptr_t value)
{
    return reinterpret_cast<SQLPOINTER>(value);
}

SQLWCHAR* wide(std::u16string& text)
{
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

std::vector<Diagnostic> diagnosticsOf(SQLSMALLINT type, SQLHANDLE handle)
{
    std::vector<Diagnostic> found;
    for (SQLSMALLINT record = 1; record < 10; ++record) {
        std::u16string state(6, u'\0');
        std::u16string text(1024, u'\0');
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, record, wide(state), &native, wide(text),
                                            static_cast<SQLSMALLINT>(text.size()), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        state.resize(5);
        text.resize(std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), text.size() - 1));
        found.push_back({Utf16ToUtf8(state), static_cast<int>(native), Utf16ToUtf8(text)});
    }
    return found;
}

// The first record decides the kind; every record's text is kept.
DbError errorOf(SQLSMALLINT type, SQLHANDLE handle, Dialect dialect, bool connecting, std::string_view context)
{
    const std::vector<Diagnostic> records = diagnosticsOf(type, handle);
    std::string what(context);
    if (records.empty())
        return DbError(connecting ? DbErrorKind::CannotOpen : DbErrorKind::Other, 0, what + ": the driver gave no reason");
    for (size_t i = 0; i < records.size(); ++i)
        what += (i == 0 ? ": " : "; ") + records[i].sqlState + " " + records[i].text;
    const Diagnostic& first = records.front();
    return DbError(ClassifyError(first, dialect, connecting), first.native, what, first.sqlState);
}

// The environment and the connection, shared with the statements so that a
// statement never outlives its connection's handles.
struct Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    Dialect dialect = Dialect::Other;
    std::filesystem::path jetFile; // a Jet file through the Access driver
    std::shared_ptr<LockWaitBudget> budget; // the command's, if it has one

    Handles() = default;
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    ~Handles()
    {
        if (connected) {
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            SQLDisconnect(dbc);
        }
        if (dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

// A statement handle, freed when its owner goes: on every path out of a
// call, and before the connection that the statement belongs to.
class StatementHandle {
public:
    explicit StatementHandle(SQLHSTMT stmt) noexcept : stmt_(stmt) {}
    StatementHandle(StatementHandle&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;
    StatementHandle& operator=(StatementHandle&&) = delete;
    ~StatementHandle()
    {
        if (stmt_ != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    }

    SQLHSTMT get() const noexcept { return stmt_; }

private:
    SQLHSTMT stmt_;
};

// Tries again while another program holds a lock, with short naps, until
// the command's budget is spent (without one, one busy timeout for this
// call), counting each try's own time too: one wait per command, however
// long the driver would wait per statement. A statement that met a lock
// did nothing, and the transaction it is part of stays open.
std::optional<DbError> retryWhileBusy(const Handles& handles, const std::function<std::optional<DbError>()>& attempt)
{
    std::optional<LockWaitBudget> own;
    LockWaitBudget* budget = handles.budget.get();
    auto longest = std::chrono::steady_clock::duration::zero();
    for (int tries = 0;; ++tries) {
        const auto start = std::chrono::steady_clock::now();
        std::optional<DbError> error = attempt();
        if (!error || error->kind() != DbErrorKind::Busy)
            return error;
        if (!budget)
            budget = &own.emplace();
        const auto took = std::chrono::steady_clock::now() - start;
        longest = std::max(longest, took);
        budget->spend(took);
        // A driver that waits itself (a Timeout in the string) would run the
        // next try past what is left: the wait promised is the whole wait.
        if (budget->remaining() < longest || !budget->wait(tries))
            return error;
    }
}

// One parameter. Its buffers are bound once and refilled for each run, so
// they stay where they are (the statement holds it through a pointer) until
// the statement is freed or the parameter bound anew.
struct Parameter {
    Value value;
    std::optional<ParameterBinding> bound;
    std::vector<SQLWCHAR> text;
    SQLINTEGER integer = 0;
    double real = 0;
    unsigned char bit = 0;
    SQLLEN indicator = 0;
};

class OdbcStatement final : public StatementImpl {
public:
    OdbcStatement(std::shared_ptr<Handles> handles, StatementHandle stmt,
                  std::vector<std::optional<ColumnListing>> columns)
        : handles_(std::move(handles)), stmt_(std::move(stmt)), listings_(std::move(columns))
    {
    }

    void bind(int index, std::string_view text) override { set(index, std::string(text)); }
    void bind(int index, int64_t value) override { set(index, value); }
    void bind(int index, double value) override { set(index, value); }

    bool step() override
    {
        if (!executed_) {
            if (auto error = execute())
                throw std::move(*error);
            SQLSMALLINT columns = 0;
            SQLNumResultCols(stmt_.get(), &columns);
            columns_ = columns;
            executed_ = true;
        }
        if (columns_ == 0) {
            reset();
            return false;
        }
        const SQLRETURN rc = SQLFetch(stmt_.get());
        if (rc == SQL_NO_DATA) {
            reset();
            return false;
        }
        if (!SQL_SUCCEEDED(rc)) {
            DbError error = errorOf(SQL_HANDLE_STMT, stmt_.get(), handles_->dialect, false, "cannot read a row");
            reset();
            throw error;
        }
        readRow();
        return true;
    }

    std::optional<DbError> tryExecute() override
    {
        auto error = execute();
        reset();
        return error;
    }

    void reset() noexcept override
    {
        SQLFreeStmt(stmt_.get(), SQL_CLOSE);
        executed_ = false;
        row_.clear();
    }

    int64_t columnInt(int col) const override
    {
        const std::string text = columnText(col);
        int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size())
            return value;
        return static_cast<int64_t>(columnDouble(col));
    }
    double columnDouble(int col) const override
    {
        const std::string text = columnText(col);
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    std::string columnText(int col) const override
    {
        const auto& cell = cellAt(col);
        return cell ? *cell : std::string();
    }
    bool columnIsNull(int col) const override { return !cellAt(col).has_value(); }

private:
    void set(int index, Value value)
    {
        if (index < 1)
            throw DbError(DbErrorKind::Other, 0, "cannot bind value: parameters count from 1");
        while (parameters_.size() < static_cast<size_t>(index))
            parameters_.push_back(std::make_unique<Parameter>());
        parameters_[static_cast<size_t>(index) - 1]->value = std::move(value);
    }

    // Puts the parameter's value into its buffers; binds them only when
    // they are not yet bound, or bound for another type or a shorter text.
    std::optional<DbError> fill(size_t index)
    {
        Parameter& p = *parameters_[index];
        const std::optional<ColumnListing> column = index < listings_.size() ? listings_[index] : std::nullopt;
        const Value value = ConvertForColumn(column ? ColumnClassOf(column->sqlType) : ColumnClass::Unknown, p.value);
        if (std::holds_alternative<std::monostate>(value) && p.bound) {
            p.indicator = SQL_NULL_DATA; // whatever the buffer's type
            return std::nullopt;
        }
        const ParameterBinding wanted = BindingFor(column, value);
        std::u16string text;
        if (const auto* t = std::get_if<std::string>(&value))
            text = Utf8ToUtf16(*t);
        else if (const auto* i = std::get_if<int64_t>(&value); i && wanted.cType == SQL_C_WCHAR)
            text = Utf8ToUtf16(std::to_string(*i));
        const bool rebind = !p.bound || *p.bound != wanted ||
                            (wanted.cType == SQL_C_WCHAR && text.size() + 1 > p.text.size());
        SQLPOINTER data = nullptr;
        SQLLEN bytes = 0;
        p.indicator = 0;
        if (wanted.cType == SQL_C_WCHAR) {
            // Room for the column's size, within reason: a memo column may
            // list a gigabyte. A longer text gets a new buffer, bound anew.
            if (rebind) {
                const auto room = static_cast<size_t>(std::min<uint64_t>(wanted.columnSize, 4096));
                p.text.assign(std::max(room, text.size()) + 1, 0);
            }
            std::copy(text.begin(), text.end(), p.text.begin());
            p.text[text.size()] = 0;
            data = p.text.data();
            bytes = static_cast<SQLLEN>(p.text.size() * sizeof(SQLWCHAR));
            p.indicator = static_cast<SQLLEN>(text.size() * sizeof(SQLWCHAR));
        } else if (wanted.cType == SQL_C_SLONG) {
            p.integer = static_cast<SQLINTEGER>(std::get<int64_t>(value));
            data = &p.integer;
        } else if (wanted.cType == SQL_C_DOUBLE) {
            const auto* whole = std::get_if<int64_t>(&value);
            p.real = whole ? static_cast<double>(*whole) : std::get<double>(value);
            data = &p.real;
        } else {
            p.bit = std::get<bool>(value) ? 1 : 0;
            data = &p.bit;
        }
        if (std::holds_alternative<std::monostate>(value))
            p.indicator = SQL_NULL_DATA;
        if (!rebind)
            return std::nullopt;
        p.bound.reset();
        const SQLRETURN rc = SQLBindParameter(
            stmt_.get(), static_cast<SQLUSMALLINT>(index + 1), SQL_PARAM_INPUT, static_cast<SQLSMALLINT>(wanted.cType),
            static_cast<SQLSMALLINT>(wanted.sqlType), static_cast<SQLULEN>(wanted.columnSize),
            static_cast<SQLSMALLINT>(wanted.decimalDigits), data, bytes, &p.indicator);
        if (!SQL_SUCCEEDED(rc))
            return errorOf(SQL_HANDLE_STMT, stmt_.get(), handles_->dialect, false, "cannot bind value");
        p.bound = wanted;
        return std::nullopt;
    }

    std::optional<DbError> execute()
    {
        SQLFreeStmt(stmt_.get(), SQL_CLOSE);
        for (size_t i = 0; i < parameters_.size(); ++i) {
            if (auto error = fill(i))
                return error;
        }
        return retryWhileBusy(*handles_, [&]() -> std::optional<DbError> {
            SQLFreeStmt(stmt_.get(), SQL_CLOSE);
            const SQLRETURN rc = SQLExecute(stmt_.get());
            if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
                return std::nullopt;
            return errorOf(SQL_HANDLE_STMT, stmt_.get(), handles_->dialect, false, "the statement failed");
        });
    }

    // Every cell of the fetched row as text: SQLGetData reads a cell once.
    void readRow()
    {
        row_.assign(static_cast<size_t>(columns_), std::nullopt);
        for (SQLSMALLINT col = 1; col <= columns_; ++col) {
            std::u16string value;
            std::u16string chunk(512, u'\0');
            for (;;) {
                SQLLEN length = 0;
                const SQLRETURN rc = SQLGetData(stmt_.get(), static_cast<SQLUSMALLINT>(col), SQL_C_WCHAR, chunk.data(),
                                                static_cast<SQLLEN>(chunk.size() * sizeof(char16_t)), &length);
                if (rc == SQL_NO_DATA)
                    break;
                if (!SQL_SUCCEEDED(rc))
                    throw errorOf(SQL_HANDLE_STMT, stmt_.get(), handles_->dialect, false, "cannot read a value");
                if (length == SQL_NULL_DATA) {
                    value.clear();
                    break;
                }
                const size_t room = chunk.size() - 1;
                const bool truncated = length == SQL_NO_TOTAL || static_cast<size_t>(length) / 2 > room;
                value.append(chunk.data(), truncated ? room : static_cast<size_t>(length) / 2);
                row_[static_cast<size_t>(col) - 1] = std::string();
                if (!truncated)
                    break;
            }
            if (row_[static_cast<size_t>(col) - 1])
                row_[static_cast<size_t>(col) - 1] = Utf16ToUtf8(value);
        }
    }

    const std::optional<std::string>& cellAt(int col) const
    {
        static const std::optional<std::string> none;
        return col >= 0 && static_cast<size_t>(col) < row_.size() ? row_[static_cast<size_t>(col)] : none;
    }

    std::shared_ptr<Handles> handles_;
    StatementHandle stmt_; // freed before handles_
    std::vector<std::optional<ColumnListing>> listings_; // of each parameter's column, when known
    std::vector<std::unique_ptr<Parameter>> parameters_;
    bool executed_ = false;
    SQLSMALLINT columns_ = 0;
    std::vector<std::optional<std::string>> row_;
};

class OdbcConnection final : public Connection {
public:
    explicit OdbcConnection(std::shared_ptr<Handles> handles) : handles_(std::move(handles)) {}
    ~OdbcConnection() override = default;

    void exec(std::string_view sql) override
    {
        const StatementHandle owner = allocate();
        const SQLHSTMT stmt = owner.get();
        std::u16string text = Utf8ToUtf16(sql);
        auto error = retryWhileBusy(*handles_, [&]() -> std::optional<DbError> {
            SQLFreeStmt(stmt, SQL_CLOSE);
            const SQLRETURN rc = SQLExecDirectW(stmt, wide(text), static_cast<SQLINTEGER>(text.size()));
            if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
                return std::nullopt;
            return errorOf(SQL_HANDLE_STMT, stmt, handles_->dialect, false, sql);
        });
        if (error)
            throw std::move(*error);
    }

    std::unique_ptr<StatementImpl> prepare(std::string_view sql) override
    {
        std::vector<std::optional<ColumnListing>> columns;
        if (const auto target = ParseInsertTarget(sql))
            columns = columnListings(*target);
        StatementHandle owner = allocate();
        const SQLHSTMT stmt = owner.get();
        std::u16string text = Utf8ToUtf16(sql);
        // Drivers that read the schema here meet a writer's lock here.
        auto error = retryWhileBusy(*handles_, [&]() -> std::optional<DbError> {
            if (SQL_SUCCEEDED(SQLPrepareW(stmt, wide(text), static_cast<SQLINTEGER>(text.size()))))
                return std::nullopt;
            return errorOf(SQL_HANDLE_STMT, stmt, handles_->dialect, false, "cannot prepare statement");
        });
        if (error)
            throw std::move(*error);
        return std::make_unique<OdbcStatement>(handles_, std::move(owner), std::move(columns));
    }

    bool inTransaction() const noexcept override { return inTransaction_; }

    void begin(bool) override
    {
        if (inTransaction_)
            throw DbError(DbErrorKind::Other, 0, "cannot start a transaction within a transaction");
        setAutocommit(false);
        inTransaction_ = true;
    }

    void commit() override
    {
        // A commit that meets a reader's lock leaves the transaction open.
        auto error = retryWhileBusy(*handles_, [&]() -> std::optional<DbError> {
            if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, handles_->dbc, SQL_COMMIT)))
                return std::nullopt;
            return errorOf(SQL_HANDLE_DBC, handles_->dbc, handles_->dialect, false, "cannot commit");
        });
        if (error)
            throw std::move(*error);
        inTransaction_ = false;
        setAutocommit(true);
    }

    void rollbackQuietly() noexcept override
    {
        if (!inTransaction_)
            return;
        SQLEndTran(SQL_HANDLE_DBC, handles_->dbc, SQL_ROLLBACK);
        SQLSetConnectAttrW(handles_->dbc, SQL_ATTR_AUTOCOMMIT, attribute(SQL_AUTOCOMMIT_ON), 0);
        inTransaction_ = false;
    }

    void setCacheSize(int kibibytes) override
    {
        // A tuning only; other engines manage their own cache.
        if (handles_->dialect == Dialect::Sqlite)
            exec("PRAGMA cache_size = -" + std::to_string(kibibytes));
    }

    void close() override
    {
        if (!handles_->connected)
            return; // a Jet compaction closed it already
        if (handles_.use_count() > 1)
            throw DbError(DbErrorKind::Other, 0, "cannot close database: a statement is still open");
        rollbackQuietly();
        const SQLRETURN rc = SQLDisconnect(handles_->dbc);
        if (!SQL_SUCCEEDED(rc))
            throw errorOf(SQL_HANDLE_DBC, handles_->dbc, handles_->dialect, false, "cannot close database");
        handles_->connected = false;
    }

    bool isIntact() override
    {
        // Only an SQLite source can be checked through SQL; a Jet file is
        // repaired by the driver's own step, with the connection closed,
        // just before its compaction.
        if (handles_->dialect != Dialect::Sqlite)
            return true;
        auto check = prepare("PRAGMA integrity_check");
        return check->step() && check->columnText(0) == "ok" && !check->step();
    }

    void rebuildIndexes() override
    {
        if (handles_->dialect != Dialect::Sqlite)
            throw DbError(DbErrorKind::Other, 0, "this ODBC data source cannot rebuild its indexes through SQL");
        exec("REINDEX");
    }

    bool compactsInPlace() const override { return false; }

    void compact() override
    {
        throw DbError(DbErrorKind::Other, 0, "an ODBC data source cannot be compacted in place");
    }

    void compactInto(const std::filesystem::path& file) override
    {
        if (!handles_->jetFile.empty()) {
            repairAndCompactJet(file);
            return;
        }
        if (handles_->dialect != Dialect::Sqlite)
            throw DbError(DbErrorKind::Other, 0, "compacting this ODBC data source into a copy is not supported");
        auto vacuum = prepare("VACUUM INTO ?");
        vacuum->bind(1, std::string_view(PathToUtf8(file)));
        vacuum->step();
    }

    bool usesWriteAheadLog() override
    {
        if (handles_->dialect != Dialect::Sqlite)
            return false;
        auto mode = prepare("PRAGMA journal_mode");
        return mode->step() && mode->columnText(0) == "wal";
    }

    std::string deleteAllButIntersectionsSql() const override
    {
        return DeleteAllButIntersectionsSql(handles_->dialect);
    }

    // What a set-up check shows and tries: the driver and the data source
    // as SQLGetInfo names them, a table's columns as SQLColumns lists them,
    // and a compacted copy that leaves the database itself alone.
    DatabaseInfo describe() const override
    {
        DatabaseInfo info;
        info.engine = "ODBC";
        info.driverName = infoText(SQL_DRIVER_NAME);
        info.driverVersion = infoText(SQL_DRIVER_VER);
        info.dbmsName = infoText(SQL_DBMS_NAME);
        info.dbmsVersion = infoText(SQL_DBMS_VER);
        return info;
    }

    std::vector<ColumnInfo> columns(std::string_view table) override
    {
        const StatementHandle owner = allocate();
        const SQLHSTMT stmt = owner.get();
        std::u16string name = Utf8ToUtf16(table);
        if (!SQL_SUCCEEDED(SQLColumnsW(stmt, nullptr, 0, nullptr, 0, wide(name),
                                       static_cast<SQLSMALLINT>(name.size()), nullptr, 0))) {
            throw errorOf(SQL_HANDLE_STMT, stmt, handles_->dialect, false,
                          "cannot list the columns of " + std::string(table));
        }
        // COLUMN_NAME and TYPE_NAME, in the order of the columns.
        auto text = [stmt](SQLUSMALLINT column) {
            std::u16string value(256, u'\0');
            SQLLEN length = 0;
            if (!SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_WCHAR, value.data(),
                                          static_cast<SQLLEN>(value.size() * sizeof(char16_t)), &length)) ||
                length < 0)
                return std::string();
            value.resize(std::min<size_t>(static_cast<size_t>(length) / 2, value.size() - 1));
            return Utf16ToUtf8(value);
        };
        std::vector<ColumnInfo> found;
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            std::string column = text(4);
            found.push_back({std::move(column), text(6)});
        }
        return found;
    }

    void compactCopyInto(const std::filesystem::path& file) override
    {
        if (handles_->jetFile.empty()) {
            compactInto(file); // VACUUM INTO, which only reads
            return;
        }
        // COMPACT_DB alone: REPAIR_DB would change the database in place.
        close();
#ifdef PILVANE_JET_THROUGH_ODBC
        const std::wstring driver = AccessDriverName();
        const std::wstring attributes = CompactDbAttributes(handles_->jetFile, file);
        if (SQLConfigDataSourceW(nullptr, ODBC_ADD_DSN, driver.c_str(), attributes.c_str()))
            return;
        DWORD code = 0;
        WCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
        WORD length = 0;
        SQLInstallerErrorW(1, &code, text, SQL_MAX_MESSAGE_LENGTH, &length);
        throw DbError(DbErrorKind::Other, static_cast<int>(code),
                      "cannot compact " + PathToUtf8(handles_->jetFile) + ": " +
                          Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(text), length)));
#else
        throw DbError(DbErrorKind::Other, 0, "Jet files are compacted by the Windows programs only");
#endif
    }

    std::string infoText(SQLUSMALLINT item) const
    {
        std::u16string value(256, u'\0');
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetInfoW(handles_->dbc, item, wide(value),
                                       static_cast<SQLSMALLINT>(value.size() * sizeof(char16_t)), &length)))
            return {};
        value.resize(std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)) / 2, value.size() - 1));
        return Utf16ToUtf8(value);
    }

private:
    // The driver repairs and compacts only a file no connection holds, so
    // this one is closed first (its lock file goes with it); a file the
    // host program holds open then fails here with the driver's text.
    void repairAndCompactJet(const std::filesystem::path& file)
    {
        close();
#ifdef PILVANE_JET_THROUGH_ODBC
        const std::wstring driver = AccessDriverName();
        const std::filesystem::path& source = handles_->jetFile;
        for (const std::wstring& attributes : {RepairDbAttributes(source), CompactDbAttributes(source, file)}) {
            if (SQLConfigDataSourceW(nullptr, ODBC_ADD_DSN, driver.c_str(), attributes.c_str()))
                continue;
            DWORD code = 0;
            WCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
            WORD length = 0;
            SQLInstallerErrorW(1, &code, text, SQL_MAX_MESSAGE_LENGTH, &length);
            const bool repairing = attributes.starts_with(L"REPAIR_DB=");
            throw DbError(DbErrorKind::Other, static_cast<int>(code),
                          std::string(repairing ? "cannot repair " : "cannot compact ") +
                              PathToUtf8(source) + ": " +
                              Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(text), length)));
        }
#else
        (void)file;
        throw DbError(DbErrorKind::Other, 0, "Jet files are repaired and compacted by the Windows programs only");
#endif
    }

    StatementHandle allocate()
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, handles_->dbc, &stmt)))
            throw errorOf(SQL_HANDLE_DBC, handles_->dbc, handles_->dialect, false, "cannot make a statement");
        return StatementHandle(stmt);
    }

    void setAutocommit(bool on)
    {
        const SQLRETURN rc = SQLSetConnectAttrW(handles_->dbc, SQL_ATTR_AUTOCOMMIT,
                                                attribute(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
        if (!SQL_SUCCEEDED(rc))
            throw errorOf(SQL_HANDLE_DBC, handles_->dbc, handles_->dialect, false, "cannot switch autocommit");
    }

    // How the driver lists each named column, read once per prepared insert.
    // Some drivers prepare without looking at the table: a missing table or
    // column would then fail only at the first row, so both are refused here.
    std::vector<std::optional<ColumnListing>> columnListings(const InsertTarget& target)
    {
        std::map<std::string, ColumnListing> listed;
        const StatementHandle owner = allocate();
        const SQLHSTMT stmt = owner.get();
        std::u16string table = Utf8ToUtf16(target.table);
        // Answered: the driver listed the table, so a column it did not name is missing.
        const bool answered = SQL_SUCCEEDED(SQLColumnsW(stmt, nullptr, 0, nullptr, 0, wide(table),
                                                        static_cast<SQLSMALLINT>(table.size()), nullptr, 0));
        if (answered) {
            // Read in column order: some drivers allow no other.
            while (SQL_SUCCEEDED(SQLFetch(stmt))) {
                std::u16string name(256, u'\0');
                SQLLEN nameLength = 0, typeLength = 0, sizeLength = 0, digitsLength = 0;
                SQLSMALLINT type = 0, digits = 0;
                SQLINTEGER size = 0;
                if (!SQL_SUCCEEDED(SQLGetData(stmt, 4, SQL_C_WCHAR, name.data(),
                                              static_cast<SQLLEN>(name.size() * sizeof(char16_t)), &nameLength)) ||
                    !SQL_SUCCEEDED(SQLGetData(stmt, 5, SQL_C_SSHORT, &type, 0, &typeLength)) || nameLength < 0)
                    continue;
                if (!SQL_SUCCEEDED(SQLGetData(stmt, 7, SQL_C_SLONG, &size, 0, &sizeLength)) ||
                    sizeLength == SQL_NULL_DATA)
                    size = 0;
                if (!SQL_SUCCEEDED(SQLGetData(stmt, 9, SQL_C_SSHORT, &digits, 0, &digitsLength)) ||
                    digitsLength == SQL_NULL_DATA)
                    digits = 0;
                name.resize(std::min<size_t>(static_cast<size_t>(nameLength) / 2, name.size() - 1));
                listed[AsciiLower(Utf16ToUtf8(name))] = ColumnListing{type, size, digits};
            }
        }
        if (answered && listed.empty())
            throw DbError(DbErrorKind::Other, 0, "cannot prepare statement: there is no table " + target.table);
        std::vector<std::optional<ColumnListing>> columns;
        for (const std::string& column : target.columns) {
            const auto found = listed.find(AsciiLower(column));
            if (found != listed.end())
                columns.push_back(found->second);
            else if (answered)
                throw DbError(DbErrorKind::Other, 0,
                              "cannot prepare statement: " + target.table + " has no column " + column);
            else
                columns.push_back(std::nullopt);
        }
        return columns;
    }

    std::shared_ptr<Handles> handles_;
    bool inTransaction_ = false;
};

// A value of the driver manager's settings: a data source's in odbc.ini
// (the registry on Windows), a driver's in odbcinst.ini.
std::string profileString(const std::string& section, const char16_t* entry, const char16_t* file)
{
    std::u16string name = Utf8ToUtf16(section);
    std::u16string value(1024, u'\0');
    const int length = SQLGetPrivateProfileStringW(
        reinterpret_cast<LPCWSTR>(name.c_str()), reinterpret_cast<LPCWSTR>(entry), reinterpret_cast<LPCWSTR>(u""),
        reinterpret_cast<LPWSTR>(value.data()), static_cast<int>(value.size()), reinterpret_cast<LPCWSTR>(file));
    value.resize(static_cast<size_t>(std::clamp(length, 0, static_cast<int>(value.size()) - 1)));
    value.resize(std::char_traits<char16_t>::length(value.c_str()));
    return Utf16ToUtf8(value);
}

// The driver a connection string reaches, known before connecting: its
// name (given, or the data source's) and its library, as far as the
// driver manager's settings tell them; empty where they do not.
std::string DriverBehind(const std::string& connection)
{
    std::string driver = ConnectionAttribute(connection, "driver").value_or("");
    if (driver.empty()) {
        if (const auto dsn = ConnectionAttribute(connection, "dsn"); dsn && !dsn->empty())
            driver = profileString(*dsn, u"Driver", u"ODBC.INI");
    }
    if (driver.empty())
        return driver;
    // A name registered in odbcinst.ini, or already a library's path.
    return driver + "\n" + profileString(driver, u"Driver", u"ODBCINST.INI");
}

} // namespace

std::unique_ptr<Connection> OpenOdbc(const std::string& connection, const std::string& shownName,
                                     std::shared_ptr<LockWaitBudget> budget, const std::filesystem::path& jetFile)
{
    const std::string context = "cannot open " + shownName;
    auto handles = std::make_shared<Handles>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handles->env)))
        throw DbError(DbErrorKind::CannotOpen, 0, context + ": no ODBC environment");
    SQLSetEnvAttr(handles->env, SQL_ATTR_ODBC_VERSION, attribute(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, handles->env, &handles->dbc)))
        throw errorOf(SQL_HANDLE_ENV, handles->env, Dialect::Other, true, context);

    handles->budget = std::move(budget);
    std::u16string text = Utf8ToUtf16(WithDriverDefaults(connection, DriverBehind(connection)));
    const SQLRETURN rc = SQLDriverConnectW(handles->dbc, nullptr, wide(text), static_cast<SQLSMALLINT>(text.size()),
                                           nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
        throw errorOf(SQL_HANDLE_DBC, handles->dbc, Dialect::Other, true, context);
    handles->connected = true;
    handles->jetFile = jetFile;

    std::u16string dbms(128, u'\0');
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(handles->dbc, SQL_DBMS_NAME, wide(dbms),
                                  static_cast<SQLSMALLINT>(dbms.size() * sizeof(char16_t)), &length)))
        dbms.resize(std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)) / 2, dbms.size() - 1));
    else
        dbms.clear();
    handles->dialect = DialectOf(Utf16ToUtf8(dbms));

    auto opened = std::make_unique<OdbcConnection>(handles);
    // SQLite opens lazily: read the schema now so a file that is not a
    // database fails here instead of at the first row.
    if (handles->dialect == Dialect::Sqlite) {
        try {
            opened->exec("SELECT count(*) FROM sqlite_master");
        } catch (const DbError& e) {
            throw DbError(e.kind() == DbErrorKind::Other ? DbErrorKind::NotADatabase : e.kind(), e.engineCode(),
                          context + ": " + e.what(), e.sqlState());
        }
    }
    return opened;
}

} // namespace pilvane::detail
