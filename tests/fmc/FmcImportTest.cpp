// The FMC data import against real host databases.
#include "Backup.h"
#include "Find98.h"
#include "FmcImport.h"
#include "ScriptedConversation.h"
#include "ShortBusyTimeout.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pilvane {
namespace {

namespace fs = std::filesystem;
using test::ScriptedConversation;
using test::ShortBusyTimeout;
using test::StoredRow;
using test::TempDir;

// The last line gets its line end too, so results can be joined to each other, and an empty list
// gives an empty file.
std::string CrLf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out;
}

// Fills in what all imported rows share, the group and a frequency of 0. In ns, -1 is north and 0
// south; in we, -1 is west and 0 east. The latitude has two digits of degrees, the longitude
// three, each followed by two of minutes and two of seconds.
StoredRow Row(const char* name, const char* type, int64_t ns, int64_t we, const char* lat, const char* lon)
{
    return StoredRow{name, "Halvard", type, ns, we, lat, lon, 0.0};
}

// The texts of the import as the user reads them, letter for letter.
TEST(FmcTexts, AreWordedExactly)
{
    EXPECT_STREQ(kFmcWarning, "Important! If you are adding entries from the Halvard Simulations database all "
                              "previous entries will be removed. Are you sure you want to continue?");
    EXPECT_STREQ(kFmcProceedMessage, "We are about to proceed with the database update. This can take a few minutes. "
                                     "Please do not disturb the Pilvane screen during this process.");
    EXPECT_STREQ(kFmcErrorMessage, "Error adding to database.");
    EXPECT_STREQ(kFmcDoneMessage, "Database has been updated!");
}

// Line to row without a database: the name trimmed and converted, the
// type letter ("I" stored as "W"), the hemispheres and the digits.
TEST(FmcRows, LinesBecomeRows)
{
    struct Case {
        const char* what;
        FmcEntry in;
        bool airport;
        WpsRow row;
    };
    // Degrees and minutes are cut off and the seconds rounded: 60.317 leaves 0.317 * 60 = 19.02
    // minutes, then 0.02 * 60 = 1.2 seconds, hence 601901. The longitude 24.963 gives 57.78
    // minutes and 46.8 seconds, hence 0245747. A hemisphere other than exactly "S" or "W" counts
    // as north or east, so the lower-case letters in the last case do not turn it.
    const Case cases[] = {
        {"airport, north and east", {"EFHK", "", "N", 60.317, "E", 24.963}, true,
         {"EFHK", "Halvard", "A", -1, 0, "601901", "0245747", 0.0}},
        {"airport, south and west, name in Windows-1252", {"M\xDCN", "", "S", 12.5, "W", 5.25}, true,
         {"M\xC3\x9CN", "Halvard", "A", 0, -1, "123000", "0051500", 0.0}},
        {"intersection written as W", {"RUSKA", "I", "N", 1.0, "E", 2.0}, false,
         {"RUSKA", "Halvard", "W", -1, 0, "010000", "0020000", 0.0}},
        {"VOR keeps its letter", {"HEL", "V", "N", 1.0, "E", 2.0}, false,
         {"HEL", "Halvard", "V", -1, 0, "010000", "0020000", 0.0}},
        {"no type letter", {"NOTYPE", "", "N", 1.0, "E", 2.0}, false,
         {"NOTYPE", "Halvard", "", -1, 0, "010000", "0020000", 0.0}},
        {"only exactly S and W turn the hemisphere", {"LOW", "N", "s", 1.0, "w", 2.0}, false,
         {"LOW", "Halvard", "N", -1, 0, "010000", "0020000", 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two kinds differ in the type: an airport row gets "A", a navaid row takes its letter
        // from the entry.
        const WpsRow row = c.airport ? FmcAirportRow(c.in) : FmcNavaidRow(c.in);
        EXPECT_EQ(row, c.row);
    }
}

// Whole minutes are a hair off in binary: double arithmetic gives the digits
// below on every build, and the one x87 code gave differed (0°0'60" for
// 0°1'00", 2°19'00" for 2°18'60").
TEST(FmcRows, CoordinatesAreTheSameDigitsOnEveryBuild)
{
    struct Case {
        const char* line;
        const char* lat;
        const char* lon;
    };
    // In the second line the minutes come out just below 19, so 18 is kept and the remaining
    // 59.99... seconds round up to 60 without a carry. These digits are what the table must hold,
    // so tidying 60 seconds into the next minute would change stored rows.
    const Case cases[] = {
        {"X 0 N 0 1.00 E 0 36.00 ", "000100", "0003600"},
        {"X 0 N 2 19.00 E 1 40.00 ", "021860", "0013960"},
        {"X 0 S 0 36 W 4 53 ", "003600", "0045260"},
        {"X 0 N 89 59 E 179 59 ", "895900", "1795860"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FmcEntry entry;
        // Stops if the line is not usable, since the entry would then hold nothing worth
        // converting. The blank at the end of each line is needed for an airport line to be
        // accepted.
        ASSERT_EQ(ParseFmcAirport(c.line, entry), FmcParse::Usable);
        const WpsRow row = FmcAirportRow(entry);
        EXPECT_EQ(row.Lat, c.lat);
        EXPECT_EQ(row.Lon, c.lon);
    }
}

// Each test gets its own temporary folder with a database of three old rows and an empty simulator
// folder. The tests write the data files, run the import with scripted answers, and compare the
// table with the expected rows or with oldRows.
class FmcImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::MakeHostDb(db);
        Database d = Database::open(db);
        // The rows come from different groups and kinds, so a successful import shows that all of
        // them go, whatever their group.
        d.exec("INSERT INTO WPS (Name, \"Group\", Type, NS, WE, Lat, Lon, Frequency) VALUES "
               "('OLD FIELD', 'C:\\scenery\\a.bg', 'A', -1, 0, '100000', '0200000', 0), "
               "('OLDVOR (OVR)', 'C:\\scenery\\a.bg', 'V', -1, -1, '110000', '0210000', 112.5), "
               "('HOSTFIX', 'Corvath', 'W', 0, 0, '120000', '0220000', 0);");
        // Closed so that no connection of the fixture is open on the database while the import
        // works.
        d.close();
        // Taken after the insert: this is the state a failed or declined import must leave behind.
        oldRows = test::ReadRows(db);
        fs::create_directory(fmc);
    }

    // Writes both files over any earlier ones. An empty text gives an empty file, which the import
    // accepts, unlike a missing one.
    void writeFiles(const std::string& airdata, const std::string& navdata)
    {
        test::WriteBytes(fmc / "airdata.fmc", airdata);
        test::WriteBytes(fmc / "navdata.fmc", navdata);
    }

    // The backup is declined unless a test asks for it, so that most tests leave no copy beside
    // the database.
    ScriptedConversation dialog(bool yes = true, bool backup = false)
    {
        ScriptedConversation ui;
        ui.answer(Question::ImportFmc, yes);
        ui.answer(Question::Backup, backup);
        return ui;
    }

    // The folder given directly; counts the lookups.
    SimFolderLookup folderLookup()
    {
        // The folder is examined when the import calls this and not when the lookup is handed
        // over. The count lets a test prove that the import stopped before it got this far.
        return [this](Conversation&) {
            ++lookups;
            return SimFolderAt(fmc);
        };
    }

    // The full course of a successful import. Both questions come before the notice, and the busy
    // state ends before the final message appears.
    std::vector<std::string> completedLog() const
    {
        return {std::string("question:") + kFmcWarning, std::string("question:") + kBackupQuestion,
                std::string("message:") + kFmcProceedMessage, "busy:on", "busy:off",
                std::string("message:") + kFmcDoneMessage};
    }

    // Must stay ahead of db and fmc, whose initial values are built from it. Members are set up in
    // the order they are declared.
    TempDir dir;
    fs::path db = dir / "kvfdb.mdb";
    fs::path fmc = dir / "FS2000";
    std::vector<StoredRow> oldRows;
    int lookups = 0;
};

TEST_F(FmcImportTest, ReplacesEveryRowWithTheLinesOfBothFiles)
{
    writeFiles(CrLf({
                   "EFHK 0179 N 60 19.03 E 024 57.80 Helsinki-Vantaa",
                   "Y1 x S 12 30 W 5 15 ",      // 123000 / 0051500
                   "Y2 x s 1 0 w 2 0 ",          // lower case: north and east
                   "Y3 x  1 0  2 0 ",            // empty hemispheres: north and east
                   "M\xDCN x N 48 21.23 E 011 47.18 ", // Windows-1252 name
               }),
               CrLf({
                   "HEL VOR N 60 18.45 E 024 55.93",
                   "RUSKA INT N 60 40 E 025 10",
                   "RUSKB I S 1 0 W 2 0",
                   "NDB1 NDB N 1 0 E 2 0",
                   "GM NDB N 60 12 E 011 05", // two characters: passed over
                   "GMA NDB N 60 12 E 011 05",
               }));
    ScriptedConversation ui = dialog();
    const FmcImportOutcome outcome = RunFmcImport(ui, db, folderLookup());
    ASSERT_EQ(outcome.result, CommandResult::Completed) << outcome.detail;
    EXPECT_EQ(ui.log, completedLog());
    EXPECT_FALSE(ui.busy);

    // Airports come first, then navaids, each in file order. 19.03 minutes leave 1.8 seconds,
    // rounded to 02, hence 601902. For RUSKA, 60 40 comes out a hair short and is stored as
    // 603960.
    const std::vector<StoredRow> want = {
        Row("EFHK", "A", -1, 0, "601902", "0245748"),
        Row("Y1", "A", 0, -1, "123000", "0051500"),
        Row("Y2", "A", -1, 0, "010000", "0020000"),
        Row("Y3", "A", -1, 0, "010000", "0020000"),
        Row("M\xC3\x9CN", "A", -1, 0, "482114", "0114711"),
        Row("HEL", "V", -1, 0, "601827", "0245556"),
        Row("RUSKA", "W", -1, 0, "603960", "0251000"),
        Row("RUSKB", "W", 0, -1, "010000", "0020000"),
        Row("NDB1", "N", -1, 0, "010000", "0020000"),
        Row("GMA", "N", -1, 0, "601200", "0110500"),
    };
    // Compares the whole table, so an old row left behind would fail the test as surely as a
    // missing new one.
    EXPECT_EQ(test::ReadRows(db), want);
}

TEST_F(FmcImportTest, FailingLineLeavesTheOldTableExactlyAsItWas)
{
    const std::string goodAir = CrLf({"AAA x N 1 0 E 2 0 ", "BBB x N 3 0 E 4 0 "});
    // The DD line is one of those passed over for a name of two characters, so it does not spoil
    // this file.
    const std::string goodNav = CrLf({"CCC VOR N 5 0 E 6 0", "DD NDB N 1 0 E 1 0"});
    struct Case {
        const char* what;
        std::string airdata, navdata;
    };
    // In each case usable lines stand before the bad one, so the failure comes after part of the
    // work is done and all of it must be undone. The airport line of 8 fields lacks just the
    // closing blank that the good lines have. The line "GM" has no third character at all, and so
    // is an error and not passed over.
    const Case cases[] = {
        {"airport line of exactly 8 fields", goodAir + CrLf({"EEE x N 1 0 E 2 0"}), goodNav},
        {"empty line in airdata.fmc", goodAir + "\r\n" + goodAir, goodNav},
        {"empty line in navdata.fmc", goodAir, goodNav + "\r\n" + goodNav},
        {"text after the longitude minutes", goodAir, goodNav + CrLf({"FFF VOR N 1 0 E 2 0 extra"})},
        {"degrees not a number", goodAir, goodNav + CrLf({"FFF VOR N one 0 E 2 0"})},
        {"decimal comma", goodAir + CrLf({"EEE x N 1 0,5 E 2 0 "}), goodNav},
        {"two-character line without a blank", goodAir, goodNav + CrLf({"GM"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFiles(c.airdata, c.navdata);
        ScriptedConversation ui = dialog();
        const FmcImportOutcome outcome = RunFmcImport(ui, db, folderLookup());
        EXPECT_EQ(outcome.result, CommandResult::Failed);
        EXPECT_NE(outcome.detail.find("line"), std::string::npos) << outcome.detail;
        // The check below counts back two entries, so the log must hold at least that many.
        ASSERT_GE(ui.log.size(), 2u);
        // The error is shown while the busy state is still on, the reverse of a successful run,
        // where the message follows "busy:off".
        EXPECT_EQ(ui.log[ui.log.size() - 2], std::string("message:") + kFmcErrorMessage);
        EXPECT_EQ(ui.log.back(), "busy:off");
        EXPECT_EQ(ui.messages().size(), 2u) << "the notice and the error, nothing else";
        EXPECT_EQ(test::ReadRows(db), oldRows);
    }
}

TEST_F(FmcImportTest, RefusedRowsAreDroppedQuietlyAndTheImportGoesOn)
{
    // A host table that also refuses names longer than 5 characters.
    TempDir other;
    // The unique key spans name, type and position, so the table itself refuses a second row with
    // the same four values.
    const fs::path strict = test::MakeHostDb(
        other / "kvfdb.mdb",
        "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT CHECK (length(Name) <= 5), \"Group\" TEXT, Type TEXT, "
        "NS INTEGER, WE INTEGER, Lat TEXT, Lon TEXT, Frequency NUMERIC);"
        "CREATE UNIQUE INDEX WPS_Key ON WPS(Name, Type, Lat, Lon);");
    // Four lines are refused. The second AAA differs just in ignored text, VORTAC becomes V like
    // VOR and so repeats CCC, and LONGNAME and LONGVOR exceed 5 characters. Unlike a line that
    // cannot be read, a refused row does not end the import.
    writeFiles(CrLf({"AAA x N 1 0 E 2 0 ", "AAA other N 1 0 E 2 0 more", "LONGNAME x N 1 0 E 2 0 ", "BBB x N 1 0 E 2 0 "}),
               CrLf({"CCC VOR N 5 0 E 6 0", "CCC VORTAC N 5 0 E 6 0", "LONGVOR VOR N 1 0 E 1 0", "DDD NDB N 1 0 E 1 0"}));
    ScriptedConversation ui = dialog();
    const FmcImportOutcome outcome = RunFmcImport(ui, strict, folderLookup());
    ASSERT_EQ(outcome.result, CommandResult::Completed) << outcome.detail;
    EXPECT_EQ(ui.log, completedLog());
    const std::vector<StoredRow> want = {
        Row("AAA", "A", -1, 0, "010000", "0020000"),
        Row("BBB", "A", -1, 0, "010000", "0020000"),
        Row("CCC", "V", -1, 0, "050000", "0060000"),
        Row("DDD", "N", -1, 0, "010000", "0010000"),
    };
    EXPECT_EQ(test::ReadRows(strict), want);

    // Runs on the table the first import filled. Adding 4 again shows that the old rows are
    // removed first, as otherwise the same four would be refused as duplicates. The counts are
    // read here because this call returns them.
    const FmcReplaceResult direct = ReplaceWithFmcData(strict, SimFolderAt(fmc));
    ASSERT_TRUE(direct.ok) << direct.detail;
    EXPECT_EQ(direct.added, 4);
    EXPECT_EQ(direct.refused, 4);
}

TEST_F(FmcImportTest, NoToTheWarningChangesNothingAndAsksNothingMore)
{
    writeFiles(CrLf({"AAA x N 1 0 E 2 0 "}), CrLf({"CCC VOR N 5 0 E 6 0"}));
    ScriptedConversation ui = dialog(false);
    const FmcImportOutcome outcome = RunFmcImport(ui, db, folderLookup());
    EXPECT_EQ(outcome.result, CommandResult::Declined);
    // The log holds the warning alone: the backup question must not follow a no.
    EXPECT_EQ(ui.log, std::vector<std::string>{std::string("question:") + kFmcWarning});
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(test::ReadRows(db), oldRows);
    EXPECT_FALSE(fs::exists(BackupPathFor(db)));
}

TEST_F(FmcImportTest, BackupIsMadeBeforeTheTableChanges)
{
    writeFiles(CrLf({"AAA x N 1 0 E 2 0 "}), "");
    ScriptedConversation ui = dialog(true, true);
    ASSERT_EQ(RunFmcImport(ui, db, folderLookup()).result, CommandResult::Completed);
    // The copy holds the old rows, which proves it was made before the table was emptied.
    EXPECT_EQ(test::ReadRows(BackupPathFor(db)), oldRows);
    EXPECT_EQ(test::CountRows(db), 1);
}

TEST_F(FmcImportTest, FailedBackupEndsTheImportBeforeAnyDatabaseWork)
{
    writeFiles(CrLf({"AAA x N 1 0 E 2 0 "}), "");
    // A folder where the copy must go makes the copy fail.
    fs::create_directories(dir / "kvfdb.bak.part" / "x");
    fs::create_directories(dir / "kvfdb.bak" / "x");
    ScriptedConversation ui = dialog(true, true);
    const FmcImportOutcome outcome = RunFmcImport(ui, db, folderLookup());
    EXPECT_EQ(outcome.result, CommandResult::Failed);
    EXPECT_NE(outcome.detail.find("backup"), std::string::npos) << outcome.detail;
    // Neither the notice nor the busy state appears, since the import ends before it reaches them.
    EXPECT_EQ(ui.log, (std::vector<std::string>{std::string("question:") + kFmcWarning,
                                                std::string("question:") + kBackupQuestion,
                                                std::string("message:") + kFmcErrorMessage}));
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(test::ReadRows(db), oldRows);
}

TEST_F(FmcImportTest, FailedLookupShowsItsMessageThenTheImportsAndChangesNothing)
{
    writeFiles(CrLf({"AAA x N 1 0 E 2 0 "}), "");
    // A folder with no system.reg in it, so the real lookup fails and shows its own message.
    TempDir emptyPrefix;
    ScriptedConversation ui = dialog();
    // The lookup gets the import's own conversation, so the messages of both land in one log and
    // their order can be checked.
    const FmcImportOutcome outcome =
        RunFmcImport(ui, db, [&](Conversation& d) { return FindSimFolderInWinePrefix(d, emptyPrefix.path()); });
    EXPECT_EQ(outcome.result, CommandResult::Failed);
    EXPECT_EQ(ui.log, (std::vector<std::string>{
                          std::string("question:") + kFmcWarning, std::string("question:") + kBackupQuestion,
                          std::string("message:") + kFmcProceedMessage, "busy:on",
                          std::string("message:") + kSimFolderMessage, std::string("message:") + kFmcErrorMessage,
                          "busy:off"}));
    EXPECT_EQ(test::ReadRows(db), oldRows);
}

TEST_F(FmcImportTest, UnusableFilesOrDatabaseFailWithTheTableUnchanged)
{
    struct Case {
        const char* what;
        bool airdata, navdata;
        fs::path database;
    };
    // In each case the other parts are in order, so the missing one must cause the failure. With
    // navdata.fmc missing, the airport file is readable and still must not reach the table.
    const Case cases[] = {
        {"navdata.fmc missing", true, false, db},
        {"airdata.fmc missing", false, true, db},
        {"database missing", true, true, dir / "none.mdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case wrote. Removing a file that is not there is no error.
        fs::remove(fmc / "airdata.fmc");
        fs::remove(fmc / "navdata.fmc");
        if (c.airdata)
            test::WriteBytes(fmc / "airdata.fmc", CrLf({"AAA x N 1 0 E 2 0 "}));
        if (c.navdata)
            test::WriteBytes(fmc / "navdata.fmc", CrLf({"CCC VOR N 5 0 E 6 0"}));
        ScriptedConversation ui = dialog();
        EXPECT_EQ(RunFmcImport(ui, c.database, folderLookup()).result, CommandResult::Failed);
        EXPECT_EQ(ui.messages().back(), kFmcErrorMessage);
        EXPECT_FALSE(ui.busy);
        EXPECT_EQ(test::ReadRows(db), oldRows);
    }
    // Opening a database can create the file when it is missing; the import must not leave one
    // behind.
    EXPECT_FALSE(fs::exists(dir / "none.mdb"));
}

// Another program holding the database: the import fails with its message,
// says why, and leaves the table as it was.
TEST_F(FmcImportTest, HeldDatabaseFailsAndSaysAnotherProgramUsesIt)
{
    // Must outlive the loop, so that the imports do not wait the usual time for a lock that is not
    // released until they return.
    ShortBusyTimeout shortTimeout;
    writeFiles(CrLf({"AAA x N 1 0 E 2 0 "}), CrLf({"CCC VOR N 5 0 E 6 0"}));
    // In SQLite, IMMEDIATE blocks other writers while readers may go on, whereas EXCLUSIVE shuts
    // out readers too unless the database uses WAL. The import therefore may meet the lock at
    // different steps and has to give the same answer.
    for (const char* lock : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
        SCOPED_TRACE(lock);
        Database holder = Database::open(db);
        holder.exec(lock);
        ScriptedConversation ui = dialog();
        const FmcImportOutcome outcome = RunFmcImport(ui, db, folderLookup());
        // The lock is given up before the checks, because reading the rows back could fail while
        // it is held.
        holder.exec("ROLLBACK");
        holder.close();

        EXPECT_EQ(outcome.result, CommandResult::Failed);
        EXPECT_NE(outcome.detail.find("another program is using the database"), std::string::npos)
            << outcome.detail;
        EXPECT_EQ(ui.messages(), (std::vector<std::string>{kFmcProceedMessage, kFmcErrorMessage}));
        EXPECT_FALSE(ui.busy);
        EXPECT_EQ(test::ReadRows(db), oldRows);
    }
}

// Another program's connection, idle across the import, can still write to
// the database afterwards, and its row lands in the table.
TEST_F(FmcImportTest, IdleConnectionOfAnotherProgramStaysUsable)
{
    writeFiles(CrLf({"AAA x N 1 0 E 2 0 "}), CrLf({"CCC VOR N 5 0 E 6 0"}));
    Database other = Database::open(db);
    // Makes the connection really read the file, so that it has the table's layout in memory when
    // the import changes the database under it.
    other.exec("SELECT count(*) FROM WPS");
    ScriptedConversation ui = dialog();
    const FmcImportOutcome outcome = RunFmcImport(ui, db, folderLookup());
    ASSERT_EQ(outcome.result, CommandResult::Completed) << outcome.detail;
    // An idle connection must not keep the database from being compacted.
    EXPECT_TRUE(outcome.compacted) << outcome.detail;
    // If the import had put a new file in the place of the old one, this connection could still be
    // writing to the old file and the row would be missing below.
    other.exec("INSERT INTO WPS (Name, Type, Lat, Lon) VALUES ('LATER', 'N', '9', '9')");
    other.close();
    // One airport, one navaid and the row added afterwards.
    EXPECT_EQ(test::ReadRows(db).size(), 3u);
    EXPECT_EQ(test::ReadRows(db).back().Name, "LATER");
}

TEST_F(FmcImportTest, EmptyFilesEmptyTheTable)
{
    // A file without any line is valid, unlike one that contains an empty line, so the import
    // completes and the old rows go.
    writeFiles("", "");
    ScriptedConversation ui = dialog();
    EXPECT_EQ(RunFmcImport(ui, db, folderLookup()).result, CommandResult::Completed);
    EXPECT_EQ(ui.log, completedLog());
    EXPECT_EQ(test::CountRows(db), 0);
}

TEST_F(FmcImportTest, FileNamesInAnyLetterCaseAndManyLines)
{
    std::string airdata, navdata;
    char line[80];
    // The remainders keep degrees below 90 and minutes below 60. The numbering makes each name
    // unique, and starting the navaids at N100 avoids names of two characters, which would be
    // passed over.
    for (int i = 0; i < 3000; ++i) {
        std::snprintf(line, sizeof line, "A%d x N %d %d.5 E 10 0 rest\r\n", i, i % 90, i % 60);
        airdata += line;
        std::snprintf(line, sizeof line, "N%d VOR S 1 %d W 2 3.25\r\n", 100 + i, i % 60);
        navdata += line;
    }
    // writeFiles is not used because it writes the lower-case names.
    test::WriteBytes(fmc / "AIRDATA.FMC", airdata);
    test::WriteBytes(fmc / "Navdata.Fmc", navdata);
    ScriptedConversation ui = dialog();
    ASSERT_EQ(RunFmcImport(ui, db, folderLookup()).result, CommandResult::Completed);
    // 3000 lines from each file, with none dropped or refused.
    EXPECT_EQ(test::CountRows(db), 6000);
}

} // namespace
} // namespace pilvane
