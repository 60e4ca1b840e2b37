#include "ScanRun.h"

#include "BglReader.h"
#include "Platform.h"
#include "Text.h"

#include <optional>
#include <sqlite3.h>

namespace pilvane {

namespace {

std::string openFailureText(const std::filesystem::path& path, const DbError& e)
{
    std::string why;
    switch (e.code()) {
    case SQLITE_CANTOPEN: why = "The file is missing or cannot be opened."; break;
    case SQLITE_NOTADB: why = "The file is not a database."; break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: why = "Another program is using it; close that program and try again."; break;
    case SQLITE_READONLY:
    case SQLITE_PERM: why = "It cannot be written to."; break;
    default: why = "It has no usable WPS table or is damaged."; break;
    }
    return "Could not open the Corvath database " + PathToUtf8(path) + ". " + why + " Scan will be aborted.";
}

// A name as it reads in a message box: NUL padding would cut the text short.
std::string messageText(const std::string& raw)
{
    std::string s = Cp1252ToUtf8(raw);
    std::erase(s, '\0');
    return s;
}

} // namespace

ScanOutcome ScanFiles(ScanWindow& window, const ScanRequest& request, ScanCounters& counters)
{
    Database db;
    std::optional<NavaidWriter> writer;
    try {
        db = Database::open(request.databasePath);
        writer.emplace(db, counters, window, request.filters);
    } catch (const DbError& e) {
        writer.reset();
        db = Database();
        window.message(openFailureText(request.databasePath, e));
        window.setExitEnabled(true);
        return {ScanResult::DatabaseUnavailable, e.what()};
    }

    // Everything stored so far goes into the table before the run reports
    // how it ended, and the connection is closed so later work finds the
    // database free.
    auto closeDatabase = [&]() {
        try {
            if (writer)
                writer->finish();
        } catch (...) {
            writer.reset();
            db = Database();
            throw;
        }
        writer.reset();
        db.close();
    };

    for (CounterBox box : {CounterBox::NDB, CounterBox::NDBD, CounterBox::VOR, CounterBox::VORD, CounterBox::APT,
                           CounterBox::APTD})
        window.setCounter(box, "0");

    int16_t filesScanned = 0;
    try {
        const size_t count = request.files.size();
        for (size_t i = 0; i < count; ++i) {
            const std::string& entry = request.files[i];
            window.setFileName(entry);
            window.yield();
            writer->checkpointIfDue();

            std::filesystem::path path = PathFromUtf8(entry);
            if (path.is_relative())
                path = request.programFolder / path;
            if (!IsPlainFile(path)) {
                closeDatabase();
                window.message(kScanMissingFileMessage);
                window.setExitEnabled(true);
                return {ScanResult::MissingFile, entry};
            }

            window.setStatus(std::to_string(filesScanned) + " of " + std::to_string(request.fileTotal) +
                             " files scanned.");
            RandomAccessFile file;
            std::string error;
            if (!file.open(path, error))
                throw BglError(entry + ": " + error);
            ++filesScanned;

            ReadBglFile(file, [&](NavaidEntry& navaid) {
                navaid.SourceFile = entry;
                if (writer->AddNavaid(navaid) == AddOutcome::Failed) {
                    // Nobody else can write while a message waits for the user.
                    writer->checkpoint();
                    window.message(kScanUnknownErrorPrefix + messageText(navaid.Name));
                }
            });
        }
        closeDatabase();
    } catch (const std::exception& e) {
        try {
            closeDatabase();
        } catch (const std::exception&) {
            // Already reported below; the counters match the table again.
        }
        window.message(kScanErrorMessage);
        window.setExitEnabled(true);
        return {ScanResult::Failed, e.what()};
    }

    window.setFileName("");
    window.setStatus(kScanCompleteStatus);
    window.setExitEnabled(true);
    window.message(kScanCompleteMessage);
    return {ScanResult::Completed, {}};
}

} // namespace pilvane
