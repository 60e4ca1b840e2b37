#include "Backup.h"

#include "FileFormat.h"

#include <optional>
#include <system_error>

namespace pilvane {

namespace {

namespace fs = std::filesystem;

class StepFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure the user can act on: the window shows it under the compaction
// message.
class ShownFailure : public StepFailed {
public:
    using StepFailed::StepFailed;
};

// Pilvane never removes a work file it did not just write: after a failed
// replace it may hold the only compacted copy.
void refuseStaleWorkFile(const fs::path& workFile)
{
    std::error_code ec;
    if (fs::symlink_status(workFile, ec).type() != fs::file_type::not_found)
        throw ShownFailure("The work file " + PathToUtf8(workFile) +
                           " exists (left from an earlier compaction); removing it allows the compaction.");
}

// Checks the file and rebuilds its indexes if they are damaged. The
// exclusive lock waits for other connections' transactions to end.
void repair(Database& db)
{
    Transaction lock(db, Transaction::Exclusive);
    if (!db.isIntact()) {
        db.rebuildIndexes();
        if (!db.isIntact())
            throw StepFailed("the database is damaged beyond what rebuilding its indexes mends");
    }
    lock.commit();
}

void compactThroughWorkFile(const fs::path& hostDb, const CompactOptions& options,
                            const std::shared_ptr<LockWaitBudget>& budget);

void compactInPlace(const fs::path& hostDb, const CompactOptions& options,
                    const std::shared_ptr<LockWaitBudget>& budget)
{
    Database db = Database::open(hostDb, budget);
    if (!db.compactsInPlace()) {
        db.close();
        compactThroughWorkFile(hostDb, options, budget);
        return;
    }
    repair(db);
    refuseStaleWorkFile(WorkFilePathFor(hostDb));
    // Rebuilt under the engine's exclusive lock and through its journal:
    // a crash leaves the old or the new content, never a mix.
    db.compact();
    db.close();
}

// The engine's driver may write its copy in another format than the
// original (Jet 3 compacted to Jet 4, say), which the host program may not
// read: such a copy never replaces the database, and stays for the user.
void refuseChangedFormat(const fs::path& database, const fs::path& workFile)
{
    const DatabaseFormat before = DetectDatabaseFormat(database);
    const DatabaseFormat after = DetectDatabaseFormat(workFile);
    if (after == before)
        return;
    const std::string kept = "; the original is kept unchanged";
    if (after == DatabaseFormat::Missing)
        throw ShownFailure("Compacting left no readable copy at " + PathToUtf8(workFile) + kept + ".");
    const auto name = [](DatabaseFormat format) {
        return format == DatabaseFormat::Unknown ? std::string("an unknown format") : FormatName(format);
    };
    throw ShownFailure("Compacting changed the database from " + name(before) + " to " + name(after) + kept +
                       " and the compacted copy left as " + PathToUtf8(workFile) + ".");
}

void compactThroughWorkFile(const fs::path& hostDb, const CompactOptions& options,
                            const std::shared_ptr<LockWaitBudget>& budget)
{
    // A link is resolved once and the file it names is replaced, in its own
    // folder: the link itself stays.
    const fs::path target = fs::is_symlink(hostDb) ? fs::canonical(hostDb) : hostDb;
    const fs::path workFile = WorkFilePathFor(target);
    Database db = Database::open(target, budget);
    // Replacing the file under a write-ahead log would pair the new file
    // with the old log.
    if (db.usesWriteAheadLog())
        throw StepFailed("the database uses a write-ahead log");
    repair(db);
    refuseStaleWorkFile(workFile);
    db.compactInto(workFile);
    db.close();
    if (options.workFileWritten)
        options.workFileWritten(workFile);
    refuseChangedFormat(target, workFile);
    // The database is never deleted first: the flushed work file, with the
    // old file's permissions, takes its place in one step.
    std::string why = "cannot put the work file in the database's place";
    const FileSteps& files = options.files;
    if (!CopyFileOwnerAndMode(target, workFile, why) || !files.flush(workFile, why) ||
        !files.replace(workFile, target, why))
        throw StepFailed(why);
}

} // namespace

// The engine builds the compacted copy in the temporary folder first: when
// that folder's disk has no room for it, the database's disk is not the one
// to blame.
std::optional<std::string> FullTempFolderText(const std::filesystem::path& hostDb, const DbError& e)
{
    if (e.kind() != DbErrorKind::Full)
        return std::nullopt;
    const TempFolder temp = EngineTempFolder();
    std::error_code sizeError, roomError;
    const auto size = fs::file_size(hostDb, sizeError);
    const fs::space_info room = fs::space(temp.path, roomError);
    if (sizeError || roomError || room.available >= size)
        return std::nullopt;
    return "The disk that holds the temporary folder " + PathToUtf8(temp.path) +
           " is full; the environment variable " + temp.variable + " names that folder. (" + e.what() + ")";
}

std::filesystem::path BackupPathFor(const std::filesystem::path& hostDb)
{
    return hostDb.parent_path() / "kvfdb.bak";
}

std::filesystem::path WorkFilePathFor(const std::filesystem::path& hostDb)
{
    return hostDb.parent_path() / "kvfnew.mdb";
}

bool OfferBackup(Conversation& ui, const std::filesystem::path& hostDb, std::string* error, const FileSteps& steps)
{
    if (!ui.question(Question::Backup, kBackupQuestion))
        return true;
    if (IsOdbcSource(hostDb)) {
        ui.message(kBackupSkippedMessage);
        return true;
    }
    // Copy beside the backup first, so a failing copy leaves the previous
    // backup whole; flushed before the rename, so the name never stands for
    // a copy whose content is not yet on disk.
    const fs::path backup = BackupPathFor(hostDb);
    fs::path partial = backup;
    partial += ".part";
    std::error_code ec;
    std::string why;
    bool ok = false;
    if (!IsPlainFile(hostDb))
        why = std::make_error_code(std::errc::no_such_file_or_directory).message();
    else if (!fs::copy_file(hostDb, partial, fs::copy_options::overwrite_existing, ec))
        why = ec.message();
    else
        ok = steps.flush(partial, why) && steps.replace(partial, backup, why);
    if (!ok) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        // The library reports a copy cut short by a full disk as an I/O
        // error: with the partial copy gone, the room left tells.
        std::error_code sizeError, roomError;
        const auto size = fs::file_size(hostDb, sizeError);
        const fs::space_info room = fs::space(backup.parent_path(), roomError);
        if (ec == std::errc::no_space_on_device || (!sizeError && !roomError && room.available < size))
            why = "the disk that holds the backup is full (" + why + ")";
        if (error)
            *error = "cannot copy " + PathToUtf8(hostDb) + " to " + PathToUtf8(backup) + ": " + why;
        return false;
    }
    return true;
}

CompactResult CompactHostDatabase(Conversation& ui, const std::filesystem::path& hostDb, const CompactOptions& options)
{
    CompactResult result;
    if (IsOdbcSource(hostDb)) {
        ui.message(kCompactSkippedMessage);
        result.ok = true;
        return result;
    }
    const auto budget = options.budget ? options.budget : std::make_shared<LockWaitBudget>();
    std::string message = kCompactErrorMessage;
    try {
        if (options.route == CompactRoute::InPlace)
            compactInPlace(hostDb, options, budget);
        else
            compactThroughWorkFile(hostDb, options, budget);
        result.ok = true;
        return result;
    } catch (const ShownFailure& e) {
        result.detail = e.what();
        message += "\n";
        message += e.what();
    } catch (const DbError& e) {
        result.detail = DescribeDbError(e);
        if (const std::optional<std::string> temp = FullTempFolderText(hostDb, e)) {
            result.detail = *temp;
            message += "\n" + *temp;
        }
    } catch (const std::exception& e) {
        result.detail = e.what();
    }
    ui.failure(message, result.detail);
    return result;
}

} // namespace pilvane
