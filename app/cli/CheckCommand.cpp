// pilvane-cli check: tells whether Pilvane can work with a database, and
// leaves it as it was: the trial rows are rolled back, and a compaction is
// tried on a copy only.
#include "Backup.h"
#include "CliCommon.h"
#include "FileFormat.h"
#include "HostDb.h"
#include "HostPaths.h"
#include "Jet.h"
#include "Platform.h"
#include "Text.h"
#include "WpsInserter.h"
#include "WpsRow.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace pilvane::cli {

namespace {

namespace fs = std::filesystem;

// MissingColumns looks for these names, and the failure text in CheckTable and the SELECT in
// RowToCopy spell out the same eight by hand, so a change here has to be made there too.
constexpr const char* kWrittenColumns[] = {"Name", "Group", "Type", "NS", "WE", "Lat", "Lon", "Frequency"};

// Every line goes to standard output: the report is the command's result.
class Report {
public:
    void info(const char* label, const std::string& value)
    {
        // The label with its colon is padded to 11 columns to line the values up: "Program:" has 8
        // characters and gets 3 blanks. A label of more than 9 letters would leave no blank before
        // its value.
        std::printf("%-11s%s\n", (std::string(label) + ":").c_str(), value.c_str());
    }
    void ok(const char* check, const std::string& note = {})
    {
        // The temporary string behind c_str() lives until the end of the whole printf statement,
        // so the pointer stays valid while it is printed.
        std::printf("%s: ok%s\n", check, note.empty() ? "" : (" (" + note + ")").c_str());
    }
    void failed(const char* check, const std::string& reason)
    {
        std::printf("%s: FAILED: %s\n", check, reason.c_str());
        // Only this count decides the closing line and the exit status; a skipped check leaves it
        // alone.
        ++failures_;
    }
    // A check that could not be made, or that does not apply: no failure of its own.
    void skipped(const char* check, const std::string& why) { std::printf("%s: %s\n", check, why.c_str()); }
    int finish()
    {
        if (failures_ == 0)
            std::puts("All checks passed.");
        else
            std::printf("%d check%s FAILED.\n", failures_, failures_ == 1 ? "" : "s");
        std::fflush(stdout);
        return failures_ == 0 ? 0 : 1;
    }

private:
    // Counts failed lines, not steps: a step that covers two checks can add two.
    int failures_ = 0;
};

// Each label is used by the check itself and again in kCheckSteps, so a check that was not run is
// listed under the same words as one that was.
constexpr const char* kOpenCheck = "Opening the database";
constexpr const char* kTableCheck = "Table WPS with the columns Pilvane writes";
constexpr const char* kWriteCheck = "Adding a row, and a copy of a row refused as a duplicate";
constexpr const char* kUndoCheck = "Taking the trial rows back";
constexpr const char* kWorkFileCheck = "No work file kvfnew.mdb in the way";
constexpr const char* kCompactCheck = "Compacting into a copy";

std::string ProgramLine()
{
#ifdef _WIN32
    // The leading blank belongs to the name, so that on a system not named here the text still
    // reads "64-bit program".
    const char* system = " Windows";
#elif defined(__linux__)
    const char* system = " Linux";
#else
    const char* system = "";
#endif
    // PILVANE_VERSION has to expand to a string literal, as it is joined to its neighbours at
    // compile time. The pointer size gives the width: 8 bytes make "64-bit", 4 make "32-bit". It
    // matters because an ODBC driver is loaded into the process and must have the same width.
    return "pilvane-cli " PILVANE_VERSION " (" + std::to_string(sizeof(void*) * 8) + "-bit" + system + " program)";
}

std::string EngineLine(const DatabaseInfo& info)
{
    return info.engineVersion.empty() ? info.engine : info.engine + " " + info.engineVersion;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator = ", ")
{
    // The separator goes in only once there is text before it, so empty parts at the front leave
    // no trace: an empty name and the version "3.1" give "3.1". ReportEngine relies on this.
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

// The rows of WPS by Type, and in all.
struct RowCounts {
    // The key is nullopt for rows whose Type is NULL, which keeps them apart from rows whose Type
    // is an empty string.
    std::map<std::optional<std::string>, int64_t> byType;
    int64_t total = 0;
    // Compares the counts of each Type as well as the total, so a row lost and another gained
    // under a different Type do not cancel out.
    bool operator==(const RowCounts&) const = default;
};

RowCounts CountRows(Database& db, bool haveType)
{
    RowCounts counts;
    // Without a column Type the query may not name it. The second form has the count in the same
    // place and, having no GROUP BY, gives one row even for an empty table; byType then stays
    // empty.
    Statement count = db.prepare(haveType ? "SELECT [Type], count(*) FROM WPS GROUP BY [Type]"
                                          : "SELECT NULL, count(*) FROM WPS");
    while (count.step()) {
        const int64_t n = count.columnInt(1);
        // Adds rather than assigns, so that groups whose Type reads as the same text still sum up
        // to the total.
        if (haveType)
            counts.byType[count.columnIsNull(0) ? std::nullopt : std::optional(count.columnText(0))] += n;
        counts.total += n;
    }
    return counts;
}

std::string RowsLine(const RowCounts& counts)
{
    // For one row without Type, one with an empty Type and three of Type W the result is "5 in all
    // (no Type: 1, empty Type: 1, Type W: 3)"; nullopt sorts before any text. When byType is
    // empty, only "5 in all" is left.
    if (counts.total == 0)
        return "none";
    std::vector<std::string> parts;
    for (const auto& [type, n] : counts.byType)
        // A NUL or a line break in a value would cut or break the line.
        parts.push_back((type ? (type->empty() ? "empty Type" : "Type " + ShownOnOneLine(*type)) : "no Type") + ": " +
                        std::to_string(n));
    return std::to_string(counts.total) + " in all" + (parts.empty() ? "" : " (" + Joined(parts) + ")");
}

// A name no row of WPS has, for a trial row that cannot collide.
std::string UnusedName(Database& db)
{
    Statement used = db.prepare("SELECT count(*) FROM WPS WHERE Name = ?");
    // Tries the numbers from 1 upwards. With PILVANE CHECK 1 and 2 in the table the result is
    // "PILVANE CHECK 3". The one statement serves every try, so it is reset before the next name
    // is bound.
    for (int n = 1;; ++n) {
        const std::string name = "PILVANE CHECK " + std::to_string(n);
        used.bind(1, name);
        const bool taken = used.step() && used.columnInt(0) > 0;
        used.reset();
        if (!taken)
            return name;
    }
}

// A row whose likely key fields are all filled, to be copied.
std::optional<WpsRow> RowToCopy(Database& db)
{
    // The rows of one name only: a driver that fetches a whole result at
    // once (the SQLite ODBC driver does) would otherwise hold the table.
    Statement first = db.prepare(
        "SELECT Name, [Group], [Type], NS, WE, Lat, Lon, Frequency FROM WPS WHERE [Type] IS NOT NULL AND Lat IS NOT "
        "NULL AND Lon IS NOT NULL AND Name = (SELECT MIN(Name) FROM WPS WHERE [Type] IS NOT NULL AND Lat IS NOT NULL "
        "AND Lon IS NOT NULL)");
    // If no row qualifies, MIN(Name) is NULL, and a comparison with NULL matches nothing, so there
    // is no row to step to. If several rows share the smallest name, the first one returned is
    // taken.
    if (!first.step())
        return std::nullopt;
    WpsRow row;
    row.Name = first.columnText(0);
    row.Group = first.columnText(1);
    row.Type = first.columnText(2);
    row.NS = first.columnInt(3);
    row.WE = first.columnInt(4);
    row.Lat = first.columnText(5);
    row.Lon = first.columnText(6);
    row.Frequency = first.columnIsNull(7) ? 0.0 : first.columnDouble(7);
    first.reset();
    return row;
}

// Inserts a new row and a copy of an old one in a transaction that is never
// committed; returns why it failed, or nothing.
std::optional<std::string> TryTrialWrite(Database& db, bool haveRows, std::string& note)
{
    // The row to copy and the unused name are both read before the transaction begins; inside it
    // are only the inserts and the counts that judge them.
    const std::optional<WpsRow> copy = haveRows ? RowToCopy(db) : std::nullopt;
    WpsRow fresh;
    fresh.Name = UnusedName(db);
    fresh.Group = "pilvane check";
    fresh.Type.assign(1, 'W'); // not "=": GCC 12 -O3 warns falsely
    fresh.NS = -1;
    fresh.Lat = FormatCoordinate(0, 2);
    fresh.Lon = FormatCoordinate(0, 3);

    // Every return below leaves this scope without a commit, and that is what takes the trial rows
    // back. The inserter and the statement declared after it are destroyed before it, so they are
    // gone when the rollback runs. Keep that order of declarations.
    Transaction trial(db);
    WpsInserter inserter(db);
    const WpsInsertOutcome added = inserter.insert(fresh);
    if (added.result == WpsInsertResult::Duplicate)
        return "the table refused a new row as a duplicate";
    if (added.result == WpsInsertResult::Failed)
        return "the table refused a new row: " + DescribeDbError(*added.error);
    // The first insert has succeeded by now. Without a row to copy the trial still counts as
    // passed, and the note tells the reader which half was left out and why.
    if (!copy) {
        note = haveRows ? "no row with Name, Type, Lat and Lon filled to copy: the duplicate refusal was not tried"
                        : "the table is empty: the duplicate refusal was not tried";
        return std::nullopt;
    }
    Statement named = db.prepare("SELECT count(*) FROM WPS WHERE Name = ?");
    // Counts inside the open transaction, over the same connection, so it sees the rows the trial
    // has just added.
    const auto rowsNamed = [&] {
        named.bind(1, copy->Name);
        const int64_t n = named.step() ? named.columnInt(0) : 0;
        named.reset();
        return n;
    };
    const int64_t before = rowsNamed();
    // Added alone does not prove that a row was stored. If one row had the name before, a count of
    // 2 now means the table took a second copy, while a count still at 1 means the copy was
    // dropped or took the old row's place. The unchanged count must be tested first, since the
    // next test accepts any Added.
    const WpsInsertOutcome again = inserter.insert(*copy);
    if (again.result == WpsInsertResult::Added && rowsNamed() == before)
        return "the table dropped or replaced a copy of a row (" + copy->Name +
               ") without refusing it (a unique key ON CONFLICT IGNORE or REPLACE): a scan would count every "
               "navaid it already holds as added, never as a duplicate";
    if (again.result == WpsInsertResult::Added)
        return "the table took a second copy of a row (" + copy->Name +
               "): without a unique index on WPS every scan would store its navaids again";
    if (again.result == WpsInsertResult::Failed)
        return "the table refused a copy of a row, but not as a duplicate: " + DescribeDbError(*again.error) +
               "; a rescan would report such rows as errors";
    return std::nullopt; // the transaction rolls back here
}

// The compaction's copy, beside the database under a name no file has; it
// goes, with the lock file a Jet engine makes for it, however the trial ends.
class TrialCopy {
public:
    explicit TrialCopy(const fs::path& database)
    {
        // Takes the first number for which neither the .mdb nor the .ldb name is in use: if
        // kvfchk1.ldb exists, the choice is kvfchk2.mdb. symlink_status looks at a link itself, so
        // a link that leads nowhere also counts as in use, and a name whose status cannot be read
        // is passed over. The destructor removes both names, so neither may belong to someone
        // else.
        for (int n = 1;; ++n) {
            path_ = database.parent_path() / ("kvfchk" + std::to_string(n) + ".mdb");
            lock_ = path_;
            lock_.replace_extension(".ldb");
            std::error_code ec;
            if (fs::symlink_status(path_, ec).type() == fs::file_type::not_found &&
                fs::symlink_status(lock_, ec).type() == fs::file_type::not_found)
                return;
        }
    }
    // Each object owns its two files; a second one with the same paths would delete them while the
    // first still needs them.
    TrialCopy(const TrialCopy&) = delete;
    TrialCopy& operator=(const TrialCopy&) = delete;
    ~TrialCopy()
    {
        // The error_code overloads keep remove from throwing, which a destructor must not do, and
        // a file that was never made is no error to them.
        std::error_code ec;
        fs::remove(path_, ec);
        fs::remove(lock_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_, lock_;
};

void TryCompaction(Report& report, Database& db, const fs::path& database, DatabaseFormat format)
{
    // The copy is judged by reading its format back from disk, so that has to happen while the
    // TrialCopy still lives. Missing is tested first because it also differs from the expected
    // format and would otherwise get the wrong message. When something throws, the copy is removed
    // before a handler below runs.
    try {
        TrialCopy copy(database);
        db.compactCopyInto(copy.path());
        const DatabaseFormat made = DetectDatabaseFormat(copy.path());
        if (made == DatabaseFormat::Missing)
            report.failed(kCompactCheck, "the engine reported no error but wrote no copy");
        else if (made != format)
            report.failed(kCompactCheck, "the driver makes " + FormatName(made) + " of a " + FormatName(format) +
                                             " file: Pilvane will refuse to compact this database");
        else
            report.ok(kCompactCheck, FormatName(format) + " stays " + FormatName(made));
    } catch (const DbError& e) {
        // The text about a full temporary folder is used when FullTempFolderText gives one, and
        // the plain database error otherwise.
        report.failed(kCompactCheck, FullTempFolderText(database, e).value_or(DescribeDbError(e)));
    } catch (const std::exception& e) {
        report.failed(kCompactCheck, e.what());
    }
}

struct CheckArguments {
    fs::path location;    // the database
    bool given = false;   // named with --db
    bool compact = false; // --compact: compaction tried on a copy
};

CheckArguments ParseCheckArguments(int argc, char** argv)
{
    CheckArguments args;
    // The default stands until --db replaces it; of several --db options the last one counts.
    args.location = HostDatabasePath();
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--db") {
            // OptionValue moves i on to the value, so the loop does not take the value for an
            // option.
            args.location = DatabaseArgument(OptionValue(argc, argv, i));
            args.given = true;
        } else if (arg == "--compact") {
            args.compact = true;
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    return args;
}

// What the checks share: the database as found, and the connection the
// first check opens for the others.
struct Checked {
    // Members are initialized in the order they are declared, not as listed here: format reads
    // isFile, so isFile must stay declared before it. An ODBC source gets Unknown without a look
    // at any file.
    Checked(const CheckArguments& given, Report& to)
        : args(given), report(to), isFile(!IsOdbcSource(given.location)),
          format(isFile ? DetectDatabaseFormat(given.location) : DatabaseFormat::Unknown)
    {
    }

    // This and the report are references to locals of RunCheck, which must outlive this object.
    const CheckArguments& args;
    Report& report;
    const bool isFile;
    // Read before the database is opened and kept unchanged; TryCompaction compares the copy's
    // format with it.
    const DatabaseFormat format;
    // Holds no open database until CheckOpening assigns one. The later steps may use it without a
    // test because RunCheckSteps does not run them when opening failed.
    Database db;
    // Set by CheckTable and read wherever rows are counted, so it means nothing before that step
    // has run.
    bool haveType = false; // WPS has a column Type
};

std::string FormatLine(const Checked& c)
{
    // Must come first: the format of an ODBC source is Unknown too, and it would otherwise be
    // described as a file of an unknown kind.
    if (!c.isFile)
        return "none: an ODBC data source, not a file";
    if (c.format == DatabaseFormat::Missing)
        return "no such file";
    if (c.format == DatabaseFormat::Unknown)
        return "unknown: neither SQLite nor Jet";
    return FormatName(c.format);
}

// The lines before the checks: the program, and the database as found.
void ReportDatabase(const Checked& c)
{
    c.report.info("Program", ProgramLine());
    c.report.info("Database", ShortenForMessage(LocationForMessages(c.args.location), 1000) +
                                  (c.args.given ? "" : " (beside pilvane-cli)"));
    c.report.info("Format", FormatLine(c));
    // A program that stopped in the middle of a change leaves its journal;
    // whoever opens the database next rolls that change back, check too.
    if (c.format != DatabaseFormat::Sqlite)
        return;
    std::error_code ec;
    fs::path journal = c.args.location;
    // Appends to the file name itself, so kvfdb.mdb becomes kvfdb.mdb-journal; the /= operator
    // would name something inside a folder kvfdb.mdb.
    journal += "-journal";
    // The order of the tests matters: when file_size fails it returns a huge number and sets ec,
    // so !ec must be read after it. An empty journal holds no change to roll back and is not
    // mentioned.
    if (fs::is_regular_file(journal, ec) && fs::file_size(journal, ec) > 0 && !ec)
        c.report.info("Journal", ShortenForMessage(PathToUtf8(journal.filename())) +
                                     " lies beside it: a change another program left unfinished is rolled back "
                                     "when the database is opened, by this check as by any program");
}

// Each check below reports its own lines and returns why the checks after
// it cannot be made, when they cannot.
using CheckStepRun = std::optional<std::string> (*)(Checked&);

std::string OpenFailureText(const DbError& e, [[maybe_unused]] DatabaseFormat format)
{
    std::string reason = DescribeDbError(e);
#ifdef _WIN32
    // Only this branch reads format, hence the maybe_unused on the parameter. The program's width
    // is part of the hint because a 64-bit program cannot load a 32-bit driver, nor the other way
    // round.
    if (IsJetFormat(format)) {
        const std::wstring driver = AccessDriverName(); // ASCII
        reason += " (Jet files are opened through the ODBC driver \"" + std::string(driver.begin(), driver.end()) +
                  "\": is it installed for " + std::to_string(sizeof(void*) * 8) + "-bit programs?)";
    }
#endif
    return reason;
}

std::optional<std::string> CheckOpening(Checked& c)
{
    // A missing file is reported here without trying to open it. The text depends on where the
    // path came from: with --db it names the file asked for, without it the folder that was
    // searched.
    if (c.isFile && c.format == DatabaseFormat::Missing) {
        c.report.failed(kOpenCheck, c.args.given ? "there is no file " + PathToUtf8(c.args.location)
                                                 : "there is no kvfdb.mdb in " +
                                                       PathToUtf8(c.args.location.parent_path()) +
                                                       "; put pilvane-cli in the planner's folder, or name the "
                                                       "database with --db");
        return "the database could not be opened";
    }
    try {
        // The connection is handed to c, where the later steps find it.
        c.db = Database::open(c.args.location);
        c.report.ok(kOpenCheck);
        return std::nullopt;
    } catch (const DbError& e) {
        c.report.failed(kOpenCheck, OpenFailureText(e, c.format));
        return "the database could not be opened";
    }
}

void ReportEngine(Report& report, const DatabaseInfo& info)
{
    report.info("Engine", EngineLine(info));
    // An engine that names neither driver nor version gets no such line; one known part is enough
    // to print it.
    if (!info.driverName.empty() || !info.driverVersion.empty())
        report.info("Driver", Joined({info.driverName, info.driverVersion}, " "));
    if (!info.dbmsName.empty() || !info.dbmsVersion.empty())
        report.info("DBMS", Joined({info.dbmsName, info.dbmsVersion}, " "));
}

// The columns Pilvane writes that the table lacks, compared in any letter case.
std::vector<std::string> MissingColumns(const std::vector<ColumnInfo>& columns)
{
    // The names come back as kWrittenColumns spells them, not as the table does. A column TYPE in
    // the table counts as present, and CheckTable can look for exactly "Type" in the result.
    std::vector<std::string> missing;
    for (const char* wanted : kWrittenColumns) {
        const bool there = std::any_of(columns.begin(), columns.end(),
                                       [&](const ColumnInfo& c) { return EqualNoCaseAscii(c.name, wanted); });
        if (!there)
            missing.emplace_back(wanted);
    }
    return missing;
}

std::optional<std::string> CheckTable(Checked& c)
{
    try {
        ReportEngine(c.report, c.db.describe());
        const std::vector<ColumnInfo> columns = c.db.columns("WPS");
        // An empty list of columns is the sign that there is no table WPS.
        if (columns.empty()) {
            c.report.info("Columns", "none: there is no table WPS");
            c.report.failed(kTableCheck, "the database has no table WPS, where the planner keeps its navaids");
            return "no table WPS";
        }
        std::vector<std::string> listed;
        for (const ColumnInfo& column : columns)
            listed.push_back(column.type.empty() ? column.name : column.name + " " + column.type);
        c.report.info("Columns", Joined(listed));
        const std::vector<std::string> missing = MissingColumns(columns);
        // Has to be set before any rows are counted, as CountRows names the column Type only when
        // told it exists.
        c.haveType = std::find(missing.begin(), missing.end(), "Type") == missing.end();
        if (missing.empty()) {
            c.report.ok(kTableCheck);
            return std::nullopt;
        }
        // The separator repeats the words, so that missing NS and WE read "has no column NS, no
        // column WE".
        c.report.failed(kTableCheck, "the table WPS has no column " + Joined(missing, ", no column ") +
                                         "; Pilvane writes Name, Group, Type, NS, WE, Lat, Lon and Frequency");
        // CheckTrialWrite normally prints this line, but it will not run after the reason returned
        // below, so the counts are given here.
        c.report.info("Rows", RowsLine(CountRows(c.db, c.haveType)));
        return "the table WPS lacks columns";
    } catch (const DbError& e) {
        c.report.failed(kTableCheck, DescribeDbError(e));
        return "the table WPS could not be read";
    }
}

std::optional<std::string> CheckTrialWrite(Checked& c)
{
    try {
        const RowCounts before = CountRows(c.db, c.haveType);
        c.report.info("Rows", RowsLine(before));
        std::string note;
        // The transaction is local to TryTrialWrite and has ended when the call returns, whatever
        // the result.
        if (const std::optional<std::string> failed = TryTrialWrite(c.db, before.total > 0, note))
            c.report.failed(kWriteCheck, *failed);
        else
            c.report.ok(kWriteCheck, note);
        // Counted after a refused trial as well as after a successful one, since the first insert
        // may have gone through before the second was refused.
        const RowCounts after = CountRows(c.db, c.haveType);
        if (after == before)
            c.report.ok(kUndoCheck, "row count unchanged");
        else
            c.report.failed(kUndoCheck, "the rows were not all taken back: before the trial " + RowsLine(before) +
                                            ", after it " + RowsLine(after) + "; look for rows named PILVANE CHECK");
    } catch (const DbError& e) {
        // The engine sorts and journals in the temporary folder too.
        c.report.failed(kWriteCheck, (c.isFile ? FullTempFolderText(c.args.location, e) : std::nullopt)
                                         .value_or(DescribeDbError(e)));
        c.report.skipped(kUndoCheck, "not run (the trial write could not be made)");
    }
    // No reason to stop even after a failure: the work file and the compaction can be checked
    // without a successful trial write.
    return std::nullopt;
}

std::optional<std::string> CheckWorkFile(Checked& c)
{
    if (!c.isFile) {
        c.report.skipped(kWorkFileCheck, "not checked (an ODBC data source is no file)");
        return std::nullopt;
    }
    const fs::path workFile = WorkFilePathFor(c.args.location);
    std::error_code ec;
    // Anything but a clear "not found" fails the check, including a link that leads nowhere or a
    // status that cannot be read.
    if (fs::symlink_status(workFile, ec).type() != fs::file_type::not_found)
        c.report.failed(kWorkFileCheck, PathToUtf8(workFile) +
                                            " lies beside the database (left from an earlier compaction); Pilvane "
                                            "compacts the database only once it is removed");
    else
        c.report.ok(kWorkFileCheck);
    return std::nullopt;
}

std::optional<std::string> CheckCompaction(Checked& c)
{
    // Tested before --compact, so that the option does not start a compaction on a data source
    // that has no file.
    if (!c.isFile)
        c.report.skipped(kCompactCheck, "not checked (the database is an ODBC data source, not a file)");
    else if (c.args.compact)
        TryCompaction(c.report, c.db, c.args.location, c.format);
    else
        c.report.skipped(kCompactCheck, "not checked (check --compact tries it on a copy)");
    return std::nullopt;
}

// The checks in their order, each with the lines it reports.
struct CheckStep {
    // A step with one check leaves the second entry null, and RunCheckSteps passes over it.
    const char* checks[2];
    CheckStepRun run;
};

// The order is a dependency: opening provides the connection, and the table check provides
// haveType and the proof that the columns exist for the trial write.
const CheckStep kCheckSteps[] = {
    {{kOpenCheck}, CheckOpening},
    {{kTableCheck}, CheckTable},
    {{kWriteCheck, kUndoCheck}, CheckTrialWrite},
    {{kWorkFileCheck}, CheckWorkFile},
    {{kCompactCheck}, CheckCompaction},
};

void RunCheckSteps(Checked& c)
{
    for (size_t i = 0; i < std::size(kCheckSteps); ++i) {
        // A failed check does not end the loop by itself; only a returned reason does. If the
        // database file is missing, CheckOpening returns "the database could not be opened", and
        // the five remaining checks, two of them from the trial write step, are each listed as not
        // run for that reason.
        const std::optional<std::string> stop = kCheckSteps[i].run(c);
        if (!stop)
            continue;
        // The checks after it need what it did not give.
        for (size_t later = i + 1; later < std::size(kCheckSteps); ++later)
            for (const char* check : kCheckSteps[later].checks)
                if (check)
                    c.report.skipped(check, "not run (" + *stop + ")");
        return;
    }
}

} // namespace

int RunCheck(int argc, char** argv)
{
    // A usage error is thrown here, before any line of the report is printed.
    const CheckArguments args = ParseCheckArguments(argc, argv);
    Report report;
    Checked checked(args, report);
    // Has to run before the steps: opening the database may roll back the journal this looks for.
    ReportDatabase(checked);
    RunCheckSteps(checked);
    return report.finish();
}

} // namespace pilvane::cli
