#include "NavaidWriter.h"

#include "Platform.h"
#include "Text.h"

#include <cmath>

namespace pilvane {

namespace {

constexpr auto kCommitInterval = std::chrono::seconds(2);
constexpr size_t kAirportNameMax = 24;
constexpr size_t kGroupMax = 15;
constexpr int kPageCacheKiB = 16 * 1024;

// Scenery compilers pad names with NUL bytes; they count as blanks here so
// they never reach the table.
std::string trimmed(std::string_view raw)
{
    std::string s(raw);
    for (char& c : s)
        if (c == '\0')
            c = ' ';
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

bool excludedBy(const std::optional<std::string>& filter, const std::string& name)
{
    // A filter with characters outside the code page cannot occur in a name.
    return filter && !filter->empty() && ContainsNoCase(name, *filter);
}

std::optional<std::string> filterText(const std::string& typed)
{
    return Utf8ToCp1252(typed);
}

} // namespace

std::filesystem::path HostDatabasePath()
{
    return HostDatabasePath(ProgramFolder());
}

std::filesystem::path HostDatabasePath(const std::filesystem::path& folder)
{
    return folder / "kvfdb.mdb";
}

std::string FormatCoordinate(double magnitude, int degreeDigits)
{
    // Keeps the integer conversions below defined; no coordinate comes near.
    if (!(magnitude >= 0.0 && magnitude < 1e15))
        magnitude = 0.0;
    const double d = std::trunc(magnitude);
    const double f = magnitude - d;
    const double m = std::trunc(f * 60.0);
    const double s = std::floor((f * 60.0 - m) * 60.0 + 0.5);
    // Called twice for every row: plain digit arithmetic beats snprintf.
    std::string out;
    auto degrees = static_cast<uint64_t>(d);
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + degrees % 10);
        degrees /= 10;
    } while (degrees);
    if (degreeDigits > n)
        out.append(static_cast<size_t>(degreeDigits - n), '0');
    while (n)
        out += digits[--n];
    const int minutes = static_cast<int>(m);
    const int seconds = static_cast<int>(s);
    out += static_cast<char>('0' + minutes / 10);
    out += static_cast<char>('0' + minutes % 10);
    out += static_cast<char>('0' + seconds / 10);
    out += static_cast<char>('0' + seconds % 10);
    return out;
}

NavaidWriter::NavaidWriter(Database& db, ScanCounters& counters, Conversation& ui, const ExcludeFilters& filters)
    : db_(db), counters_(counters), ui_(ui), filter1_(filterText(filters.filter1)),
      filter2_(filterText(filters.filter2)), committed_(counters)
{
    // The default page cache spills to disk halfway through a large scan.
    db_.setCacheSize(kPageCacheKiB);
    insert_ = db_.prepare(kWpsInsertSql);
    begin();
}

NavaidWriter::~NavaidWriter()
{
    if (open_ && db_.inTransaction())
        try {
            db_.exec("ROLLBACK");
        } catch (const DbError&) {
        }
}

void NavaidWriter::begin()
{
    db_.exec("BEGIN IMMEDIATE");
    open_ = true;
    lastCommit_ = std::chrono::steady_clock::now();
}

void NavaidWriter::commit()
{
    if (!db_.inTransaction()) {
        restoreCommittedCounters();
        open_ = false;
        throw WriterError("the database dropped the rows added since they were last saved");
    }
    try {
        db_.exec("COMMIT");
    } catch (const DbError&) {
        if (db_.inTransaction())
            db_.exec("ROLLBACK");
        restoreCommittedCounters();
        open_ = false;
        throw;
    }
    open_ = false;
    committed_ = counters_;
}

void NavaidWriter::checkpointIfDue()
{
    if (std::chrono::steady_clock::now() - lastCommit_ >= kCommitInterval)
        checkpoint();
}

void NavaidWriter::checkpoint()
{
    commit();
    begin();
}

void NavaidWriter::finish()
{
    if (open_)
        commit();
    insert_ = Statement();
}

void NavaidWriter::restoreCommittedCounters()
{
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
    std::string name;
    switch (entry.Kind) {
    case 'V':
        name = trimmed(entry.Name) + " (" + trimmed(entry.Ident) + ")";
        break;
    case 'A':
        name = trimmed(entry.Name);
        if (!name.empty() && name.back() == '-')
            return AddOutcome::Skipped;
        if (excludedBy(filter2_, name) || excludedBy(filter1_, name))
            return AddOutcome::Skipped;
        if (name.size() > kAirportNameMax)
            name.resize(kAirportNameMax);
        break;
    default:
        name = trimmed(entry.Name);
        break;
    }

    std::optional<DbError> refused;
    try {
        insert_.bind(1, Cp1252ToUtf8(name));
        if (entry.SourceFile != groupSource_) {
            // A path that is not UTF-8 would make the row unreadable to other programs.
            groupSource_ = entry.SourceFile;
            group_ = Utf8Left(ToValidUtf8(entry.SourceFile), kGroupMax);
        }
        insert_.bind(2, group_);
        insert_.bind(3, std::string_view(&entry.Kind, 1));
        insert_.bind(4, int64_t{entry.Latitude < 0 ? 0 : -1});
        insert_.bind(5, int64_t{entry.Longitude < 0 ? -1 : 0});
        insert_.bind(6, FormatCoordinate(std::fabs(static_cast<double>(entry.Latitude)), 2));
        insert_.bind(7, FormatCoordinate(std::fabs(static_cast<double>(entry.Longitude)), 3));
        if (entry.Kind == 'A')
            insert_.bind(8, int64_t{0});
        else
            insert_.bind(8, entry.Frequency);
        // A rescan refuses nearly every row as a duplicate: no exception for that.
        refused = insert_.tryExecute();
    } catch (const DbError& e) {
        insert_.reset();
        refused = e;
    }

    AddOutcome outcome = AddOutcome::Added;
    if (refused && refused->isDuplicateKey()) {
        outcome = AddOutcome::Duplicate;
    } else if (refused) {
        // Disk full and I/O errors can make the engine drop the whole
        // transaction; the rows counted since the last commit are gone.
        if (!db_.inTransaction()) {
            open_ = false;
            restoreCommittedCounters();
            throw WriterError(std::string("the database dropped the rows added since they were last saved: ") +
                                  refused->what(),
                              refused);
        }
        // No row can be stored on a full disk or past another program's
        // lock: that ends the run instead of refusing row after row.
        if (refused->isDiskFull() || refused->isBusy())
            throw *refused;
        lastError_ = refused->what();
        outcome = AddOutcome::Failed;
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
