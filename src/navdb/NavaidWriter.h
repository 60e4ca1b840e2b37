// The navaid table WPS of the host database and the writer that adds one
// decoded navaid to it.
#pragma once

#include "Conversation.h"
#include "HostDb.h"
#include "NavaidEntry.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pilvane {

// The host database beside the program.
std::filesystem::path HostDatabasePath();
std::filesystem::path HostDatabasePath(const std::filesystem::path& folder);

enum class AddOutcome { Added = 0, Duplicate = 1, Failed = 2, Skipped = 3 };

struct ScanCounters {
    int32_t NDB = 0, VOR = 0, APT = 0;
    int32_t NDBD = 0, VORD = 0, APTD = 0;
    int64_t Sum() const { return int64_t{NDB} + VOR + APT + NDBD + VORD + APTD; }
    bool operator==(const ScanCounters&) const = default;
};

// The two exclude texts of the main window, as typed (UTF-8).
struct ExcludeFilters {
    std::string filter1;
    std::string filter2;
};

// Degrees, minutes and seconds digits of a non-negative magnitude; the
// degrees take at least degreeDigits digits.
std::string FormatCoordinate(double magnitude, int degreeDigits);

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
// few seconds and on finish(); rows are never committed one by one.
class NavaidWriter {
public:
    NavaidWriter(Database& db, ScanCounters& counters, Conversation& ui, const ExcludeFilters& filters);
    ~NavaidWriter(); // rolls back what was not committed

    AddOutcome AddNavaid(const NavaidEntry& entry);
    // The engine's text for the last Failed outcome.
    const std::string& lastError() const { return lastError_; }

    // Commits when the last commit is older than the interval.
    void checkpointIfDue();
    // Commits now and goes on in a new transaction.
    void checkpoint();
    // Commits and ends; the writer accepts no more entries.
    void finish();

private:
    void begin();
    void commit();
    void count(CounterBox box, int32_t& counter);
    void restoreCommittedCounters();

    Database& db_;
    ScanCounters& counters_;
    Conversation& ui_;
    std::optional<std::string> filter1_, filter2_; // Windows-1252; nothing matches nothing
    Statement insert_;
    bool open_ = false;
    ScanCounters committed_;
    std::chrono::steady_clock::time_point lastCommit_;
    std::string lastError_;
    std::string groupSource_, group_; // the Group text of the file being read
};

} // namespace pilvane
