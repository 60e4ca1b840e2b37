#include "Backup.h"

#include "HostDb.h"
#include "Platform.h"

#include <system_error>

namespace pilvane {

namespace {

class StepFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Checks the file and rebuilds its indexes if they are damaged. The
// exclusive lock fails (after the busy timeout) while another connection
// holds the database.
void repair(const std::filesystem::path& hostDb)
{
    Database db = Database::open(hostDb);
    Statement mode = db.prepare("PRAGMA journal_mode");
    // Replacing the file under a write-ahead log would pair the new file
    // with the old log.
    if (mode.step() && mode.columnText(0) == "wal")
        throw StepFailed("the database uses a write-ahead log");
    mode = Statement();

    Transaction lock(db, Transaction::Exclusive);
    auto healthy = [&]() {
        Statement check = db.prepare("PRAGMA integrity_check");
        return check.step() && check.columnText(0) == "ok" && !check.step();
    };
    if (!healthy()) {
        db.exec("REINDEX");
        if (!healthy())
            throw StepFailed("the database is damaged beyond what rebuilding its indexes mends");
    }
    lock.commit();
    db.close();
}

void compactInto(const std::filesystem::path& hostDb, const std::filesystem::path& workFile)
{
    Database db = Database::open(hostDb);
    // VACUUM INTO refuses an existing non-empty file, so a stale work file
    // stops the compaction here and is left as it is.
    Statement vacuum = db.prepare("VACUUM INTO ?");
    vacuum.bind(1, PathToUtf8(workFile));
    vacuum.step();
    vacuum = Statement();
    db.close();
}

} // namespace

std::filesystem::path BackupPathFor(const std::filesystem::path& hostDb)
{
    return hostDb.parent_path() / "kvfdb.bak";
}

std::filesystem::path WorkFilePathFor(const std::filesystem::path& hostDb)
{
    return hostDb.parent_path() / "kvfnew.mdb";
}

bool OfferBackup(UserDialog& ui, const std::filesystem::path& hostDb, std::string* error)
{
    if (!ui.question(kBackupQuestion))
        return true;
    // Copy beside the backup first, so a failing copy leaves the previous
    // backup whole.
    const std::filesystem::path backup = BackupPathFor(hostDb);
    std::filesystem::path partial = backup;
    partial += ".part";
    std::error_code ec;
    if (!IsPlainFile(hostDb)) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    } else if (std::filesystem::copy_file(hostDb, partial, std::filesystem::copy_options::overwrite_existing, ec)) {
        std::string why;
        if (!ReplaceFileAtomically(partial, backup, why))
            ec = std::make_error_code(std::errc::io_error);
    }
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        if (error)
            *error = "cannot copy " + PathToUtf8(hostDb) + " to " + PathToUtf8(backup) + ": " + ec.message();
        return false;
    }
    return true;
}

bool CompactHostDatabase(UserDialog& ui, const std::filesystem::path& hostDb)
{
    return CompactHostDatabase(ui, hostDb, &ReplaceFileAtomically);
}

bool CompactHostDatabase(UserDialog& ui, const std::filesystem::path& hostDb, FileReplacer replace)
{
    const std::filesystem::path workFile = WorkFilePathFor(hostDb);
    try {
        repair(hostDb);
        compactInto(hostDb, workFile);
        // The host database is never deleted first: the flushed work file
        // takes its place in one step, so the folder always holds a whole
        // database under its name.
        std::string why;
        if (!FlushFileToDisk(workFile, why) || !replace(workFile, hostDb, why))
            throw StepFailed(why);
    } catch (const std::exception&) {
        ui.message(kCompactErrorMessage);
        return false;
    }
    return true;
}

} // namespace pilvane
