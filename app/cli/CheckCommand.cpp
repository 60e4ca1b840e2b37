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
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace pilvane::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kWrittenColumns[] = {"Name", "Group", "Type", "NS", "WE", "Lat", "Lon", "Frequency"};

// Every line goes to standard output: the report is the command's result.
class Report {
public:
    void info(const char* label, const std::string& value)
    {
        std::printf("%-11s%s\n", (std::string(label) + ":").c_str(), value.c_str());
    }
    void ok(const char* check, const std::string& note = {})
    {
        std::printf("%s: ok%s\n", check, note.empty() ? "" : (" (" + note + ")").c_str());
    }
    void failed(const char* check, const std::string& reason)
    {
        std::printf("%s: FAILED: %s\n", check, reason.c_str());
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
    int failures_ = 0;
};

constexpr const char* kOpenCheck = "Opening the database";
constexpr const char* kTableCheck = "Table WPS with the columns Pilvane writes";
constexpr const char* kWriteCheck = "Adding a row, and a copy of a row refused as a duplicate";
constexpr const char* kUndoCheck = "Taking the trial rows back";
constexpr const char* kWorkFileCheck = "No work file kvfnew.mdb in the way";
constexpr const char* kCompactCheck = "Compacting into a copy";

std::string ProgramLine()
{
#ifdef _WIN32
    const char* system = " Windows";
#elif defined(__linux__)
    const char* system = " Linux";
#else
    const char* system = "";
#endif
    return "pilvane-cli " PILVANE_VERSION " (" + std::to_string(sizeof(void*) * 8) + "-bit" + system + " program)";
}

std::string EngineLine(const DatabaseInfo& info)
{
    return info.engineVersion.empty() ? info.engine : info.engine + " " + info.engineVersion;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator = ", ")
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

// The rows of WPS by Type, and in all.
struct RowCounts {
    std::map<std::optional<std::string>, int64_t> byType;
    int64_t total = 0;
    bool operator==(const RowCounts&) const = default;
};

RowCounts CountRows(Database& db, bool haveType)
{
    RowCounts counts;
    Statement count = db.prepare(haveType ? "SELECT [Type], count(*) FROM WPS GROUP BY [Type]"
                                          : "SELECT NULL, count(*) FROM WPS");
    while (count.step()) {
        const int64_t n = count.columnInt(1);
        if (haveType)
            counts.byType[count.columnIsNull(0) ? std::nullopt : std::optional(count.columnText(0))] += n;
        counts.total += n;
    }
    return counts;
}

std::string RowsLine(const RowCounts& counts)
{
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
    const std::optional<WpsRow> copy = haveRows ? RowToCopy(db) : std::nullopt;
    WpsRow fresh;
    fresh.Name = UnusedName(db);
    fresh.Group = "pilvane check";
    fresh.Type.assign(1, 'W'); // not "=": GCC 12 -O3 warns falsely
    fresh.NS = -1;
    fresh.Lat = FormatCoordinate(0, 2);
    fresh.Lon = FormatCoordinate(0, 3);

    Transaction trial(db);
    WpsInserter inserter(db);
    const WpsInsertOutcome added = inserter.insert(fresh);
    if (added.result == WpsInsertResult::Duplicate)
        return "the table refused a new row as a duplicate";
    if (added.result == WpsInsertResult::Failed)
        return "the table refused a new row: " + DescribeDbError(*added.error);
    if (!copy) {
        note = haveRows ? "no row with Name, Type, Lat and Lon filled to copy: the duplicate refusal was not tried"
                        : "the table is empty: the duplicate refusal was not tried";
        return std::nullopt;
    }
    Statement named = db.prepare("SELECT count(*) FROM WPS WHERE Name = ?");
    const auto rowsNamed = [&] {
        named.bind(1, copy->Name);
        const int64_t n = named.step() ? named.columnInt(0) : 0;
        named.reset();
        return n;
    };
    const int64_t before = rowsNamed();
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
    TrialCopy(const TrialCopy&) = delete;
    TrialCopy& operator=(const TrialCopy&) = delete;
    ~TrialCopy()
    {
        std::error_code ec;
        fs::remove(path_, ec);
        fs::remove(lock_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_, lock_;
};

void CheckCompaction(Report& report, Database& db, const fs::path& database, DatabaseFormat format)
{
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
        report.failed(kCompactCheck, FullTempFolderText(database, e).value_or(DescribeDbError(e)));
    } catch (const std::exception& e) {
        report.failed(kCompactCheck, e.what());
    }
}

} // namespace

int RunCheck(int argc, char** argv)
{
    fs::path location = HostDatabasePath();
    bool given = false;
    bool compact = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--db") {
            location = DatabaseArgument(OptionValue(argc, argv, i));
            given = true;
        } else if (arg == "--compact") {
            compact = true;
        } else {
            throw UsageError("unknown option " + arg);
        }
    }

    Report report;
    report.info("Program", ProgramLine());
    report.info("Database", ShortenForMessage(LocationForMessages(location), 1000) +
                                (given ? "" : " (beside pilvane-cli)"));
    const bool isFile = !IsOdbcSource(location);
    const DatabaseFormat format = isFile ? DetectDatabaseFormat(location) : DatabaseFormat::Unknown;
    if (!isFile)
        report.info("Format", "none: an ODBC data source, not a file");
    else if (format == DatabaseFormat::Missing)
        report.info("Format", "no such file");
    else if (format == DatabaseFormat::Unknown)
        report.info("Format", "unknown: neither SQLite nor Jet");
    else
        report.info("Format", FormatName(format));

    // A program that stopped in the middle of a change leaves its journal;
    // whoever opens the database next rolls that change back, check too.
    if (format == DatabaseFormat::Sqlite) {
        std::error_code ec;
        fs::path journal = location;
        journal += "-journal";
        if (fs::is_regular_file(journal, ec) && fs::file_size(journal, ec) > 0 && !ec)
            report.info("Journal", ShortenForMessage(PathToUtf8(journal.filename())) +
                                       " lies beside it: a change another program left unfinished is rolled back "
                                       "when the database is opened, by this check as by any program");
    }

    // Everything else needs the database open.
    Database db;
    if (isFile && format == DatabaseFormat::Missing) {
        report.failed(kOpenCheck, given ? "there is no file " + PathToUtf8(location)
                                        : "there is no kvfdb.mdb in " + PathToUtf8(location.parent_path()) +
                                              "; put pilvane-cli in the planner's folder, or name the "
                                              "database with --db");
    } else {
        try {
            db = Database::open(location);
            report.ok(kOpenCheck);
        } catch (const DbError& e) {
            std::string reason = DescribeDbError(e);
#ifdef _WIN32
            if (IsJetFormat(format)) {
                const std::wstring driver = AccessDriverName(); // ASCII
                reason += " (Jet files are opened through the ODBC driver \"" + std::string(driver.begin(), driver.end()) +
                          "\": is it installed for " + std::to_string(sizeof(void*) * 8) + "-bit programs?)";
            }
#endif
            report.failed(kOpenCheck, reason);
        }
    }
    // The checks after the one that failed, which need what it did not give.
    const auto notRun = [&](const char* why, bool tableChecked) {
        for (const char* check : {kTableCheck, kWriteCheck, kUndoCheck, kWorkFileCheck, kCompactCheck})
            if (!(tableChecked && check == kTableCheck))
                report.skipped(check, std::string("not run (") + why + ")");
        return report.finish();
    };
    if (!db.isOpen())
        return notRun("the database could not be opened", false);

    bool haveType = false;
    try {
        const DatabaseInfo info = db.describe();
        report.info("Engine", EngineLine(info));
        if (!info.driverName.empty() || !info.driverVersion.empty())
            report.info("Driver", Joined({info.driverName, info.driverVersion}, " "));
        if (!info.dbmsName.empty() || !info.dbmsVersion.empty())
            report.info("DBMS", Joined({info.dbmsName, info.dbmsVersion}, " "));

        const std::vector<ColumnInfo> columns = db.columns("WPS");
        if (columns.empty()) {
            report.info("Columns", "none: there is no table WPS");
            report.failed(kTableCheck, "the database has no table WPS, where the planner keeps its navaids");
            return notRun("no table WPS", true);
        }
        std::vector<std::string> listed, missing;
        for (const ColumnInfo& c : columns)
            listed.push_back(c.type.empty() ? c.name : c.name + " " + c.type);
        report.info("Columns", Joined(listed));
        for (const char* wanted : kWrittenColumns) {
            const bool there = std::any_of(columns.begin(), columns.end(),
                                           [&](const ColumnInfo& c) { return EqualNoCaseAscii(c.name, wanted); });
            if (!there)
                missing.emplace_back(wanted);
            else if (std::string(wanted) == "Type")
                haveType = true;
        }
        if (!missing.empty()) {
            report.failed(kTableCheck, "the table WPS has no column " + Joined(missing, ", no column ") +
                                           "; Pilvane writes Name, Group, Type, NS, WE, Lat, Lon and Frequency");
            report.info("Rows", RowsLine(CountRows(db, haveType)));
            return notRun("the table WPS lacks columns", true);
        }
        report.ok(kTableCheck);
    } catch (const DbError& e) {
        report.failed(kTableCheck, DescribeDbError(e));
        return notRun("the table WPS could not be read", true);
    }

    try {
        const RowCounts before = CountRows(db, haveType);
        report.info("Rows", RowsLine(before));
        std::string note;
        const std::optional<std::string> writeFailed = TryTrialWrite(db, before.total > 0, note);
        if (writeFailed)
            report.failed(kWriteCheck, *writeFailed);
        else
            report.ok(kWriteCheck, note);
        const RowCounts after = CountRows(db, haveType);
        if (after == before)
            report.ok(kUndoCheck, "row count unchanged");
        else
            report.failed(kUndoCheck, "the rows were not all taken back: before the trial " + RowsLine(before) +
                                          ", after it " + RowsLine(after) + "; look for rows named PILVANE CHECK");
    } catch (const DbError& e) {
        // The engine sorts and journals in the temporary folder too.
        report.failed(kWriteCheck, (isFile ? FullTempFolderText(location, e) : std::nullopt).value_or(DescribeDbError(e)));
        report.skipped(kUndoCheck, "not run (the trial write could not be made)");
    }

    if (!isFile) {
        report.skipped(kWorkFileCheck, "not checked (an ODBC data source is no file)");
        report.skipped(kCompactCheck, "not checked (the database is an ODBC data source, not a file)");
        return report.finish();
    }
    const fs::path workFile = WorkFilePathFor(location);
    std::error_code ec;
    if (fs::symlink_status(workFile, ec).type() != fs::file_type::not_found)
        report.failed(kWorkFileCheck, PathToUtf8(workFile) +
                                          " lies beside the database (left from an earlier compaction); Pilvane "
                                          "compacts the database only once it is removed");
    else
        report.ok(kWorkFileCheck);
    if (compact)
        CheckCompaction(report, db, location, format);
    else
        report.skipped(kCompactCheck, "not checked (check --compact tries it on a copy)");
    return report.finish();
}

} // namespace pilvane::cli
