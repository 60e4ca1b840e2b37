#include "ReadAhead.h"

#include "BglReader.h"
#include "Platform.h"

#include <utility>

namespace pilvane {

size_t EntryBytes(const NavaidEntry& e, const std::optional<WpsRow>& row)
{
    // Short strings live inside their object; longer ones hold a buffer of their own.
    auto heap = [](const std::string& s) { return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0; };
    size_t bytes = sizeof(NavaidEntry) + sizeof(std::optional<WpsRow>) + heap(e.Ident) + heap(e.Name) +
                   heap(e.SourceFile);
    if (row)
        bytes += heap(row->Name) + heap(row->Group) + heap(row->Type) + heap(row->Lat) + heap(row->Lon);
    return bytes;
}

namespace {

// What an exception out of a file's walk says.
std::string FailureReason(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

// Reads the listed files in order, handing each one's batches to take.
class ListReader {
public:
    ListReader(const ScanRequest& request, const ReadAheadLimits& limits,
               const std::function<bool(FileBatch&&)>& take)
        : request_(request), limits_(limits), take_(take), exclusions_(request.filters)
    {
    }

    // false: the run ends here (the taker said so, or the file could not be read).
    bool readFile(size_t i)
    {
        FileBatch batch;
        batch.index = i;
        batch.entry = request_.files[i];
        batch.path = ResolveListEntry(request_, batch.entry);
        takeFailed_ = false;

        if (!IsPlainFile(batch.path)) {
            batch.status = FileReadStatus::Missing;
            handLast(std::move(batch), i);
            return false;
        }
        RandomAccessFile file;
        std::string error;
        if (!file.open(batch.path, error)) {
            batch.status = FileReadStatus::CannotOpen;
            batch.reason = error;
            batch.error = std::make_exception_ptr(BglError(error));
            handLast(std::move(batch), i);
            return false;
        }
        if (!walk(file, batch))
            return false;
        file.close();
        const bool ok = batch.status == FileReadStatus::Read;
        return handLast(std::move(batch), i) && ok;
    }

private:
    // An exception out of take is no damage in the file.
    bool hand(FileBatch&& batch)
    {
        try {
            return take_(std::move(batch));
        } catch (...) {
            takeFailed_ = true;
            throw;
        }
    }

    // The file's last batch; the file counts as queued once it is taken.
    bool handLast(FileBatch&& batch, size_t i)
    {
        if (!hand(std::move(batch)))
            return false;
        if (limits_.onFileQueued)
            limits_.onFileQueued(i);
        return true;
    }

    // Fills batch in place; a full batch goes on and a new one with the same
    // file takes its place. Damage is noted in the batch in hand. false: the
    // taker wants no more.
    bool walk(RandomAccessFile& file, FileBatch& batch)
    {
        struct StopReading {};
        const std::string group = WpsGroupText(batch.entry);
        try {
            ReadBglFile(file, [&](NavaidEntry& navaid) {
                std::optional<WpsRow> row = BuildWpsRow(navaid, group, exclusions_);
                batch.bytes += EntryBytes(navaid, row);
                batch.entries.push_back(std::move(navaid));
                batch.rows.push_back(std::move(row));
                if (batch.bytes < limits_.batchBytes)
                    return;
                FileBatch next;
                next.index = batch.index;
                next.entry = batch.entry;
                next.path = batch.path;
                next.first = false;
                batch.last = false;
                if (!hand(std::exchange(batch, std::move(next))))
                    throw StopReading{};
            });
        } catch (const StopReading&) {
            return false;
        } catch (...) {
            if (takeFailed_)
                throw;
            batch.status = FileReadStatus::Damaged;
            batch.error = std::current_exception();
            batch.reason = FailureReason(batch.error);
        }
        return true;
    }

    const ScanRequest& request_;
    const ReadAheadLimits& limits_;
    const std::function<bool(FileBatch&&)>& take_;
    const AirportExclusions exclusions_;
    bool takeFailed_ = false;
};

} // namespace

void ReadListFiles(const ScanRequest& request, const ReadAheadLimits& limits,
                   const std::function<bool(FileBatch&&)>& take)
{
    ListReader reader(request, limits, take);
    for (size_t i = 0; i < request.files.size(); ++i)
        if (!reader.readFile(i))
            return;
}

// ---- the queue ---------------------------------------------------------------

bool BatchQueue::push(FileBatch&& batch)
{
    std::unique_lock lock(mutex_);
    // One batch always fits, however big, so a large one cannot wait for ever.
    freed_.wait(lock, [&] {
        return stopped_ || batches_.empty() ||
               (batches_.size() < limits_.files && bytes_ + batch.bytes <= limits_.bytes);
    });
    if (stopped_)
        return false;
    bytes_ += batch.bytes;
    batches_.push_back(std::move(batch));
    added_.notify_one();
    return true;
}

void BatchQueue::finish()
{
    const std::lock_guard lock(mutex_);
    finished_ = true;
    added_.notify_all();
}

std::optional<FileBatch> BatchQueue::pop()
{
    std::unique_lock lock(mutex_);
    added_.wait(lock, [&] { return !batches_.empty() || finished_; });
    if (batches_.empty())
        return std::nullopt;
    FileBatch batch = std::move(batches_.front());
    batches_.pop_front();
    bytes_ -= batch.bytes;
    // A reader that is well ahead waits for the queue to drain by half rather
    // than waking for every file the writer takes.
    if (batches_.empty() || (batches_.size() <= limits_.files / 2 && bytes_ <= limits_.bytes / 2))
        freed_.notify_one();
    return batch;
}

void BatchQueue::stop()
{
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    batches_.clear();
    bytes_ = 0;
    freed_.notify_all();
}

// ---- the reading thread ------------------------------------------------------

ReadAhead::ReadAhead(const ScanRequest& request, const ReadAheadLimits& limits)
    : request_(request), limits_(limits), queue_(limits)
{
    if (request_.files.size() < 2)
        return;
    reader_ = std::thread([this] {
        // Nothing escapes this thread: a failure reaches the writer as the
        // outcome of the file being read.
        size_t next = 0;     // the file whose batches come next
        bool partial = false; // some of its batches are queued already
        try {
            ReadListFiles(request_, limits_, [&](FileBatch&& batch) {
                next = batch.last ? batch.index + 1 : batch.index;
                partial = !batch.last;
                return queue_.push(std::move(batch));
            });
        } catch (...) {
            // Without memory even for this, the writer finds the list cut short.
            try {
                handOnFailure(next, partial);
            } catch (...) {
            }
        }
        queue_.finish();
    });
}

// Called while the failure is being handled: the file being read when it
// came ends with it.
void ReadAhead::handOnFailure(size_t next, bool partial)
{
    if (next >= request_.files.size())
        return;
    FileBatch failed;
    failed.index = next;
    failed.entry = request_.files[next];
    failed.path = ResolveListEntry(request_, failed.entry);
    failed.first = !partial;
    failed.status = FileReadStatus::Damaged;
    failed.error = std::current_exception();
    queue_.push(std::move(failed));
}

ReadAhead::~ReadAhead()
{
    stopAndJoin();
}

void ReadAhead::stopAndJoin() noexcept
{
    queue_.stop();
    if (reader_.joinable())
        reader_.join();
}

void ReadAhead::run(const std::function<bool(FileBatch&&)>& take)
{
    if (!reader_.joinable()) {
        ReadListFiles(request_, limits_, take);
        return;
    }
    while (std::optional<FileBatch> batch = queue_.pop())
        if (!take(std::move(*batch)))
            break;
    stopAndJoin();
}

} // namespace pilvane
