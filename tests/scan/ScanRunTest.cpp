/*
 * Drives whole scans of small generated .bgl files against an SQLite database in a temporary
 * folder, then checks the window's log, the counters, the stored rows and the CSV report. A
 * scripted window records what the run shows, and its callbacks let a test look at the database,
 * hold the writer back or throw in mid-run. One base fixture supplies the folder, database, window
 * and counters; two derived ones add reading ahead on a second thread and per-file results. A test
 * that runs several scans replaces the window between them, and mostly rebuilds the database too,
 * so that earlier rows don't turn up as duplicates.
 */
#include "ScanRun.h"
#include "ScanReport.h"
#include "BglTestUtil.h"
#include "FakeClock.h"
#include "NewerBglWriter.h"
#include "ReadAhead.h"
#include "ScriptedConversation.h"
#include "ShortBusyTimeout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <sys/stat.h>

namespace pilvane {
namespace {

using test::BglContent;
using test::BuildBgl;
using test::TempDir;

// The texts of the scan as the user reads them, letter for letter.
TEST(ScanTexts, AreWordedExactly)
{
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
    // addresses.
    EXPECT_STREQ(kScanMissingFileMessage, "File error. Path to file not correct. Scan will be aborted.");
    EXPECT_STREQ(kScanErrorMessage, "There was an error processing the *.bgl file listed. Please make sure all .bgl "
                                    "files exist in the specified path.");
    // Ends in a blank because the name of the refused row is appended directly to it.
    EXPECT_STREQ(kScanUnknownErrorPrefix, "Uknown error on ");
    EXPECT_STREQ(kScanCompleteStatus, "Scan complete!");
    EXPECT_STREQ(kScanCompleteMessage, "Scan complete! NAVAIDs in your selected BGLs have been added to your database.");
}

// prefix, then middle, then the number, built by appending (GCC 12 warns
// wrongly about "text" + std::string at -O3).
std::string Numbered(const std::string& prefix, int i, const char* middle = "")
{
    // The number goes last although middle is the last parameter: Numbered("A", 0, " NDB ") gives
    // "A NDB 0", the form in which the tests look for stored names.
    std::string s = prefix;
    s += middle;
    s += std::to_string(i);
    return s;
}

// GoogleTest builds a new fixture object for each test, so folder, database, window and counters
// start fresh there. Within one test they carry over from scan to scan, except for the counters,
// which scan() clears.
class ScanRunTest : public ::testing::Test {
protected:
    void SetUp() override { test::MakeHostDb(dbPath); }

    // A file with `ndbs` NDBs and `airports` section-A airports, named after tag.
    std::string scenery(const std::string& name, const std::string& tag, int ndbs, int airports = 0)
    {
        // Each entry gets its own latitude, north for NDBs and south for airports, so the rows of
        // one file don't collide on the unique key. Two files made with the same tag do repeat
        // each other's rows, whatever their file names, and tests use this to produce duplicates.
        BglContent c;
        for (int i = 0; i < ndbs; ++i)
            c.ndbs.push_back({Numbered("N", i), Numbered(tag, i, " NDB "), test::PackLat(10 + i),
                              test::PackLon(20)});
        for (int i = 0; i < airports; ++i)
            c.airportsA.push_back({Numbered(tag, i, " FIELD "), test::PackLat(-10 - i), test::PackLon(-20)});
        const auto path = dir / name;
        BuildBgl(c).save(path);
        return path.string();
    }

    // A file whose second NDB has a frequency digit above 9.
    std::string damaged(const std::string& name)
    {
        // The order matters: the good entry comes first, so a scan of this file stores one row,
        // "GOOD", before it fails on the second.
        BglContent c;
        c.ndbs.push_back({"OK", "GOOD", 0, 0});
        c.ndbs.push_back({"BAD", "BAD", 0, 0, {0x3A, 0x03, 0x00}});
        BuildBgl(c).save(dir / name);
        return (dir / name).string();
    }

    // Runs the list against dbPath with the temporary folder as program folder, which is where
    // relative entries are looked up. The counters are cleared first, so after the call they
    // belong to this run alone.
    ScanOutcome scan(std::vector<std::string> files, ExcludeFilters filters = {})
    {
        ScanRequest r;
        r.files = std::move(files);
        // The total is a 16-bit value, so a list passed here must stay within 32,767 files.
        r.fileTotal = static_cast<int16_t>(r.files.size());
        r.filters = std::move(filters);
        r.databasePath = dbPath;
        r.programFolder = dir.path();
        counters = {};
        return ScanFiles(window, r, counters);
    }

    // Must stay above dbPath: members are initialised in the order of declaration, and dbPath is
    // built from dir.
    TempDir dir;
    std::filesystem::path dbPath = dir / "kvfdb.mdb";
    test::ScriptedConversation window;
    ScanCounters counters;
};

// The files hold 3 + 1 + 0 NDBs and 2 + 0 + 1 airports, which gives the 4, 3 and 7 expected below.
TEST_F(ScanRunTest, CompleteRunCountsFilesAndReportsAfterEnablingExit)
{
    const auto a = scenery("a.bgl", "A", 3, 2);
    const auto b = scenery("b.bgl", "B", 1);
    const auto c = scenery("c.bgl", "C", 0, 1);
    // -1 can't be a row count, so the check below also fails if no message ever came.
    int64_t rowsWhenReported = -1;
    window.onMessage = [&](const std::string&) { rowsWhenReported = test::CountRows(dbPath); };

    const ScanOutcome outcome = scan({a, b, c});

    EXPECT_EQ(outcome.result, ScanResult::Completed);
    // The number shown is that of the files finished before the current one. The third file
    // therefore shows "2 of 3", and the completion text takes the place of "3 of 3".
    EXPECT_EQ(window.statuses(), (std::vector<std::string>{"0 of 3 files scanned.", "1 of 3 files scanned.",
                                                           "2 of 3 files scanned.", "Scan complete!"}));
    // Guards the index below: size() is unsigned, so size() - 2 on a log of fewer than two lines
    // would wrap around to a huge value.
    ASSERT_GE(window.log.size(), 3u);
    // On success the window is told that the run has ended before the message appears. Runs that
    // stop early do it the other way round: message first, then "ended".
    EXPECT_EQ(window.log[window.log.size() - 2], "ended");
    EXPECT_EQ(window.log.back(), std::string("message:") + kScanCompleteMessage);
    EXPECT_EQ(window.messages().size(), 1u);
    EXPECT_EQ(window.fileName, "");
    EXPECT_EQ(window.box(CounterBox::NDB), "4");
    EXPECT_EQ(window.box(CounterBox::APT), "3");
    EXPECT_EQ(window.box(CounterBox::VOR), "0");
    EXPECT_EQ(window.box(CounterBox::NDBD), "0");
    EXPECT_EQ(rowsWhenReported, 7) << "every row must be stored before the run reports";

    const auto rows = test::ReadRows(dbPath);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].Name, "A NDB 0");
    // Group holds the first 15 characters of the path.
    EXPECT_EQ(rows[0].Group, a.substr(0, 15));
    // Rows 0 to 2 are the NDBs of the first file, so row 3 is its first airport.
    EXPECT_EQ(rows[3].Type, "A");

    // A second run of two files starts its count again and finds duplicates.
    window = test::ScriptedConversation();
    EXPECT_EQ(scan({a, b}).result, ScanResult::Completed);
    EXPECT_EQ(window.statuses().front(), "0 of 2 files scanned.");
    // The second run meets its 3 + 1 NDBs and 2 airports already stored. All six are counted as
    // duplicates and the table stays at 7 rows.
    EXPECT_EQ(window.box(CounterBox::NDBD), "4");
    EXPECT_EQ(window.box(CounterBox::APTD), "2");
    EXPECT_EQ(window.box(CounterBox::NDB), "0");
    EXPECT_EQ(test::CountRows(dbPath), 7);
}

// A name that doesn't exist, a folder and a hidden file are all treated as missing. The run ends
// at that entry, and the rows of the file before it remain.
TEST_F(ScanRunTest, MissingEntryEndsTheRunKeepingEarlierRows)
{
    const auto a = scenery("a.bgl", "A", 2);
    const auto c = scenery("c.bgl", "C", 2);
    std::filesystem::create_directory(dir / "folder.bgl");
    test::MakeHidden(scenery(".hidden.bgl", "H", 1));
    const std::string missingCases[] = {(dir / "gone.bgl").string(), (dir / "folder.bgl").string(),
                                        (dir / ".hidden.bgl").string()};
    for (const std::string& missing : missingCases) {
        SCOPED_TRACE(missing);
        // Without a new database the second case would find a.bgl's rows already present, and the
        // row counts would no longer show what this run stored.
        std::filesystem::remove(dbPath);
        test::MakeHostDb(dbPath);
        window = test::ScriptedConversation();
        int64_t rowsWhenReported = -1;
        // Set after the window is replaced, since the assignment overwrites the whole object.
        // Counting inside the callback shows what is stored while the message is still up.
        window.onMessage = [&](const std::string&) { rowsWhenReported = test::CountRows(dbPath); };

        EXPECT_EQ(scan({a, missing, c}).result, ScanResult::MissingFile);
        EXPECT_EQ(window.messages(), std::vector<std::string>{kScanMissingFileMessage});
        EXPECT_EQ(rowsWhenReported, 2);
        // The progress text of the file before the missing one stays.
        EXPECT_EQ(window.status, "0 of 3 files scanned.");
        // The window gets the name before the file is looked up, so the missing entry is the one
        // left on display.
        EXPECT_EQ(window.fileName, missing);
        EXPECT_TRUE(window.ended);
        EXPECT_EQ(window.log.back(), "ended");
        EXPECT_EQ(test::CountRows(dbPath), 2) << "the third file must not be read";
    }
}

// The counter boxes are filled before the first file is looked for. The progress text comes only
// once a file has been found, so none appears here.
TEST_F(ScanRunTest, FirstEntryMissingStillShowsZeroCounters)
{
    EXPECT_EQ(scan({(dir / "gone.bgl").string()}).result, ScanResult::MissingFile);
    for (CounterBox b : {CounterBox::NDB, CounterBox::NDBD, CounterBox::VOR, CounterBox::VORD, CounterBox::APT,
                         CounterBox::APTD})
        EXPECT_EQ(window.box(b), "0");
    EXPECT_TRUE(window.statuses().empty());
}

// Two rows come from a.bgl and one from the good entry of bad.bgl, which makes 3. The file after
// the damaged one adds nothing.
TEST_F(ScanRunTest, DecodingFailureStopsTheRunAfterStoringEarlierEntries)
{
    const auto a = scenery("a.bgl", "A", 2);
    damaged("bad.bgl"); // one good NDB, then the bad one
    const auto d = scenery("d.bgl", "D", 2);
    int64_t rowsWhenReported = -1;
    window.onMessage = [&](const std::string&) { rowsWhenReported = test::CountRows(dbPath); };

    const ScanOutcome outcome = scan({a, (dir / "bad.bgl").string(), d});

    EXPECT_EQ(outcome.result, ScanResult::Failed);
    // Finding the text at position 0 means that the detail starts with it. The byte position that
    // follows is left unchecked. The user's message is the general one; the file and the reason
    // are in the detail.
    EXPECT_EQ(outcome.detail.find((dir / "bad.bgl").string() + ": NDB frequency digit above 9 (at byte "), 0u)
        << outcome.detail;
    EXPECT_EQ(window.messages(), std::vector<std::string>{kScanErrorMessage});
    EXPECT_EQ(rowsWhenReported, 3);
    EXPECT_EQ(window.box(CounterBox::NDB), "3");
    EXPECT_EQ(window.fileName, (dir / "bad.bgl").string());
    EXPECT_TRUE(window.ended);
    EXPECT_EQ(test::CountRows(dbPath), 3);
}

// The CHECK constraint refuses one name, which makes a row fail for a reason other than a
// duplicate key. The run reports it and carries on with the rows after it.
TEST_F(ScanRunTest, RefusedRowIsReportedWithItsUntrimmedNameAndTheRunGoesOn)
{
    std::filesystem::remove(dbPath);
    test::MakeHostDb(dbPath, "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT, \"Group\" TEXT, Type TEXT, "
                             "NS INTEGER, WE INTEGER, Lat TEXT, Lon TEXT, Frequency NUMERIC, "
                             "CHECK (Name <> 'A NDB 1'));"
                             "CREATE UNIQUE INDEX WPS_Key ON WPS(Name, Type, Lat, Lon);");
    const auto a = scenery("a.bgl", "A", 3);
    const auto b = scenery("b.bgl", "B", 1);
    int64_t rowsAtFirstMessage = -1;
    window.onMessage = [&](const std::string&) {
        // Only the first message is of interest; the completion message comes later and would
        // overwrite the count with 3.
        if (rowsAtFirstMessage < 0)
            rowsAtFirstMessage = test::CountRows(dbPath);
    };

    EXPECT_EQ(scan({a, b}).result, ScanResult::Completed);
    ASSERT_EQ(window.messages().size(), 2u);
    // The message carries the name at its full width of 24: "A NDB 1" has 7 characters, so 17
    // blanks follow. The constraint compares against the name without blanks and still matches, so
    // the row itself is written trimmed.
    EXPECT_EQ(window.messages()[0], std::string(kScanUnknownErrorPrefix) + "A NDB 1" + std::string(17, ' '));
    EXPECT_EQ(window.messages()[1], kScanCompleteMessage);
    // The one row is "A NDB 0", which precedes the refused one. In the end "A NDB 2" and "B NDB 0"
    // join it, for a total of 3.
    EXPECT_EQ(rowsAtFirstMessage, 1) << "rows before a message are saved while it waits";
    EXPECT_EQ(window.box(CounterBox::NDB), "3");
    EXPECT_EQ(test::CountRows(dbPath), 3);
}

// The lower-case filter takes out "A FIELD 0" to "A FIELD 2", so the match ignores case. Excluded
// airports raise neither a message nor the airport counter, and the NDB in the same file is still
// stored.
TEST_F(ScanRunTest, ExcludedAirportsAreQuietlyLeftOut)
{
    const auto a = scenery("a.bgl", "A", 1, 3);
    EXPECT_EQ(scan({a}, {"field", ""}).result, ScanResult::Completed);
    EXPECT_EQ(window.messages().size(), 1u);
    EXPECT_EQ(window.box(CounterBox::APT), "0");
    EXPECT_EQ(window.box(CounterBox::NDB), "1");
}

// The database is checked before the first file is read, which is why no progress text appears in
// these cases. Each one must give a single message and still end the run in the window.
TEST_F(ScanRunTest, UnusableDatabaseEndsTheRunInAnOrderlyWay)
{
    const auto a = scenery("a.bgl", "A", 1);
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    // The cases build on one another: the first leaves no file behind, the second creates one full
    // of junk, and the third replaces it with a valid database that lacks the table.
    const Case cases[] = {
        {"missing", [&] { std::filesystem::remove(dbPath); }},
        {"not a database", [&] { test::WriteBytes(dbPath, std::string(4096, 'J')); }},
        {"no WPS table",
         [&] {
             std::filesystem::remove(dbPath);
             test::MakeHostDb(dbPath, "CREATE TABLE Other (x);");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        window = test::ScriptedConversation();
        EXPECT_EQ(scan({a}).result, ScanResult::DatabaseUnavailable);
        ASSERT_EQ(window.messages().size(), 1u);
        EXPECT_NE(window.messages()[0].find("Could not open the Corvath database"), std::string::npos);
        EXPECT_TRUE(window.ended);
        EXPECT_TRUE(window.statuses().empty());
    }
    // A leftover rollback journal would mean that a write transaction had been started and not
    // finished.
    EXPECT_FALSE(std::filesystem::exists(dir / "kvfdb.mdb-journal"));
}

// The entry is resolved against the program folder for reading, but Group keeps the text of the
// list, not the full path.
TEST_F(ScanRunTest, RelativeEntriesAreReadFromTheProgramFolder)
{
    scenery("rel.bgl", "R", 2);
    EXPECT_EQ(scan({"rel.bgl"}).result, ScanResult::Completed);
    EXPECT_EQ(test::CountRows(dbPath), 2);
    EXPECT_EQ(test::ReadRows(dbPath)[0].Group, "rel.bgl");
}

TEST_F(ScanRunTest, DatabaseIsReleasedWhenTheRunEnds)
{
    const auto a = scenery("a.bgl", "A", 1);
    // One list that completes and one that stops at a missing file, because both ways out of the
    // run have to let go of the database.
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{a}, std::vector<std::string>{a, (dir / "gone.bgl").string()}}) {
        scan(files);
        // An exclusive lock is only granted when no other connection is open
        // in the middle of a transaction; the compaction needs as much.
        Database other = Database::open(dbPath);
        // With no busy timeout a lock still held makes BEGIN EXCLUSIVE fail at once, instead of
        // being hidden by a wait.
        other.exec("PRAGMA busy_timeout = 0");
        EXPECT_NO_THROW(other.exec("BEGIN EXCLUSIVE; COMMIT;"));
    }
}

// An exclusive lock held by another connection keeps the run from starting. The shortened timeout
// is in force for the whole test, so that the scan gives up quickly.
TEST_F(ScanRunTest, LockedDatabaseIsReportedNotWaitedForEver)
{
    test::ShortBusyTimeout quick;
    const auto a = scenery("a.bgl", "A", 1);
    Database holder = Database::open(dbPath);
    holder.exec("BEGIN EXCLUSIVE");
    // The run waits for the (shortened) busy timeout, then gives up with its message.
    EXPECT_EQ(scan({a}).result, ScanResult::DatabaseUnavailable);
    EXPECT_NE(window.messages().at(0).find("Another program is using it"), std::string::npos);
    holder.exec("ROLLBACK");
}

// The constraint names 'BAD NAME' with a blank. That the row is refused at all therefore shows
// that the NUL byte had become a blank by the time it was written.
TEST_F(ScanRunTest, NamesInMessagesHaveTheirNulBytesAsBlanksAsStored)
{
    std::filesystem::remove(dbPath);
    test::MakeHostDb(dbPath, "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT, \"Group\" TEXT, Type TEXT, "
                             "NS INTEGER, WE INTEGER, Lat TEXT, Lon TEXT, Frequency NUMERIC, "
                             "CHECK (Name <> 'BAD NAME'));");
    BglContent c;
    // The length is given explicitly, since a string built from the literal alone would stop at
    // the NUL and hold just "BAD".
    c.ndbs.push_back({"N1", std::string("BAD\0NAME", 8), 0, 0});
    BuildBgl(c).save(dir / "padded.bgl");
    EXPECT_EQ(scan({(dir / "padded.bgl").string()}).result, ScanResult::Completed);
    ASSERT_EQ(window.messages().size(), 2u);
    // "BAD NAME" has 8 characters, so 16 blanks fill it up to 24.
    EXPECT_EQ(window.messages()[0], std::string(kScanUnknownErrorPrefix) + "BAD NAME" + std::string(16, ' '));
}

// The constraint refuses all three rows of the first file and accepts the second file's. The run
// still counts as completed, so refusedRows is how a caller learns that rows were left out.
TEST_F(ScanRunTest, RefusedRowsAreCountedInTheOutcome)
{
    std::filesystem::remove(dbPath);
    test::MakeHostDb(dbPath, "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT, \"Group\" TEXT, Type TEXT, "
                             "NS INTEGER, WE INTEGER, Lat TEXT, Lon TEXT, Frequency NUMERIC, "
                             "CHECK (Name NOT LIKE 'A NDB%'));");
    const auto a = scenery("a.bgl", "A", 3);
    const auto b = scenery("b.bgl", "B", 2);
    const ScanOutcome outcome = scan({a, b});
    EXPECT_EQ(outcome.result, ScanResult::Completed);
    EXPECT_EQ(outcome.refusedRows, 3);
}

#ifndef _WIN32
// The byte E9 is an accented e in Latin-1 but not valid UTF-8 by itself. The file must be opened
// under its original bytes, while Group receives the two-byte UTF-8 form, C3 A9.
TEST_F(ScanRunTest, FileNamesThatAreNotUtf8ReachGroupAsValidText)
{
    const std::string latin1 = "caf\xE9.bgl";
    scenery(latin1, "C", 1);
    EXPECT_EQ(scan({latin1}).result, ScanResult::Completed);
    EXPECT_EQ(test::ReadRows(dbPath).at(0).Group, "caf\xC3\xA9.bgl");
}
#endif

TEST_F(ScanRunTest, MessagesAboutAFileShowWhereItWasLookedFor)
{
    const ScanOutcome outcome = scan({"gone.bgl"});
    EXPECT_EQ(outcome.result, ScanResult::MissingFile);
    // The detail gives the entry as listed and, in brackets, the full path that was tried, so a
    // wrong program folder shows up.
    EXPECT_EQ(outcome.detail, "no such file: gone.bgl (" + (dir / "gone.bgl").string() + ")");

    // A path of 20 MB is not echoed whole.
    const std::string huge = (dir / std::string(20'000'000, 'x')).string();
    const ScanOutcome longOne = scan({huge});
    EXPECT_LT(longOne.detail.size(), 1000u);
}

// A shared lock doesn't stop others from reading, but it does stop a commit. The run finds this
// out at the start, before any file is scanned, and not after the work is done.
TEST_F(ScanRunTest, AReaderHoldingTheDatabaseIsReportedBeforeAnythingIsRead)
{
    test::ShortBusyTimeout quick;
    const auto a = scenery("a.bgl", "A", 1);
    Database reader = Database::open(dbPath);
    // A plain BEGIN takes no lock in SQLite; the shared lock comes with the first step of the
    // SELECT.
    reader.exec("BEGIN");
    Statement read = reader.prepare("SELECT count(*) FROM WPS");
    ASSERT_TRUE(read.step()); // holds a shared lock until the transaction ends
    EXPECT_EQ(scan({a}).result, ScanResult::DatabaseUnavailable);
    ASSERT_EQ(window.messages().size(), 1u);
    EXPECT_NE(window.messages()[0].find("Another program is using it"), std::string::npos) << window.messages()[0];
    EXPECT_TRUE(window.statuses().empty());
    // The statement is dropped first, so that no read is still in progress when the transaction is
    // closed.
    read = Statement();
    reader.exec("COMMIT");
}

// Files the reading thread has handed on, so that a test can let the writer
// go on only once the reader is ahead of it.
class ReaderProgress {
public:
    // Called on whichever thread reads the files, while the test waits or looks at the result on
    // its own thread, so all the fields are touched under the mutex.
    void queued(size_t index)
    {
        const std::lock_guard lock(mutex_);
        ++queued_;
        last_ = index;
        threads_.insert(std::this_thread::get_id());
        changed_.notify_all();
    }
    // Waits until the file at index has been handed on; false if it never is.
    bool waitFor(size_t index)
    {
        // last_ starts at 0, so queued_ > 0 is needed to tell "file 0 was handed on" from "nothing
        // yet". Comparing with >= relies on files being handed on in list order, and lets a reader
        // that is already further ahead pass.
        std::unique_lock lock(mutex_);
        // A safety net only: the reader gets there at once or never.
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return queued_ > 0 && last_ >= index; });
    }
    // Returns a copy made under the lock, so the caller can examine it while the reader is still
    // running.
    std::set<std::thread::id> threads()
    {
        const std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t queued_ = 0, last_ = 0;
    std::set<std::thread::id> threads_;
};

// Runs the same kind of request through the reading-ahead entry point and records what the reader
// does, so tests can fix the order of reader and writer where chance would otherwise decide it.
class ReadAheadTest : public ScanRunTest {
protected:
    // The limits come by value because the callback is filled in here; one set by the caller would
    // be replaced.
    ScanOutcome scanAhead(std::vector<std::string> files, ReadAheadLimits limits)
    {
        ScanRequest r;
        r.files = std::move(files);
        r.fileTotal = static_cast<int16_t>(r.files.size());
        r.databasePath = dbPath;
        r.programFolder = dir.path();
        counters = {};
        // A new object for each run, so that files and thread ids of an earlier run don't count.
        // It has to exist before the scan starts, since the callback keeps a bare pointer to it.
        progress = std::make_unique<ReaderProgress>();
        limits.onFileQueued = [p = progress.get()](size_t i) { p->queued(i); };
        return ScanFilesReadingAhead(window, r, counters, limits);
    }


    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const test::StoredRow& row : test::ReadRows(dbPath))
            out.push_back(row.Name);
        return out;
    }

    // Held by pointer because its mutex and condition variable can't be assigned; a new run
    // replaces the object instead of resetting it. It stays alive after the run for the thread
    // checks.
    std::unique_ptr<ReaderProgress> progress;
};

// The files after the writer's are read while it writes; a file that stops
// the run stops it where it would without reading ahead, with the same
// messages in the same order, and nothing read after it reaches the table.
TEST_F(ReadAheadTest, AFileThatStopsTheRunStopsItWhereItIsWritten)
{
    struct Case {
        const char* what;
        // A function and not a ready path, so the file or folder is made when its case runs.
        std::function<std::string()> middle;
        ScanResult result;
        const char* message;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"damaged", [&] { return damaged("bad.bgl"); }, ScanResult::Failed, kScanErrorMessage,
         {"A NDB 0", "A NDB 1", "GOOD"}},
        {"missing", [&] { return (dir / "gone.bgl").string(); }, ScanResult::MissingFile, kScanMissingFileMessage,
         {"A NDB 0", "A NDB 1"}},
        {"a folder", [&] {
             std::filesystem::create_directories(dir / "folder.bgl");
             return (dir / "folder.bgl").string();
         },
         ScanResult::MissingFile, kScanMissingFileMessage, {"A NDB 0", "A NDB 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dbPath);
        test::MakeHostDb(dbPath);
        window = test::ScriptedConversation();
        const auto a = scenery("a.bgl", "A", 2);
        const std::string middle = c.middle();
        const auto d = scenery("d.bgl", "D", 2);
        const auto e = scenery("e.bgl", "E", 2);
        // The writer holds on at the first file until the reader has handed
        // on the one that stops the run.
        bool waited = false;
        // The file that stops the run is at index 1. Waiting for it makes sure that the reader has
        // met the fault while the writer is still on file 0; otherwise a slow reader could let the
        // test pass without ever being ahead. The flag limits the wait to the first call.
        window.onYield = [&] {
            if (!waited) {
                EXPECT_TRUE(progress->waitFor(1));
            }
            waited = true;
        };
        int64_t rowsWhenReported = -1;
        window.onMessage = [&](const std::string&) { rowsWhenReported = test::CountRows(dbPath); };

        EXPECT_EQ(scanAhead({a, middle, d, e}, {}).result, c.result);

        std::vector<std::string> expectedLog = {"file:" + a, "status:0 of 4 files scanned.", "file:" + middle};
        // A damaged file exists and gets its progress text before the fault is reached. A missing
        // one goes from its name directly to the message.
        if (c.result == ScanResult::Failed)
            expectedLog.push_back("status:1 of 4 files scanned.");
        expectedLog.push_back(std::string("message:") + c.message);
        expectedLog.push_back("ended");
        EXPECT_EQ(window.log, expectedLog);
        EXPECT_EQ(window.fileName, middle);
        // The count seen during the message equals the final one: what precedes the fault is
        // stored before the user is told, and d.bgl and e.bgl add nothing later.
        EXPECT_EQ(rowsWhenReported, static_cast<int64_t>(c.rows.size()));
        EXPECT_EQ(names(), c.rows);
        EXPECT_EQ(window.box(CounterBox::NDB), std::to_string(c.rows.size()));
    }
}

// One file is read on the calling thread; more on a thread of their own.
TEST_F(ReadAheadTest, OnlyAListOfSeveralFilesIsReadOnAnotherThread)
{
    const auto a = scenery("a.bgl", "A", 2);
    const auto b = scenery("b.bgl", "B", 1);
    EXPECT_EQ(scanAhead({a}, {}).result, ScanResult::Completed);
    // The reader's callback ran on the test's own thread, so a single file started no second one.
    EXPECT_EQ(progress->threads(), std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(names(), (std::vector<std::string>{"A NDB 0", "A NDB 1"}));

    std::filesystem::remove(dbPath);
    test::MakeHostDb(dbPath);
    window = test::ScriptedConversation();
    // The list runs b before a, so the names checked below show that rows follow the list and not
    // the alphabet or the order in which the files were made.
    EXPECT_EQ(scanAhead({b, a}, {}).result, ScanResult::Completed);
    ASSERT_EQ(progress->threads().size(), 1u);
    EXPECT_NE(*progress->threads().begin(), std::this_thread::get_id());
    EXPECT_EQ(names(), (std::vector<std::string>{"B NDB 0", "A NDB 0", "A NDB 1"}));
    EXPECT_EQ(window.statuses(),
              (std::vector<std::string>{"0 of 2 files scanned.", "1 of 2 files scanned.", "Scan complete!"}));
}

// A file too big for one batch reaches the table in several, in order,
// whether it is read on the calling thread or ahead; a fault late in it
// keeps every entry before the fault.
TEST_F(ReadAheadTest, BigFilesArriveInOrderedBatches)
{
    BglContent big;
    // The names differ, so all 300 rows are unique even though positions repeat. The remainders
    // keep latitude below 80 and longitude below 170 degrees.
    for (int i = 0; i < 300; ++i)
        big.ndbs.push_back({Numbered("N", i), Numbered("BIG ", i), test::PackLat(i % 80),
                            test::PackLon(i % 170)});
    BuildBgl(big).save(dir / "big.bgl");
    // Added after big.bgl has been saved, so the second file holds the same 300 entries followed
    // by a bad one.
    big.ndbs.push_back({"BAD", "BAD", 0, 0, {0x3A, 0x03, 0x00}});
    BuildBgl(big).save(dir / "bigbad.bgl");
    const auto a = scenery("a.bgl", "A", 1);
    std::vector<std::string> bigNames;
    for (int i = 0; i < 300; ++i)
        bigNames.push_back(Numbered("BIG ", i));

    // The 300 names alone come to 1,990 characters, well over a batch of 1,024 bytes, so the file
    // has to be split up.
    ReadAheadLimits small;
    small.files = 2;
    small.bytes = 4096;
    small.batchBytes = 1024;
    struct Case {
        std::vector<std::string> files;
        ScanResult result;
        size_t rows;
    };
    // 301 is the one row of a.bgl plus the 300. The a.bgl at the end adds nothing either way: in
    // the completed run it is a duplicate, in the failed run it isn't reached.
    const Case cases[] = {
        {{(dir / "big.bgl").string()}, ScanResult::Completed, 300},
        {{(dir / "bigbad.bgl").string()}, ScanResult::Failed, 300},
        {{a, (dir / "big.bgl").string(), a}, ScanResult::Completed, 301},
        {{a, (dir / "bigbad.bgl").string(), a}, ScanResult::Failed, 301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.size() == 1 ? c.files[0] : c.files[1]);
        std::filesystem::remove(dbPath);
        test::MakeHostDb(dbPath);
        window = test::ScriptedConversation();
        EXPECT_EQ(scanAhead(c.files, small).result, c.result);
        std::vector<std::string> rows = names();
        ASSERT_EQ(rows.size(), c.rows);
        // The first file's row comes first in the table; without it the rest must match the big
        // file name by name.
        if (c.files.size() > 1)
            rows.erase(rows.begin());
        EXPECT_EQ(rows, bigNames);
    }
}

// Many small files through a queue of two: a damaged file, a missing one and
// a run stopped from the window each end the run at their file, and the
// reader, blocked on the full queue, lets the run end. Run under
// ThreadSanitizer too.
TEST_F(ReadAheadTest, StressManySmallFilesThroughASmallQueue)
{
    std::vector<std::string> files;
    // The files hold 1, 2 or 3 NDBs in turn, each under its own tag, so there are no duplicates.
    // The first 60 make 20 x (1 + 2 + 3) = 120 rows, and all 120 files make 240.
    for (int i = 0; i < 120; ++i)
        files.push_back(scenery(Numbered("f", i) + ".bgl", Numbered("F", i), 1 + i % 3));
    const std::string bad = damaged("bad.bgl");
    int64_t rowsBefore60 = 0;
    for (int i = 0; i < 60; ++i)
        rowsBefore60 += 1 + i % 3;

    ReadAheadLimits small;
    small.files = 2;
    small.bytes = 2048;
    small.batchBytes = 256;
    struct Case {
        const char* what;
        std::string atSixty;  // the entry put at position 60
        bool stopFromWindow; // the window's turn at file 60 throws
        ScanResult result;
        // -1 stands for the rows of all the files, added up in the loop.
        int64_t rows;
    };
    // The damaged file adds its one good row, giving 121. The missing file and the stopped run
    // both end at 120, so nothing of file 60 may be stored when the window throws on its turn.
    const Case cases[] = {
        {"damaged", bad, false, ScanResult::Failed, rowsBefore60 + 1},
        {"missing", (dir / "gone.bgl").string(), false, ScanResult::MissingFile, rowsBefore60},
        {"stopped", files[60], true, ScanResult::Failed, rowsBefore60},
        {"whole", files[60], false, ScanResult::Completed, -1},
    };
    // Repeated because the timing between the two threads differs from run to run.
    for (int round = 0; round < 3; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::filesystem::remove(dbPath);
            test::MakeHostDb(dbPath);
            window = test::ScriptedConversation();
            std::vector<std::string> list = files;
            list[60] = c.atSixty;
            // The exception leaves from inside the run's call to the window. The scan has to turn
            // it into a Failed result with one message, and still bring its reading thread to an
            // end.
            window.onYield = [&] {
                if (c.stopFromWindow && window.fileName == list[60])
                    throw std::runtime_error("the window went away");
            };
            const ScanOutcome outcome = scanAhead(list, small);
            EXPECT_EQ(outcome.result, c.result);
            // A finished run clears the name, while a stopped one leaves the file it stopped at.
            EXPECT_EQ(window.fileName, c.result == ScanResult::Completed ? "" : list[60]);
            int64_t all = 0;
            for (int i = 0; i < 120; ++i)
                all += 1 + i % 3;
            EXPECT_EQ(test::CountRows(dbPath), c.rows < 0 ? all : c.rows);
            EXPECT_EQ(window.messages().size(), 1u);
        }
}

} // namespace
} // namespace pilvane

namespace pilvane {
namespace {

// Adds files of the newer format and the CSV report to the base fixture, for tests that look at
// the result of each single file as well as the totals.
class ScanFileResultsTest : public ScanRunTest {
protected:
    std::string newer(const std::string& name, const std::vector<test::NewerSection>& sections)
    {
        test::BuildNewerBgl(sections).save(dir / name);
        return (dir / name).string();
    }
    // A file of the newer format: the first NDB of scenery(_, tag, ...) again,
    // at the place the old reader gives it, and a beacon, a VOR, an ILS and
    // an airport of its own.
    std::string newerRepeating(const std::string& name, const std::string& tag)
    {
        // The position is taken from what the old reader makes of the same entry, not typed in
        // again, so that both formats give the same Lat and Lon and the two rows meet on the
        // unique key.
        const std::vector<NavaidEntry> old = test::ReadEntries(BuildBgl(oldNdb(tag)), dir, "old.bgl");
        return newer(name,
                     {{0x17,
                       {{{test::NewerNdb("N0", Numbered(tag, 0, " NDB "), old.at(0).Latitude, old.at(0).Longitude),
                          test::NewerNdb("NB", "NEW BEACON", -1, -2)}}}},
                      {0x13, {{{test::NewerVor("ITS", "LOCALIZER", 1, 2, 4), test::NewerVor("NV", "NEW VOR", 3, 4)}}}},
                      {0x03, {{{test::NewerAirport("KNEW", "NEW FIELD", 5, 6)}}}}});
    }
    // Has to stay in step with the first NDB that scenery() writes: same name, latitude 10,
    // longitude 20. Otherwise the repeated entry would no longer be a duplicate.
    static BglContent oldNdb(const std::string& tag)
    {
        BglContent c;
        c.ndbs.push_back({"N0", Numbered(tag, 0, " NDB "), test::PackLat(10), test::PackLon(20)});
        return c;
    }
    // The request is rebuilt with just the list and the program folder, from which the report
    // takes its first two columns.
    std::string report(const std::vector<std::string>& files, const ScanOutcome& outcome)
    {
        ScanRequest r;
        r.files = files;
        r.programFolder = dir.path();
        return ScanReportCsv(r, outcome);
    }
};

TEST_F(ScanFileResultsTest, OldAndNewerFilesMixInOneList)
{
    const auto a = scenery("a.bgl", "A", 2);
    const auto n1 = newerRepeating("n1.bgl", "A");
    const auto c = scenery("c.bgl", "C", 1, 1);
    const auto n2 = newer("N2.BGL", {{0x03,
                                      {{{test::NewerAirport("KNEW", "NEW FIELD", 5, 6, 0x0056),
                                         test::NewerAirport("LSZH", "Z\xC3\xBCrich", 47.46, 8.55, 0x0056)}}}}});

    const ScanOutcome outcome = scan({a, n1, c, n2});

    EXPECT_EQ(outcome.result, ScanResult::Completed);
    EXPECT_EQ(window.messages(), std::vector<std::string>{kScanCompleteMessage});
    // The rows of either format meet the same unique key: n1's first NDB and
    // N2's first airport are duplicates.
    EXPECT_EQ(counters, (ScanCounters{4, 1, 3, 1, 0, 1}));
    std::vector<std::string> names;
    for (const test::StoredRow& r : test::ReadRows(dbPath))
        names.push_back(r.Type + " " + r.Name);
    // The localizer is in neither the table nor the counters. A VOR has its ident added to its
    // name, as in "NEW VOR (NV)".
    EXPECT_EQ(names, (std::vector<std::string>{"N A NDB 0", "N A NDB 1", "N NEW BEACON", "V NEW VOR (NV)",
                                               "A NEW FIELD", "N C NDB 0", "A C FIELD 0", "A Z\xC3\xBCrich"}));
    ASSERT_EQ(outcome.files.size(), 4u);
    for (const FileResult& r : outcome.files)
        EXPECT_EQ(r.outcome, FileOutcome::Read);
    // Values stand in the order NDB, VOR, APT, then their duplicates. Here that is the new beacon,
    // the new VOR, the new airport and one repeated NDB.
    EXPECT_EQ(outcome.files[1].counters, (ScanCounters{1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(outcome.files[3].counters, (ScanCounters{0, 0, 1, 0, 0, 1}));
}

// Each column of the report sums to the run's counter, however the run ends.
TEST_F(ScanFileResultsTest, ReportRowsSumToTheCountersAndNameEachOutcome)
{
    const auto a = scenery("a.bgl", "A", 3, 2);
    const auto again = scenery("again.bgl", "A", 2, 1); // repeats of a's first rows
    const auto n = newerRepeating("n.bgl", "A");
    const auto bad = damaged("bad.bgl");
    const auto gone = (dir / "gone.bgl").string();
    struct Case {
        const char* what;
        std::vector<std::string> files;
        ScanResult result;
        std::vector<std::string> outcomes;
    };
    // Ends before the byte position, and the outcome column is compared only over the length of
    // the expected text.
    const std::string damagedText = "damaged: NDB frequency digit above 9 (at byte ";
    const Case cases[] = {
        {"completed", {a, again, n}, ScanResult::Completed, {"read", "read", "read"}},
        {"damaged", {a, bad, again}, ScanResult::Failed, {"read", damagedText, "not read: scan stopped"}},
        {"missing", {a, gone, again}, ScanResult::MissingFile, {"read", "missing", "not read: scan stopped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case moves dbPath to a database of its own, so the rows of the case before can't
        // turn into duplicates.
        test::MakeHostDb(dbPath = dir / (std::string(c.what) + ".mdb"));
        const ScanOutcome outcome = scan(c.files);
        ASSERT_EQ(outcome.result, c.result);
        const std::string csv = report(c.files, outcome);

        std::vector<std::string> lines;
        for (size_t start = 0; start < csv.size();) {
            const size_t end = csv.find("\r\n", start);
            ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
            lines.push_back(csv.substr(start, end - start));
            start = end + 2;
        }
        ASSERT_EQ(lines.size(), c.files.size() + 1);
        EXPECT_EQ(lines[0], kScanReportHeader);
        int64_t sums[6] = {};
        for (size_t i = 0; i < c.files.size(); ++i) {
            // No path here holds a comma, so the fields split plainly.
            std::vector<std::string> fields;
            std::string f;
            // The extra comma closes the last field, which would otherwise stay in f and be lost.
            for (char ch : lines[i + 1] + ",") {
                if (ch == ',') {
                    fields.push_back(f);
                    f.clear();
                } else {
                    f += ch;
                }
            }
            // Entry, full path, outcome and six counters.
            ASSERT_EQ(fields.size(), 9u) << lines[i + 1];
            EXPECT_EQ(fields[0], c.files[i]);
            // The entries are absolute here, so the full path equals the entry.
            EXPECT_EQ(fields[1], c.files[i]);
            EXPECT_EQ(fields[2].substr(0, c.outcomes[i].size()), c.outcomes[i]);
            for (int k = 0; k < 6; ++k)
                sums[k] += fields[3 + k].empty() ? 0 : std::stoll(fields[3 + k]);
        }
        EXPECT_EQ(sums[0], counters.NDB);
        EXPECT_EQ(sums[1], counters.NDBD);
        EXPECT_EQ(sums[2], counters.VOR);
        EXPECT_EQ(sums[3], counters.VORD);
        EXPECT_EQ(sums[4], counters.APT);
        EXPECT_EQ(sums[5], counters.APTD);
    }
    // The damaged file's reason is the one the Details line gives.
    test::MakeHostDb(dbPath = dir / "details.mdb");
    const ScanOutcome outcome = scan({bad});
    ASSERT_EQ(outcome.files.size(), 1u);
    // The detail is the path followed by the reason kept for the file, so window and report can't
    // give different explanations.
    EXPECT_EQ(outcome.detail, bad + ": " + outcome.files[0].reason);
    ASSERT_FALSE(window.details.empty());
    EXPECT_EQ(window.details.back(), outcome.detail) << "the window names the file and the fault";
    EXPECT_EQ(outcome.files[0].counters.NDB, 1) << "the row stored before the damage is the file's";
}

// A commit that fails takes back the rows since the last one: the report may
// only say what the table holds, and each file is handed on once, in order,
// as soon as a commit holds it.
TEST_F(ScanFileResultsTest, RowsTakenBackByAFailedCommitAreNoFilesAndSaySo)
{
    test::ShortBusyTimeout quick;
    test::FakeClock clock;
    const auto a = scenery("a.bgl", "A", 3);
    const auto b = scenery("b.bgl", "B", 2, 1);
    const auto c = scenery("c.bgl", "C", 1);
    const auto gone = (dir / "gone.bgl").string();
    // The last entry doesn't exist, but the run fails before getting there. It must be reported as
    // not read, not as missing.
    const std::vector<std::string> files = {a, b, c, gone};

    Database reader = Database::open(dbPath);
    Statement read;
    bool reading = false;
    std::vector<size_t> handedOn;
    size_t handedOnWhenCReached = 0;
    window.onYield = [&] {
        if (window.fileName == b) {
            // Moving the clock on by three seconds makes the commit of a.bgl's rows due, without
            // any real waiting.
            clock.advance(std::chrono::seconds(3)); // a's rows are committed before b's are written
        } else if (window.fileName == c && !reading) {
            // The window can get several turns during one file, and a second BEGIN inside the open
            // transaction would fail.
            reading = true;
            handedOnWhenCReached = handedOn.size();
            // Another program starts reading: the next commit cannot be made.
            reader.exec("BEGIN");
            read = reader.prepare("SELECT count(*) FROM WPS");
            ASSERT_TRUE(read.step());
        }
    };
    // Built by hand because scan() has no way to pass onFileFinal.
    ScanRequest r;
    r.files = files;
    r.fileTotal = 4;
    r.databasePath = dbPath;
    r.programFolder = dir.path();
    std::string streamed = std::string(kScanReportHeader) + "\r\n";
    // Files are handed on as soon as their result can't change any more. The rows collected here
    // must add up to the same text that ScanReportCsv makes from the finished outcome.
    r.onFileFinal = [&](size_t index, const FileResult& result) {
        handedOn.push_back(index);
        streamed += ScanReportRow(r, index, result);
    };
    const ScanOutcome outcome = ScanFiles(window, r, counters);
    read = Statement();
    reader.exec("COMMIT");

    EXPECT_EQ(outcome.result, ScanResult::Failed);
    // b.bgl's 2 NDBs and 1 airport and c.bgl's NDB had been written but not committed. Their
    // counts are taken back with the rows, leaving the 3 NDBs of a.bgl.
    EXPECT_EQ(counters, (ScanCounters{3, 0, 0, 0, 0, 0})) << "only a's rows were committed";
    EXPECT_EQ(test::CountRows(dbPath), 3);
    // Files b and c can't be handed on yet at this point, as their rows could still be lost, and
    // then were.
    EXPECT_EQ(handedOnWhenCReached, 1u) << "a was handed on once its rows were committed";
    // Every entry is handed on in the end, the one the run didn't reach included, so the streamed
    // report has a line for each.
    EXPECT_EQ(handedOn, (std::vector<size_t>{0, 1, 2, 3}));
    ASSERT_GE(outcome.files.size(), 3u);
    EXPECT_FALSE(outcome.files[0].rowsLost);
    EXPECT_TRUE(outcome.files[1].rowsLost);
    EXPECT_EQ(outcome.files[1].counters, ScanCounters{});
    EXPECT_EQ(outcome.files[2].counters, ScanCounters{});
    const std::string csv = ScanReportCsv(r, outcome);
    EXPECT_EQ(csv, streamed) << "the report written as the run goes is the report of the run";
    EXPECT_NE(csv.find(b + ",read; rows not saved,0,0,0,0,0,0\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(a + ",read,3,0,0,0,0,0\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(gone + ",not read: scan stopped,,,,,,\r\n"), std::string::npos) << csv;
}

// A field a spreadsheet would run as a formula is marked as text; the rest
// stand as they are.
TEST(ScanReportCsv, FieldsThatLookLikeFormulasAreQuotedAsText)
{
    ScanRequest r;
    // The last name has its equals sign in the middle, which shows that only the first character
    // decides.
    r.files = {"=1+2.bgl", "+a.bgl", "-b.bgl", "@c.bgl", "plain=.bgl"};
    r.programFolder = "/prog";
    // The marked fields get an apostrophe in front and are put in quotes, although they hold no
    // comma or quote.
    const std::string expected[] = {"\"'=1+2.bgl\",", "\"'+a.bgl\",", "\"'-b.bgl\",", "\"'@c.bgl\",", "plain=.bgl,"};
    for (size_t i = 0; i < r.files.size(); ++i)
        EXPECT_TRUE(ScanReportRow(r, i, FileResult{}).starts_with(expected[i])) << ScanReportRow(r, i, FileResult{});
}

TEST(ScanReportCsv, QuotesFieldsAsRfc4180AndResolvesEntries)
{
    ScanRequest r;
    r.files = {"plain.bgl", "/x/a,b.bgl", "/x/say \"hi\".bgl"};
    r.programFolder = "/prog";
    ScanOutcome outcome;
    // One result fewer than there are entries, as after a run that stopped. The third line must
    // then say "not read" and leave its counters empty.
    outcome.files.resize(2);
    outcome.files[0].outcome = FileOutcome::Read;
    // Six different values show how the fields map to the columns: the struct holds the three
    // counts and then the three duplicates, while the report pairs them, so 1,2,3,4,5,6 is written
    // as 1,4,2,5,3,6.
    outcome.files[0].counters = {1, 2, 3, 4, 5, 6};
    outcome.files[1].outcome = FileOutcome::Damaged;
    outcome.files[1].reason = "bad, \"very\"";
    // Where the run reads an entry (on Windows these are no full paths).
    const auto at = [&](const std::string& e) { return PathToUtf8(r.programFolder / PathFromUtf8(e)); };
    const std::string sayHi = at("/x/say \"hi\".bgl");
    std::string quotedSayHi;
    // Quotes inside a quoted field are doubled, which is done here by hand so the expected text
    // doesn't depend on the code being tested.
    for (char c : sayHi)
        quotedSayHi += c == '"' ? std::string("\"\"") : std::string(1, c);
    EXPECT_EQ(ScanReportCsv(r, outcome),
              std::string(kScanReportHeader) + "\r\n" + "plain.bgl," + at("plain.bgl") + ",read,1,4,2,5,3,6\r\n" +
                  "\"/x/a,b.bgl\",\"" + at("/x/a,b.bgl") + "\",\"damaged: bad, \"\"very\"\"\",,,,,,\r\n" +
                  "\"/x/say \"\"hi\"\".bgl\",\"" + quotedSayHi + "\",not read: scan stopped,,,,,,\r\n");
}

} // namespace
} // namespace pilvane
