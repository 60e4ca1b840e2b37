// The navaid table WPS of the host database and the writer that adds one
// decoded navaid to it.
#pragma once

#include "Clock.h"
#include "Conversation.h"
#include "HostDb.h"
#include "NavaidEntry.h"
#include "WpsInserter.h"
#include "WpsRow.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace pilvane {

enum class AddOutcome { Added = 0, Duplicate = 1, Failed = 2, Skipped = 3 };

struct ScanCounters {
    int32_t NDB = 0, VOR = 0, APT = 0;
    int32_t NDBD = 0, VORD = 0, APTD = 0;
    int64_t Sum() const { return int64_t{NDB} + VOR + APT + NDBD + VORD + APTD; }
    bool operator==(const ScanCounters&) const = default;
};

// Raised when the open transaction was lost: the rows since the last commit
// are gone and the counters have been put back to match the table.
class WriterError : public std::runtime_error {
public:
    explicit WriterError(const std::string& what, std::optional<DbError> cause = std::nullopt)
        : std::runtime_error(what), cause_(std::move(cause))
    {
    }
    // The engine's refusal that lost the transaction, when one is known.
    const std::optional<DbError>& cause() const noexcept { return cause_; }

private:
    std::optional<DbError> cause_;
};

// Adds entries to WPS inside one open transaction that is committed every
// two seconds (by Now()) and on finish(); rows are never committed one by one.
class NavaidWriter {
public:
    NavaidWriter(Database& db, ScanCounters& counters, Conversation& ui, const ExcludeFilters& filters);
    ~NavaidWriter() = default; // the open transaction rolls back what was not committed

    AddOutcome AddNavaid(const NavaidEntry& entry);
    // The same with the entry's row built beforehand (BuildWpsRow with the
    // same exclude texts and the Group text of entry.SourceFile); nothing
    // for an airport left out.
    AddOutcome AddRow(const NavaidEntry& entry, const std::optional<WpsRow>& row);

    // Commits when the last commit is older than the interval.
    void checkpointIfDue();
    // Commits now and goes on in a new transaction.
    void checkpoint();
    // Commits and ends; the writer accepts no more entries.
    void finish();

    // The counters as the last commit left them: what the table holds.
    const ScanCounters& committedCounters() const noexcept { return committed_; }
    // The counters just before rows were lost to a failed commit, if ever.
    const std::optional<ScanCounters>& countedBeforeLoss() const noexcept { return beforeLoss_; }

private:
    void begin();
    void commit();
    void count(CounterBox box, int32_t& counter);
    void restoreCommittedCounters();

    Database& db_;
    ScanCounters& counters_;
    Conversation& ui_;
    AirportExclusions exclusions_;
    std::optional<WpsInserter> inserter_;
    std::optional<Transaction> transaction_; // the open one; none after finish() or a loss
    ScanCounters committed_;
    std::optional<ScanCounters> beforeLoss_;
    Clock::time_point lastCommit_;
    std::string groupSource_, group_; // the Group text of the file being read
};

} // namespace pilvane
