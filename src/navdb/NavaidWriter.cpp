#include "NavaidWriter.h"

namespace pilvane {

namespace {

constexpr auto kCommitInterval = std::chrono::seconds(2);

} // namespace

NavaidWriter::NavaidWriter(Database& db, ScanCounters& counters, Conversation& ui, const ExcludeFilters& filters)
    : db_(db), counters_(counters), ui_(ui), exclusions_(filters), committed_(counters)
{
    db_.setCacheSize(kWpsPageCacheKiB);
    inserter_.emplace(db_);
    begin();
}

void NavaidWriter::begin()
{
    transaction_.emplace(db_);
    lastCommit_ = Now();
}

void NavaidWriter::commit()
{
    if (!db_.inTransaction()) {
        transaction_.reset();
        restoreCommittedCounters();
        throw WriterError("the database dropped the rows added since they were last saved");
    }
    try {
        transaction_->commit();
    } catch (const DbError&) {
        transaction_.reset(); // rolls back what the engine still holds
        restoreCommittedCounters();
        throw;
    }
    transaction_.reset();
    committed_ = counters_;
}

void NavaidWriter::checkpointIfDue()
{
    if (Now() - lastCommit_ >= kCommitInterval)
        checkpoint();
}

void NavaidWriter::checkpoint()
{
    commit();
    begin();
}

void NavaidWriter::finish()
{
    if (transaction_)
        commit();
    inserter_.reset();
}

void NavaidWriter::restoreCommittedCounters()
{
    beforeLoss_ = counters_;
    counters_ = committed_;
    ui_.showCounter(CounterBox::NDB, std::to_string(counters_.NDB));
    ui_.showCounter(CounterBox::NDBD, std::to_string(counters_.NDBD));
    ui_.showCounter(CounterBox::VOR, std::to_string(counters_.VOR));
    ui_.showCounter(CounterBox::VORD, std::to_string(counters_.VORD));
    ui_.showCounter(CounterBox::APT, std::to_string(counters_.APT));
    ui_.showCounter(CounterBox::APTD, std::to_string(counters_.APTD));
}

void NavaidWriter::count(CounterBox box, int32_t& counter)
{
    ++counter;
    ui_.showCounter(box, std::to_string(counter));
}

AddOutcome NavaidWriter::AddNavaid(const NavaidEntry& entry)
{
    if (entry.SourceFile != groupSource_) {
        groupSource_ = entry.SourceFile;
        group_ = WpsGroupText(entry.SourceFile);
    }
    return AddRow(entry, BuildWpsRow(entry, group_, exclusions_));
}

AddOutcome NavaidWriter::AddRow(const NavaidEntry& entry, const std::optional<WpsRow>& row)
{
    if (!row)
        return AddOutcome::Skipped;

    WpsInsertOutcome inserted = inserter_->insert(*row);
    AddOutcome outcome = AddOutcome::Added;
    switch (inserted.result) {
    case WpsInsertResult::Added:
        break;
    case WpsInsertResult::Duplicate:
        outcome = AddOutcome::Duplicate;
        break;
    case WpsInsertResult::Failed: {
        const DbError& refused = *inserted.error;
        // Disk full and I/O errors can make the engine drop the whole
        // transaction; the rows counted since the last commit are gone.
        if (!db_.inTransaction()) {
            transaction_.reset();
            restoreCommittedCounters();
            throw WriterError(std::string("the database dropped the rows added since they were last saved: ") +
                                  refused.what(),
                              refused);
        }
        if (EndsTheRun(refused))
            throw refused;
        outcome = AddOutcome::Failed;
        break;
    }
    }

    switch (outcome) {
    case AddOutcome::Added:
        if (entry.Kind == 'N')
            count(CounterBox::NDB, counters_.NDB);
        else if (entry.Kind == 'V')
            count(CounterBox::VOR, counters_.VOR);
        else
            count(CounterBox::APT, counters_.APT);
        break;
    case AddOutcome::Duplicate:
        if (entry.Kind == 'N')
            count(CounterBox::NDBD, counters_.NDBD);
        else if (entry.Kind == 'V')
            count(CounterBox::VORD, counters_.VORD);
        else
            count(CounterBox::APTD, counters_.APTD);
        break;
    case AddOutcome::Failed:
    case AddOutcome::Skipped:
        break;
    }

    if (counters_.Sum() % 100 == 0) {
        ui_.yield();
        checkpointIfDue();
    }
    return outcome;
}

} // namespace pilvane
