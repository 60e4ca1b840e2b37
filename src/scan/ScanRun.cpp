#include "ScanRun.h"

#include "BglReader.h"
#include "Platform.h"
#include "ReadAhead.h"
#include "Text.h"

#include <algorithm>
#include <optional>

namespace pilvane {

namespace {

// A failure of the database, as the run's message tells it.
std::string databaseFailureText(const std::string& doing, const std::filesystem::path& path, const DbError& e)
{
    return "Could not " + doing + " the Corvath database " + ShortenForMessage(LocationForMessages(path)) + ". " +
           DbErrorSentence(e) + " Scan will be aborted.";
}

// The database's refusal behind a failure, when no row gets past it: then
// the database is to blame and not the scenery file being read.
const DbError* runEndingDbError(const std::exception& e)
{
    const DbError* db = dynamic_cast<const DbError*>(&e);
    if (const auto* lost = dynamic_cast<const WriterError*>(&e); lost && lost->cause())
        db = &*lost->cause();
    return db && EndsTheRun(*db) ? db : nullptr;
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

} // namespace

std::filesystem::path ResolveListEntry(const ScanRequest& request, const std::string& entry)
{
    std::filesystem::path path = PathFromUtf8(entry);
    if (path.is_relative())
        path = request.programFolder / path;
    return path;
}

// ---- the per-file results ----------------------------------------------------

void ScanFileResults::reserve(size_t n)
{
    results_.reserve(n);
    starts_.reserve(n);
}

void ScanFileResults::begin(const ScanCounters& now)
{
    results_.emplace_back();
    starts_.push_back(now);
    pending_ = true;
}

void ScanFileResults::settle(FileOutcome how, std::string reason, const ScanCounters& reached)
{
    pending_ = false;
    results_.back().outcome = how;
    results_.back().reason = std::move(reason);
    results_.back().counters = reached - starts_.back();
}

void ScanFileResults::committed(const ScanCounters& held)
{
    if (!request_.onFileFinal)
        return;
    while (handedOn_ < results_.size() && !(pending_ && handedOn_ + 1 == results_.size()) &&
           (starts_[handedOn_] + results_[handedOn_].counters).Sum() <= held.Sum()) {
        request_.onFileFinal(handedOn_, results_[handedOn_]);
        ++handedOn_;
    }
}

std::vector<FileResult> ScanFileResults::close(const ScanCounters& held)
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

// ---- the run -----------------------------------------------------------------

struct ScanRun::Ending {
    ScanResult result = ScanResult::Completed;
    std::string detail;  // what went wrong, for a log or a terminal
    std::string failure; // the message the detail goes with; none when empty
    FileOutcome unsettled = FileOutcome::NotRead; // the outcome of a file still waiting for one
    std::string reason;                           // and why, when it is Damaged
};

ScanRun::ScanRun(Conversation& ui, const ScanRequest& request, ScanCounters& counters)
    : ui_(ui), request_(request), counters_(counters), results_(request)
{
}

ScanOutcome ScanRun::run(const ReadAheadLimits& limits)
{
    if (std::optional<Ending> unusable = begin())
        return end(std::move(*unusable));
    return end(readFiles(limits));
}

// Opens the database and the writer; how the run ends when it cannot.
std::optional<ScanRun::Ending> ScanRun::begin()
{
    try {
        // One wait for another program's lock for the whole run, however
        // many statements meet it.
        db_ = Database::open(request_.databasePath, std::make_shared<LockWaitBudget>());
        // A program reading the database would block every commit of the
        // run: find it now, within one busy timeout, before anything is read.
        {
            const Transaction probe(db_, Transaction::Exclusive); // rolled back at once
        }
        writer_.emplace(db_, counters_, ui_, request_.filters);
    } catch (const DbError& e) {
        db_ = Database(); // let go, not closed: nothing was written
        return Ending{ScanResult::DatabaseUnavailable, e.what(),
                      databaseFailureText("open", request_.databasePath, e), FileOutcome::NotRead, {}};
    }
    for (CounterBox box : {CounterBox::NDB, CounterBox::NDBD, CounterBox::VOR, CounterBox::VORD, CounterBox::APT,
                           CounterBox::APTD})
        ui_.showCounter(box, "0");
    return std::nullopt;
}

ScanRun::Ending ScanRun::readFiles(const ReadAheadLimits& limits)
{
    try {
        const size_t count = request_.files.size();
        results_.reserve(count);
        // The files are read ahead on a thread of their own; their rows are
        // written here, file by file in list order, as if read here.
        ReadAhead files(request_, limits);
        if (count > 0)
            fileComing(0);
        files.run([this](FileBatch&& batch) { return take(std::move(batch)); });
        if (missing_)
            return Ending{ScanResult::MissingFile, "no such file: " + fileText(currentEntry_, current_),
                          kScanMissingFileMessage, FileOutcome::Missing, {}};
        if (done_ != count)
            throw std::runtime_error("the files were not all read");
        return Ending{};
    } catch (const ScanStopped& e) {
        return Ending{ScanResult::Stopped, e.what(), {}, FileOutcome::NotRead, {}};
    } catch (const std::exception& e) {
        return failed(e);
    }
}

// The next file is about to be written: its result begins, and the table
// catches up with the clock first.
void ScanRun::fileComing(size_t index)
{
    results_.begin(counters_);
    ui_.showFileName(request_.files[index]);
    ui_.yield();
    writer_->checkpointIfDue();
    results_.committed(writer_->committedCounters());
}

// A batch of the file being written or the first of the next one; false
// stops the reading.
bool ScanRun::take(FileBatch&& batch)
{
    if (writing_ != batch.index && !fileStarts(batch))
        return false;
    write(batch);
    if (batch.last)
        fileEnded(batch);
    return true;
}

// The first batch of a file; false when there is no such file.
bool ScanRun::fileStarts(const FileBatch& batch)
{
    writing_ = batch.index;
    currentEntry_ = batch.entry;
    current_ = batch.path;
    if (batch.status == FileReadStatus::Missing) {
        missing_ = true;
        return false;
    }
    ui_.showStatus(std::to_string(filesScanned_) + " of " + std::to_string(request_.fileTotal) + " files scanned.");
    if (batch.status == FileReadStatus::CannotOpen)
        std::rethrow_exception(batch.error);
    ++filesScanned_;
    return true;
}

void ScanRun::write(const FileBatch& batch)
{
    for (size_t k = 0; k < batch.entries.size(); ++k) {
        const NavaidEntry& navaid = batch.entries[k];
        if (writer_->AddRow(navaid, batch.rows[k]) == AddOutcome::Failed) {
            ++refused_;
            // Nobody else can write while a message waits for the user.
            writer_->checkpoint();
            ui_.message(kScanUnknownErrorPrefix + messageText(navaid));
        }
    }
    results_.committed(writer_->committedCounters());
}

// The file's last batch: a fault found in it ends the run, else the file
// was read and the next one comes.
void ScanRun::fileEnded(const FileBatch& batch)
{
    if (batch.error)
        std::rethrow_exception(batch.error);
    results_.settle(FileOutcome::Read, {}, counters_);
    done_ = batch.index + 1;
    if (done_ < request_.files.size())
        fileComing(done_);
}

// A failure while reading or writing: a database no row gets past is named
// as the cause; anything else blames the file in hand, which is damaged.
ScanRun::Ending ScanRun::failed(const std::exception& e) const
{
    Ending how{ScanResult::Failed, e.what(), kScanErrorMessage, FileOutcome::Damaged, e.what()};
    if (const DbError* db = runEndingDbError(e)) {
        how.failure = databaseFailureText("write to", request_.databasePath, *db);
        how.unsettled = FileOutcome::NotRead;
        how.reason.clear();
    } else if (!currentEntry_.empty()) {
        how.detail = fileText(currentEntry_, current_) + ": " + e.what();
    }
    return how;
}

// Everything stored so far goes into the table, and the connection is
// closed so later work finds the database free.
void ScanRun::closeDatabase()
{
    std::exception_ptr failure;
    try {
        if (writer_)
            writer_->finish();
    } catch (...) {
        failure = std::current_exception();
    }
    if (writer_ && writer_->countedBeforeLoss())
        lostFrom_ = writer_->countedBeforeLoss();
    writer_.reset();
    if (failure) {
        db_ = Database();
        std::rethrow_exception(failure);
    }
    db_.close();
}

// The one way out of a run: the table gets what was counted before the
// run reports how it ended, the file in hand gets its outcome, and the user
// is told.
ScanOutcome ScanRun::end(Ending how)
{
    try {
        closeDatabase();
    } catch (const std::exception& e) {
        // A run that failed tells of that failure; the counters match the table again.
        if (how.result == ScanResult::Stopped)
            how.detail += std::string("; ") + e.what();
        else if (how.result != ScanResult::Failed)
            how = failed(e);
    }
    if (results_.pending())
        results_.settle(how.unsettled, how.reason, lostFrom_ ? *lostFrom_ : counters_);
    const bool completed = how.result == ScanResult::Completed;
    if (completed) {
        ui_.showFileName("");
        ui_.showStatus(kScanCompleteStatus);
    } else if (!how.failure.empty()) {
        ui_.failure(how.failure, how.detail);
    }
    ui_.runEnded();
    if (completed)
        ui_.message(kScanCompleteMessage);
    return ScanOutcome{how.result, std::move(how.detail), refused_, results_.close(counters_)};
}

ScanOutcome ScanFiles(Conversation& ui, const ScanRequest& request, ScanCounters& counters)
{
    return ScanFilesReadingAhead(ui, request, counters, ReadAheadLimits{});
}

ScanOutcome ScanFilesReadingAhead(Conversation& ui, const ScanRequest& request, ScanCounters& counters,
                                  const ReadAheadLimits& limits)
{
    return ScanRun(ui, request, counters).run(limits);
}

} // namespace pilvane
