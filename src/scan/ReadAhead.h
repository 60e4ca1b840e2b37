// Reading the scan's files ahead of the database: a second thread opens and
// decodes the list's files in order and hands them to the thread that owns
// the connection through a queue bounded in files and in bytes.
#pragma once

#include "BglReader.h"
#include "NavaidEntry.h"
#include "ScanRun.h"
#include "WpsRow.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pilvane {

// How a list entry's reading ended.
enum class FileReadStatus {
    Read,       // decoded to its end
    Missing,    // no plain, visible file at that path
    CannotOpen, // there, but the system refused to open it
    Damaged,    // decoding stopped at a fault; the entries before it were handed on
};

// A list entry's decoded entries, or a part of them: a file too big for one
// batch arrives in several, in order, the last one saying how it ended.
struct FileBatch {
    size_t index = 0;           // position in the list
    std::string entry;          // the list entry, as written in the list
    std::filesystem::path path; // where it was read from
    bool first = true;          // the file's first batch
    bool last = true;           // the file's last batch: status and error are final
    FileReadStatus status = FileReadStatus::Read;
    std::string reason;       // what went wrong, when the status is not Read
    std::exception_ptr error; // the failure itself, rethrown where the file's rows are written
    std::vector<NavaidEntry> entries;
    // Each entry's row as the writer would build it (nothing: an airport
    // left out), made here so that the writing thread only writes.
    std::vector<std::optional<WpsRow>> rows;
    size_t bytes = 0; // memory the entries and rows hold
};

struct ReadAheadLimits {
    size_t files = 32;              // batches waiting in the queue
    size_t bytes = 8 << 20;         // memory of the entries waiting in the queue
    size_t batchBytes = 512 << 10;  // a batch is handed on once its entries hold this much
    // Test hook: called on the reading thread after a file's last batch was handed on.
    std::function<void(size_t index)> onFileQueued;
};

// Memory a decoded entry and its row hold, their strings' buffers included.
size_t EntryBytes(const NavaidEntry& e, const std::optional<WpsRow>& row);

// Resolves, opens and decodes the entries from `from` on, handing each file
// in batches to take; stops after a file that is not Read or when take
// returns false. Exceptions thrown by take pass through unchanged.
void ReadListFiles(const ScanRequest& request, const ReadAheadLimits& limits,
                   const std::function<bool(FileBatch&&)>& take);

// The queue between the reading thread and the writing one.
class BatchQueue {
public:
    explicit BatchQueue(const ReadAheadLimits& limits) : limits_(limits) {}

    // Blocks while the queue is full; false once the consumer has stopped.
    bool push(FileBatch&& batch);
    // The producer is done: pop returns nothing once the queue is empty.
    void finish();
    // The next batch; blocks while the queue is empty and the producer busy.
    std::optional<FileBatch> pop();
    // The consumer is done: wakes and refuses the producer.
    void stop();

private:
    const ReadAheadLimits& limits_;
    std::mutex mutex_;
    std::condition_variable added_; // the writer waits on it
    std::condition_variable freed_; // the reader waits on it
    std::deque<FileBatch> batches_;
    size_t bytes_ = 0;
    bool finished_ = false;
    bool stopped_ = false;
};

// The files of a request read on a thread of its own (none for a single
// file: then the batches reach the consumer as they are read). The thread
// is stopped and joined whenever the object goes away.
class ReadAhead {
public:
    ReadAhead(const ScanRequest& request, const ReadAheadLimits& limits);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Hands every batch in list order to take until it returns false, the
    // list ends, or a file's reading fails; take's exceptions pass through.
    void run(const std::function<bool(FileBatch&&)>& take);

private:
    void handOnFailure(size_t next, bool partial);
    void stopAndJoin() noexcept;

    const ScanRequest& request_;
    const ReadAheadLimits& limits_;
    BatchQueue queue_;
    std::thread reader_;
};

} // namespace pilvane
