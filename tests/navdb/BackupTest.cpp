/*
 * Runs the backup and the compaction of a host database on real SQLite files in a temporary folder
 * and judges them by the files left behind and the messages shown. The fixture stores 500 rows;
 * deleting all but ten leaves free space that a finished compaction gives back, so the file size
 * tells whether one took effect. Failures come from the file system, from the database itself or
 * from single file steps swapped through the options. Within a test the conversation collects
 * messages until it is replaced, so tests replace it before comparing a later step.
 */
#include "Backup.h"
#include "Platform.h"
#include "ScriptedConversation.h"
#include "ShortBusyTimeout.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pilvane {
namespace {

using test::ScriptedConversation;
using test::ShortBusyTimeout;
using test::TempDir;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::MakeHostDb(db);
        addRows(500);
    }

    // The rows differ in Name alone, so a second batch needs its own prefix to avoid repeating
    // names. The hundred dots make 500 rows take more than 50,000 bytes, enough for a later
    // deletion to free whole pages.
    void addRows(int n, const std::string& prefix = "ROW")
    {
        Database d = Database::open(db);
        // One transaction for the whole batch; otherwise SQLite would commit, and wait for the
        // disk, after each row.
        Transaction t(d);
        Statement st = d.prepare("INSERT INTO WPS (Name, Type, Lat, Lon) VALUES (?, 'N', '000000', '0000000')");
        for (int i = 0; i < n; ++i) {
            st.bind(1, prefix + " " + std::to_string(i) + std::string(100, '.'));
            st.step();
            // SQLite refuses new values for a statement that has been stepped and not reset.
            st.reset();
        }
        t.commit();
        // The statement is let go before the close, because SQLite does not fully close a
        // connection that still has an open statement.
        st = Statement();
        d.close();
    }

    // SQLite by default keeps the emptied pages inside the file, so the size stays as it was until
    // a compaction. The rows with ID 1 to 10 remain, which is the count of 10 the tests look for.
    void deleteMostRows()
    {
        Database d = Database::open(db);
        d.exec("DELETE FROM WPS WHERE ID > 10");
        d.close();
    }

    // Must stay ahead of the paths below: members are initialized in the order of declaration, and
    // the paths are built from this folder.
    TempDir dir;
    std::filesystem::path db = dir / "kvfdb.mdb";
    std::filesystem::path bak = dir / "kvfdb.bak";
    std::filesystem::path work = dir / "kvfnew.mdb";
    ScriptedConversation ui;
    ShortBusyTimeout shortTimeout;
};

TEST_F(BackupTest, NoTouchesNothingAndYesReplacesTheBackup)
{
    ui.answer(Question::Backup, false);
    // Declining the backup is not a failure: the result is true, so a caller goes on as after a
    // backup that was made.
    EXPECT_TRUE(OfferBackup(ui, db));
    EXPECT_FALSE(std::filesystem::exists(bak));
    EXPECT_EQ(ui.questions(), std::vector<std::string>{kBackupQuestion});

    ui.answer(Question::Backup, true);
    EXPECT_TRUE(OfferBackup(ui, db));
    EXPECT_EQ(test::ReadBytes(bak), test::ReadBytes(db));

    addRows(50, "MORE");
    // No new answer is scripted; the yes given above serves this question too.
    EXPECT_TRUE(OfferBackup(ui, db));
    EXPECT_EQ(test::ReadBytes(bak), test::ReadBytes(db)) << "the second backup replaces the first";
    EXPECT_EQ(test::CountRows(bak), 550);
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(BackupTest, FailedCopyIsReportedAndKeepsTheOldBackup)
{
    ui.answer(Question::Backup, true);
    ASSERT_TRUE(OfferBackup(ui, db));
    const std::string previous = test::ReadBytes(bak);
    // With the source gone the copy must fail while a good backup exists. The copy is built under
    // the name kvfdb.bak.part, so the old backup stays whole, and the partial file must not be
    // left lying about.
    std::filesystem::remove(db);
    std::string error;
    EXPECT_FALSE(OfferBackup(ui, db, &error));
    EXPECT_NE(error.find("kvfdb.mdb"), std::string::npos);
    EXPECT_EQ(test::ReadBytes(bak), previous);
    EXPECT_FALSE(std::filesystem::exists(dir / "kvfdb.bak.part"));
}

TEST_F(BackupTest, CompactionGivesBackSpaceAndLeavesNoWorkFile)
{
    deleteMostRows();
    const auto before = std::filesystem::file_size(db);
    EXPECT_TRUE(CompactHostDatabase(ui, db).ok);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_LT(std::filesystem::file_size(db), before);
    EXPECT_FALSE(std::filesystem::exists(work));
    EXPECT_EQ(test::CountRows(db), 10);
}

// Has the signature of ReplaceFileAtomically so that Route can take it instead. It touches neither
// file, so the finished copy is still there under its work name afterwards.
bool failingReplace(const std::filesystem::path&, const std::filesystem::path&, std::string& error)
{
    error = "refused";
    return false;
}

// Fixes the route and, if asked, swaps the replace step; everything else keeps its default. The
// parameter is a plain function pointer, so a lambda with captures cannot be passed here and has
// to be set in the options directly.
CompactOptions Route(CompactRoute route, bool (*replace)(const std::filesystem::path&, const std::filesystem::path&,
                                                         std::string&) = &ReplaceFileAtomically)
{
    CompactOptions options;
    options.route = route;
    options.files.replace = replace;
    return options;
}

// Whatever step fails, on either route, the one message is shown and a
// whole, usable database stays under its name.
TEST_F(BackupTest, EveryFailingStepLeavesTheDatabaseUsable)
{
    deleteMostRows();
    const std::string stale = "stale work file";
    // Checked word for word: it has to appear in the result's detail and as the second line of the
    // message box.
    const std::string staleHint = "The work file " + PathToUtf8(work) +
                                  " exists (left from an earlier compaction); removing it allows the compaction.";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        CompactOptions options;
        // True for a stale file, which must survive, and for a refused replace, where the finished
        // copy stays behind.
        bool workFileLeft;
        std::string detail;  // part of what the result says
        std::string message; // the whole message box
    };
    // Lives outside the lambda, so the lock taken there is still held while the compaction runs.
    std::optional<Database> holder;
    const auto staleFile = [&] { test::WriteBytes(work, stale); };
    const auto holdDatabase = [&] {
        holder.emplace(Database::open(db));
        // Takes the lock at once instead of at the first write, so the compaction is certain to
        // find the database in use.
        holder->exec("BEGIN EXCLUSIVE");
    };
    const std::string plain = kCompactErrorMessage;
    const std::string withHint = plain + "\n" + staleHint;
    const std::string busy = "another program is using the database";
    const Case cases[] = {
        {"stale work file, in place", staleFile, Route(CompactRoute::InPlace), true, staleHint, withHint},
        {"stale work file, through the work file", staleFile, Route(CompactRoute::WorkFile), true, staleHint, withHint},
        {"database held, in place", holdDatabase, Route(CompactRoute::InPlace), false, busy, plain},
        {"database held, through the work file", holdDatabase, Route(CompactRoute::WorkFile), false, busy, plain},
        {"replace refused", [] {}, Route(CompactRoute::WorkFile, &failingReplace), true, "refused", plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A work file left by the case before would stop this one with the stale file hint instead
        // of the failure it is meant to show.
        std::filesystem::remove(work);
        ui = ScriptedConversation();
        c.arrange();
        const auto sizeBefore = std::filesystem::file_size(db);

        const CompactResult result = CompactHostDatabase(ui, db, c.options);
        // The lock has to go before the rows are counted below, or the count itself would find the
        // database locked.
        holder.reset();

        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(Contains(result.detail, c.detail)) << result.detail;
        EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
        // The deleted rows left free pages, so a compaction that had taken effect would have made
        // the file smaller.
        EXPECT_EQ(std::filesystem::file_size(db), sizeBefore);
        EXPECT_EQ(test::CountRows(db), 10);
        EXPECT_EQ(std::filesystem::exists(work), c.workFileLeft);
        // Goes by the label, so "stale" may appear only in the labels of cases that put a stale
        // file in place.
        if (Contains(c.what, "stale")) {
            EXPECT_EQ(test::ReadBytes(work), stale) << "a stale work file is never removed or overwritten";
        }
    }
}

// A compacted copy in another format than the database never takes its
// place: the original stays byte for byte, the copy stays for the user, and
// the message says why.
TEST_F(BackupTest, CopyInAnotherFormatNeverReplacesTheDatabase)
{
    deleteMostRows();
    const std::string kept = "; the original is kept unchanged";
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> change; // of the engine's copy
        bool workFileLeft;
        std::string detail;
    };
    const auto writeJet4 = [](const std::filesystem::path& p) { test::WriteBytes(p, test::JetFileBytes()); };
    const auto writeText = [](const std::filesystem::path& p) { test::WriteBytes(p, "not a database"); };
    const auto remove = [](const std::filesystem::path& p) { std::filesystem::remove(p); };
    const Case cases[] = {
        {"Jet 4 copy", writeJet4, true,
         "Compacting changed the database from SQLite to Jet 4" + kept + " and the compacted copy left as " +
             PathToUtf8(work) + "."},
        {"unknown copy", writeText, true,
         "Compacting changed the database from SQLite to an unknown format" + kept +
             " and the compacted copy left as " + PathToUtf8(work) + "."},
        {"no copy", remove, false, "Compacting left no readable copy at " + PathToUtf8(work) + kept + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(work);
        ui = ScriptedConversation();
        const std::string before = test::ReadBytes(db);
        std::vector<std::string> steps;
        CompactOptions options;
        options.route = CompactRoute::WorkFile;
        // Both steps only take a note and report success. Nothing is really moved, so a copy that
        // wrongly got past the format check would show in the list of steps.
        options.files.flush = [&](const std::filesystem::path&, std::string&) {
            steps.push_back("flush");
            return true;
        };
        options.files.replace = [&](const std::filesystem::path&, const std::filesystem::path&, std::string&) {
            steps.push_back("replace");
            return true;
        };
        std::string copy;
        // Called when the engine has written its copy and before that copy is checked, which lets
        // a case exchange or remove it. The bytes are noted right after the change; with "no copy"
        // there is no file to read and the string stays empty.
        options.workFileWritten = [&](const std::filesystem::path& p) {
            c.change(p);
            if (std::filesystem::exists(p))
                copy = test::ReadBytes(p);
        };

        const CompactResult result = CompactHostDatabase(ui, db, options);

        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.detail, c.detail);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{std::string(kCompactErrorMessage) + "\n" + c.detail});
        EXPECT_TRUE(steps.empty()) << "checked before the copy is flushed or moved";
        EXPECT_EQ(test::ReadBytes(db), before);
        // An assertion that stops the test, because the next step reads the work file and needs it
        // to exist.
        ASSERT_EQ(std::filesystem::exists(work), c.workFileLeft);
        if (c.workFileLeft) {
            EXPECT_EQ(test::ReadBytes(work), copy);
        }
    }
    // The copy left behind stops the next compaction until the user moves it.
    test::WriteBytes(work, test::JetFileBytes());
    ui = ScriptedConversation();
    EXPECT_FALSE(CompactHostDatabase(ui, db, Route(CompactRoute::WorkFile)).ok);
    EXPECT_EQ(test::CountRows(db), 10);
}

// A write-ahead log cannot follow a replaced file, but SQLite compacts such
// a database in place without trouble.
TEST_F(BackupTest, WriteAheadLogStopsOnlyTheWorkFileRoute)
{
    {
        Database d = Database::open(db);
        // SQLite stores this mode in the database file, so it outlasts the close and applies to
        // each later connection of this test.
        d.exec("PRAGMA journal_mode = WAL");
        d.close();
    }
    deleteMostRows();
    // This refusal shows the plain message without a hint, unlike that for a stale work file.
    EXPECT_FALSE(CompactHostDatabase(ui, db, Route(CompactRoute::WorkFile)).ok);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kCompactErrorMessage});

    ui = ScriptedConversation();
    const auto before = std::filesystem::file_size(db);
    // No route is given, so the default options must cope with a write-ahead log where the work
    // file route gives up.
    EXPECT_TRUE(CompactHostDatabase(ui, db).ok);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_LT(std::filesystem::file_size(db), before);
    EXPECT_EQ(test::CountRows(db), 10);
}

// The backup and the work file are on disk before their names are.
TEST_F(BackupTest, NewFilesAreFlushedBeforeTheyTakeTheirNames)
{
    std::vector<std::string> steps;
    // Both wrappers write down the call and then do the real work, so the order is seen on files
    // that are truly flushed and moved. Only file names are noted, since the temporary folder
    // differs from run to run.
    FileSteps recording;
    recording.flush = [&](const std::filesystem::path& p, std::string& error) {
        steps.push_back("flush " + p.filename().string());
        return FlushFileToDisk(p, error);
    };
    recording.replace = [&](const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
        steps.push_back("replace " + from.filename().string() + " " + to.filename().string());
        return ReplaceFileAtomically(from, to, error);
    };

    ui.answer(Question::Backup, true);
    // The error text is not wanted here; nullptr is passed merely to reach the file steps behind
    // it.
    ASSERT_TRUE(OfferBackup(ui, db, nullptr, recording));
    EXPECT_EQ(steps, (std::vector<std::string>{"flush kvfdb.bak.part", "replace kvfdb.bak.part kvfdb.bak"}));
    EXPECT_EQ(test::CountRows(bak), 500);

    steps.clear();
    CompactOptions options;
    options.route = CompactRoute::WorkFile;
    options.files = recording;
    ASSERT_TRUE(CompactHostDatabase(ui, db, options).ok);
    // There is no .part stage here: the work file itself is flushed and then takes the name of the
    // database.
    EXPECT_EQ(steps, (std::vector<std::string>{"flush kvfnew.mdb", "replace kvfnew.mdb kvfdb.mdb"}));
}

#ifndef _WIN32
// A database reached through a link, with narrow permissions and (as root)
// another owner, keeps all of that through a compaction on either route.
TEST_F(BackupTest, CompactionKeepsLinkOwnerAndPermissions)
{
    // The real file has another folder and another name than the link. A replacement made at the
    // link's own path would therefore show at once: the link would become a plain file and the
    // real one would keep its size.
    const std::filesystem::path real = dir / "data" / "corvath.mdb";
    std::filesystem::create_directory(dir / "data");
    std::filesystem::rename(db, real);
    std::filesystem::create_symlink(real, db);
    // Giving a file to another user takes root rights, so the owner is set and checked only then;
    // the rest of the test runs for everyone.
    const bool root = geteuid() == 0;
    for (CompactRoute route : {CompactRoute::InPlace, CompactRoute::WorkFile}) {
        SCOPED_TRACE(route == CompactRoute::InPlace ? "in place" : "through the work file");
        ui = ScriptedConversation();
        deleteMostRows();
        // Set again for each route, so both start from the same state. New files commonly get
        // 0644, so a copy that did not take over the mode would be noticed.
        ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        if (root) {
            // User and group get different numbers, so mixing up the two would be noticed as well.
            ASSERT_EQ(::chown(real.c_str(), 4321, 4322), 0);
        }
        const auto before = std::filesystem::file_size(real);

        const CompactResult result = CompactHostDatabase(ui, db, Route(route));
        ASSERT_TRUE(result.ok) << result.detail;

        EXPECT_TRUE(std::filesystem::is_symlink(db)) << "the link stays a link";
        EXPECT_EQ(std::filesystem::read_symlink(db), real);
        EXPECT_LT(std::filesystem::file_size(real), before) << "the file behind the link was compacted";
        struct stat st{};
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        // The mask drops the file type bits that stat returns together with the permissions.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        if (root) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 4322u);
        }
        EXPECT_EQ(test::CountRows(db), 10);
        // The work file could have been made beside the link or beside the real file, so both
        // folders are checked.
        EXPECT_FALSE(std::filesystem::exists(dir / "kvfnew.mdb"));
        EXPECT_FALSE(std::filesystem::exists(dir / "data" / "kvfnew.mdb"));
        // Refills the database so that the next route has rows to delete and space to give back;
        // the route number in the prefix keeps the names of the batches apart.
        addRows(500, "AGAIN " + std::to_string(static_cast<int>(route)));
    }
}
#endif

TEST_F(BackupTest, ReadOnlyFolderFailsCleanly)
{
    deleteMostRows();
    {
        // Windows ignores the read-only attribute of folders: skipped there.
        const test::ReadOnlyFile readOnly(dir.path());
        if (!readOnly.why().empty())
            GTEST_SKIP() << readOnly.why();
        EXPECT_FALSE(CompactHostDatabase(ui, db).ok);
    }
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kCompactErrorMessage});
    EXPECT_EQ(test::CountRows(db), 10);
}

TEST_F(BackupTest, DamagedIndexIsRebuiltAndDamagedTableStopsTheCompaction)
{
    // An index whose stored definition no longer matches its content.
    {
        Database d = Database::open(db);
        // Only the text of the definition changes, while the stored entries keep their old column
        // order. The table itself is sound, so the index can be built anew from its rows and the
        // compaction is expected to succeed.
        d.exec("PRAGMA writable_schema = ON;"
               "UPDATE sqlite_schema SET sql = 'CREATE UNIQUE INDEX WPS_Key ON WPS(Lon, Lat, Type, Name)' "
               "WHERE name = 'WPS_Key';");
        d.close();
    }
    EXPECT_TRUE(CompactHostDatabase(ui, db).ok);
    EXPECT_TRUE(ui.messages().empty());
    {
        Database d = Database::open(db);
        // A sound database gives a single row holding "ok"; anything else in the first row is a
        // description of damage, such as an index that was not rebuilt.
        Statement check = d.prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.columnText(0), "ok");
    }

    // Table pages overwritten with junk: no index rebuild mends that.
    std::string bytes = test::ReadBytes(db);
    const size_t page = 4096;
    // More than 16,384 bytes are required, so the third page, which is overwritten next, surely
    // lies inside the file.
    ASSERT_GT(bytes.size(), 4 * page);
    // Overwrites bytes 8,292 to 12,287, the third page except its first 100 bytes. The first page,
    // with the file header and the schema, stays intact, so the file can still be recognized and
    // opened as a database.
    for (size_t i = 2 * page + 100; i < 3 * page; ++i)
        bytes[i] = static_cast<char>(i * 7);
    test::WriteBytes(db, bytes);
    EXPECT_FALSE(CompactHostDatabase(ui, db).ok);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kCompactErrorMessage});
    // Compares every byte and not just the size, so even an index rebuild that was begun and then
    // given up must leave no trace.
    EXPECT_EQ(test::ReadBytes(db), bytes) << "a damaged database is left exactly as it was";
    EXPECT_FALSE(std::filesystem::exists(work));
}

} // namespace
} // namespace pilvane
