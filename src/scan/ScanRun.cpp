#include "ScanRun.h"

#include "BglReader.h"
#include "Platform.h"
#include "ReadAhead.h"
#include "Text.h"

#include <algorithm>
#include <optional>

namespace pilvane {

namespace {

// Why the database refused, in the user's words.
std::string databaseReason(const DbError& e)
{
    switch (e.kind()) {
    case DbErrorKind::Busy: return "Another program is using it; close that program and try again.";
    case DbErrorKind::Full: return "The disk that holds it is full.";
    case DbErrorKind::CannotOpen: return "The file is missing or cannot be opened.";
    case DbErrorKind::NotADatabase: return "The file is not a database.";
    case DbErrorKind::ReadOnly: return "It cannot be written to.";
    case DbErrorKind::DuplicateKey:
    case DbErrorKind::Other: break;
    }
    return "It has no usable WPS table or is damaged.";
}

std::string openFailureText(const std::filesystem::path& path, const DbError& e)
{
    return "Could not open the Corvath database " + ShortenForMessage(LocationForMessages(path)) + ". " + databaseReason(e) +
           " Scan will be aborted.";
}

// A busy, full or read-only database is no fault of the scenery file being
// read: say so instead of blaming the file.
std::optional<std::string> writeFailureText(const std::filesystem::path& path, const std::exception& e)
{
    const DbError* db = dynamic_cast<const DbError*>(&e);
    if (const auto* lost = dynamic_cast<const WriterError*>(&e); lost && lost->cause())
        db = &*lost->cause();
    if (!db || !(db->kind() == DbErrorKind::Busy || db->kind() == DbErrorKind::Full ||
                 db->kind() == DbErrorKind::ReadOnly))
        return std::nullopt;
    return "Could not write to the Corvath database " + ShortenForMessage(LocationForMessages(path)) + ". " +
           databaseReason(*db) + " Scan will be aborted.";
}

// A name as it reads in a message box: NUL padding becomes blanks, as it
// does in the table, so the name is neither cut short nor run together.
std::string messageText(const NavaidEntry& navaid)
{
    std::string s = navaid.Name;
    std::replace(s.begin(), s.end(), '\0', ' ');
    return navaid.Utf8 ? s : Cp1252ToUtf8(s);
}

// The file a message is about: the list entry and, when it differs, the
// path it was read from.
std::string fileText(const std::string& entry, const std::filesystem::path& resolved)
{
    std::string text = ShortenForMessage(entry);
    const std::string path = PathToUtf8(resolved);
    if (!path.empty() && path != entry)
        text += " (" + ShortenForMessage(path) + ")";
    return text;
}

ScanCounters operator-(const ScanCounters& a, const ScanCounters& b)
{
    ScanCounters d;
    d.NDB = a.NDB - b.NDB;
    d.VOR = a.VOR - b.VOR;
    d.APT = a.APT - b.APT;
    d.NDBD = a.NDBD - b.NDBD;
    d.VORD = a.VORD - b.VORD;
    d.APTD = a.APTD - b.APTD;
    return d;
}

ScanCounters operator+(const ScanCounters& a, const ScanCounters& b)
{
    ScanCounters d;
    d.NDB = a.NDB + b.NDB;
    d.VOR = a.VOR + b.VOR;
    d.APT = a.APT + b.APT;
    d.NDBD = a.NDBD + b.NDBD;
    d.VORD = a.VORD + b.VORD;
    d.APTD = a.APTD + b.APTD;
    return d;
}

// The per-file results and their hand-over: a file's counters count only
// once a commit holds its rows. The counters only grow between commits, so
// the state a commit saved lies between some file's start and end.
class FileResults {
public:
    FileResults(const ScanRequest& request) : request_(request) {}

    void begin(const ScanCounters& now)
    {
        results_.emplace_back();
        starts_.push_back(now);
        pending_ = true;
    }
    bool pending() const { return pending_; }
    void settle(FileOutcome how, std::string reason, const ScanCounters& reached)
    {
        pending_ = false;
        results_.back().outcome = how;
        results_.back().reason = std::move(reason);
        results_.back().counters = reached - starts_.back();
    }
    // Hands on the settled files whose rows the table now holds.
    void committed(const ScanCounters& held)
    {
        if (!request_.onFileFinal)
            return;
        while (handedOn_ < results_.size() && !(pending_ && handedOn_ + 1 == results_.size()) &&
               (starts_[handedOn_] + results_[handedOn_].counters).Sum() <= held.Sum()) {
            request_.onFileFinal(handedOn_, results_[handedOn_]);
            ++handedOn_;
        }
    }
    // The run is over and held is what the table keeps: rows a failed
    // commit took back are no file's, and every entry is handed on.
    std::vector<FileResult> close(const ScanCounters& held)
    {
        for (size_t i = handedOn_; i < results_.size(); ++i) {
            ScanCounters& c = results_[i].counters;
            if (c == ScanCounters{} || (starts_[i] + c).Sum() <= held.Sum())
                continue;
            results_[i].rowsLost = true;
            c = starts_[i].Sum() >= held.Sum() ? ScanCounters{} : held - starts_[i];
        }
        if (request_.onFileFinal) {
            for (; handedOn_ < results_.size(); ++handedOn_)
                request_.onFileFinal(handedOn_, results_[handedOn_]);
            for (; handedOn_ < request_.files.size(); ++handedOn_)
                request_.onFileFinal(handedOn_, FileResult{});
        }
        return std::move(results_);
    }
    void reserve(size_t n)
    {
        results_.reserve(n);
        starts_.reserve(n);
    }

private:
    const ScanRequest& request_;
    std::vector<FileResult> results_;
    std::vector<ScanCounters> starts_; // the counters when each file began
    size_t handedOn_ = 0;
    bool pending_ = false; // the last result waits for its outcome
};

} // namespace

std::filesystem::path ResolveListEntry(const ScanRequest& request, const std::string& entry)
{
    std::filesystem::path path = PathFromUtf8(entry);
    if (path.is_relative())
        path = request.programFolder / path;
    return path;
}

ScanOutcome ScanFiles(Conversation& ui, const ScanRequest& request, ScanCounters& counters)
{
    return ScanFilesReadingAhead(ui, request, counters, ReadAheadLimits{});
}

ScanOutcome ScanFilesReadingAhead(Conversation& ui, const ScanRequest& request, ScanCounters& counters,
                                  const ReadAheadLimits& limits)
{
    Database db;
    std::optional<NavaidWriter> writer;
    try {
        // One wait for another program's lock for the whole run, however
        // many statements meet it.
        db = Database::open(request.databasePath, std::make_shared<LockWaitBudget>());
        // A program reading the database would block every commit of the
        // run: find it now, within one busy timeout, before anything is read.
        {
            const Transaction probe(db, Transaction::Exclusive); // rolled back at once
        }
        writer.emplace(db, counters, ui, request.filters);
    } catch (const DbError& e) {
        writer.reset();
        db = Database();
        ui.failure(openFailureText(request.databasePath, e), e.what());
        ui.runEnded();
        return {ScanResult::DatabaseUnavailable, e.what(), 0, FileResults(request).close(counters)};
    }

    // Everything stored so far goes into the table before the run reports
    // how it ended, and the connection is closed so later work finds the
    // database free.
    std::optional<ScanCounters> lostFrom; // the counters before a failed commit took rows back
    auto closeDatabase = [&]() {
        auto release = [&] {
            if (writer && writer->countedBeforeLoss())
                lostFrom = writer->countedBeforeLoss();
            writer.reset();
        };
        try {
            if (writer)
                writer->finish();
        } catch (...) {
            release();
            db = Database();
            throw;
        }
        release();
        db.close();
    };

    for (CounterBox box : {CounterBox::NDB, CounterBox::NDBD, CounterBox::VOR, CounterBox::VORD, CounterBox::APT,
                           CounterBox::APTD})
        ui.showCounter(box, "0");

    int16_t filesScanned = 0;
    int refused = 0;
    // What each entry gave, for a per-file report.
    FileResults results(request);
    auto settle = [&](FileOutcome how, std::string reason = {}) {
        results.settle(how, std::move(reason), lostFrom ? *lostFrom : counters);
    };
    auto ended = [&](ScanResult result, std::string detail) {
        return ScanOutcome{result, std::move(detail), refused, results.close(counters)};
    };
    std::filesystem::path current; // the file being read, for messages
    std::string currentEntry;
    try {
        const size_t count = request.files.size();
        results.reserve(count);
        // The files are read ahead on a thread of their own; their rows are
        // written here, file by file in list order, as if read here.
        ReadAhead files(request, limits);
        auto fileComing = [&](size_t i) {
            results.begin(counters);
            ui.showFileName(request.files[i]);
            ui.yield();
            writer->checkpointIfDue();
            results.committed(writer->committedCounters());
        };
        std::optional<size_t> writing; // the file whose rows are being written
        size_t done = 0;               // files written to their end
        bool missing = false;
        if (count > 0)
            fileComing(0);
        files.run([&](FileBatch&& batch) {
            if (writing != batch.index) {
                writing = batch.index;
                currentEntry = batch.entry;
                current = batch.path;
                if (batch.status == FileReadStatus::Missing) {
                    missing = true;
                    return false;
                }
                ui.showStatus(std::to_string(filesScanned) + " of " + std::to_string(request.fileTotal) +
                              " files scanned.");
                if (batch.status == FileReadStatus::CannotOpen)
                    std::rethrow_exception(batch.error);
                ++filesScanned;
            }
            for (size_t k = 0; k < batch.entries.size(); ++k) {
                const NavaidEntry& navaid = batch.entries[k];
                if (writer->AddRow(navaid, batch.rows[k]) == AddOutcome::Failed) {
                    ++refused;
                    // Nobody else can write while a message waits for the user.
                    writer->checkpoint();
                    ui.message(kScanUnknownErrorPrefix + messageText(navaid));
                }
            }
            results.committed(writer->committedCounters());
            if (!batch.last)
                return true;
            if (batch.error)
                std::rethrow_exception(batch.error);
            settle(FileOutcome::Read);
            done = batch.index + 1;
            if (done < count)
                fileComing(done);
            return true;
        });
        if (missing) {
            closeDatabase();
            settle(FileOutcome::Missing);
            const std::string detail = "no such file: " + fileText(currentEntry, current);
            ui.failure(kScanMissingFileMessage, detail);
            ui.runEnded();
            return ended(ScanResult::MissingFile, detail);
        }
        if (done != count)
            throw std::runtime_error("the files were not all read");
        closeDatabase();
    } catch (const ScanStopped& e) {
        std::string detail = e.what();
        try {
            closeDatabase();
        } catch (const std::exception& lost) {
            detail += std::string("; ") + lost.what();
        }
        if (results.pending())
            settle(FileOutcome::NotRead);
        ui.runEnded();
        return ended(ScanResult::Stopped, detail);
    } catch (const std::exception& e) {
        try {
            closeDatabase();
        } catch (const std::exception&) {
            // Already reported below; the counters match the table again.
        }
        const std::optional<std::string> databaseText = writeFailureText(request.databasePath, e);
        if (results.pending())
            settle(databaseText ? FileOutcome::NotRead : FileOutcome::Damaged, databaseText ? "" : e.what());
        const std::string detail = databaseText || currentEntry.empty()
                                       ? std::string(e.what())
                                       : fileText(currentEntry, current) + ": " + e.what();
        ui.failure(databaseText ? *databaseText : kScanErrorMessage, detail);
        ui.runEnded();
        return ended(ScanResult::Failed, detail);
    }

    ui.showFileName("");
    ui.showStatus(kScanCompleteStatus);
    ui.runEnded();
    ui.message(kScanCompleteMessage);
    return ended(ScanResult::Completed, {});
}

} // namespace pilvane
