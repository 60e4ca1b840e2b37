/*
 * Checks the database layer directly on SQLite files in temporary folders, together with the words
 * used for its errors and for connection strings. A typical test has test::MakeHostDb write a
 * file, opens it as a Database, and works on it through Statement, Transaction or WpsInserter. The
 * outcome is then judged by the kind of DbError thrown and by looking at the file again by its
 * path. Order matters where connections meet: statements must be gone before close(), and a lock
 * lasts until its connection ends.
 */
#include "ConnectionString.h"
#include "HostDb.h"
#include "Platform.h"
#include "ShortBusyTimeout.h"
#include "TestSupport.h"
#include "WpsInserter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pilvane {
namespace {

using test::TempDir;

TEST(HostDb, OpenRefusesMissingFileAndNeverCreatesIt)
{
    TempDir dir;
    const auto path = dir / "kvfdb.mdb";
    try {
        // The folder exists, so the missing file is the only reason for the open to fail.
        Database::open(path);
        FAIL() << "opened a missing database";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbErrorKind::CannotOpen);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(HostDb, OpenRefusesFileThatIsNotADatabase)
{
    TempDir dir;
    const auto path = dir / "kvfdb.mdb";
    // The mark stands at offset 0 here, not at 4 as in a real Jet file, so nothing but refusal is
    // right. Its 15 bytes and the 2000 after it make the 2015 checked at the end.
    test::WriteBytes(path, std::string("Standard Jet DB") + std::string(2000, 'x'));
    try {
        Database::open(path);
        FAIL() << "opened a file that is not a database";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbErrorKind::NotADatabase);
    }
    EXPECT_EQ(test::ReadBytes(path).size(), 2015u) << "the file must be left as it was";
}

// Works on a bare Statement, so the kind of error is checked without WpsInserter between.
TEST(HostDb, DuplicateKeyIsToldApartFromOtherRefusals)
{
    TempDir dir;
    test::MakeHostDb(dir / "kvfdb.mdb", "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT, Type TEXT, "
                                        "CHECK (Name <> 'BAD'));"
                                        "CREATE UNIQUE INDEX WPS_Key ON WPS(Name, Type);");
    Database db = Database::open(dir / "kvfdb.mdb");
    Statement insert = db.prepare("INSERT INTO WPS (Name, Type) VALUES (?, ?)");
    // When step() throws, the reset() after it is skipped, so the next call binds to a statement
    // that was refused and not reset by the caller. The BRAVO row shows that this works.
    auto add = [&](const char* name) {
        insert.bind(1, std::string_view(name));
        insert.bind(2, std::string_view("N"));
        insert.step();
        insert.reset();
    };
    add("ALPHA");
    try {
        add("ALPHA");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbErrorKind::DuplicateKey);
    }
    try {
        add("BAD");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbErrorKind::Other);
    }
    // The statement stays usable after refusals.
    add("BRAVO");
    // ALPHA once and BRAVO; neither refusal left a row.
    EXPECT_EQ(test::CountRows(dir / "kvfdb.mdb"), 2);
}

TEST(HostDb, TransactionRollsBackUnlessCommitted)
{
    TempDir dir;
    const auto path = test::MakeHostDb(dir / "kvfdb.mdb");
    Database db = Database::open(path);
    {
        // No commit before the end of the block, so the destructor has to roll the insert back.
        Transaction t(db);
        db.exec("INSERT INTO WPS (Name, Type) VALUES ('A', 'N')");
    }
    EXPECT_FALSE(db.inTransaction());
    // Counted by path, so a row that was only pending on db would not be seen.
    EXPECT_EQ(test::CountRows(path), 0);
    {
        Transaction t(db);
        db.exec("INSERT INTO WPS (Name, Type) VALUES ('B', 'N')");
        t.commit();
    }
    EXPECT_EQ(test::CountRows(path), 1);
}

TEST(HostDb, CloseRefusesWhileAStatementIsOpenAndSucceedsAfter)
{
    TempDir dir;
    const auto path = test::MakeHostDb(dir / "kvfdb.mdb");
    Database db = Database::open(path);
    {
        // The statement is never stepped: merely being prepared is enough to make close() refuse.
        Statement st = db.prepare("SELECT 1");
        EXPECT_THROW(db.close(), DbError);
    }
    // Works because the block has ended the statement, and because the refused close() left the
    // connection usable.
    EXPECT_NO_THROW(db.close());
    EXPECT_FALSE(db.isOpen());
}

// The words a terminal shows for a failure name the two causes a user can
// act on: another program holding the database and a full disk; so does a
// message's sentence, and no row gets past either.
TEST(HostDb, FailuresAreDescribedByTheirCause)
{
    // Keeps the busy case short, as it has to wait its full time before it fails.
    test::ShortBusyTimeout shortTimeout;
    TempDir dir;
    const auto path = test::MakeHostDb(dir / "kvfdb.mdb");
    // `says` need only occur in the longer description, while `sentence` must match exactly.
    // `endsTheRun` is true for causes that would refuse every further row as well.
    struct Case {
        const char* what;
        DbErrorKind kind;
        const char* says;
        const char* sentence;
        bool endsTheRun;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"held by another connection", DbErrorKind::Busy, "another program is using the database",
         "Another program is using it; close that program and try again.", true,
         [&] {
             // Both connections live inside the lambda, so the exception closes them and frees the
             // lock before the next case uses the same file.
             Database holder = Database::open(path);
             holder.exec("BEGIN EXCLUSIVE");
             Database db = Database::open(path, std::make_shared<LockWaitBudget>());
             db.exec("DELETE FROM WPS");
         }},
        {"no room left", DbErrorKind::Full, "the disk is full", "The disk that holds it is full.", true,
         [&] {
             // A page limit stands in for a full disk. SQLite never sets it below the present size
             // of the file, so whether the limit is 3 or a little more, 5000 rows don't fit.
             Database db = Database::open(path);
             db.exec("PRAGMA max_page_count = 3");
             db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                     "INSERT INTO WPS (Name, Type, Lat, Lon) SELECT 'ROW' || i, 'N', '0', '0' FROM n");
         }},
        {"anything else", DbErrorKind::Other, "no such column", "It has no usable WPS table or is damaged.", false,
         [&] {
             // The column doesn't exist, so the statement already fails when it is prepared. This
             // stands for errors without a cause of their own, which get the general sentence.
             Database db = Database::open(path);
             db.exec("DELETE FROM WPS WHERE Colour = 1");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.fail();
            ADD_FAILURE() << "did not fail";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            const std::string text = DescribeDbError(e);
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
            // The cause is added to the engine's text and doesn't replace it.
            EXPECT_NE(text.find(e.what()), std::string::npos) << "the engine's own text stays";
            EXPECT_EQ(DbErrorSentence(e), c.sentence);
            EXPECT_EQ(EndsTheRun(e), c.endsTheRun);
        }
    }
}

// The one insert of WPS tells an added row from a duplicate key and from
// any other refusal, and goes on after each.
// A connection string reaches messages without its password.
TEST(HostDb, MessagesShowConnectionStringsWithPasswordsMasked)
{
    struct Case {
        const char* given;
        const char* shown;
    };
    // A doubled brace inside braces stands for one, so {a}}} is the value a} and the text goes on
    // after it. PWD counts only as an attribute's name, not inside the value of Description. An
    // empty password is shown as *** too. In "PWD=a {se;cret}" the brace isn't first in the value,
    // so the value ends at the semicolon and "cret}" stays.
    const Case cases[] = {
        {"Driver=SQLite3;Database=/tmp/a.db", "Driver=SQLite3;Database=/tmp/a.db"},
        {"DSN=corvath;UID=pilot;PWD=secret", "DSN=corvath;UID=pilot;PWD=***"},
        {"DSN=corvath;pwd=secret;UID=pilot", "DSN=corvath;pwd=***;UID=pilot"},
        {"DSN=corvath;Password=secret;", "DSN=corvath;Password=***;"},
        {"DSN=corvath; PassWord =secret", "DSN=corvath; PassWord =***"},
        {"DSN=corvath;PWD={se;cr}}et};UID=pilot", "DSN=corvath;PWD=***;UID=pilot"},
        {"PWD={a}}};DBQ=C:\\x.mdb", "PWD=***;DBQ=C:\\x.mdb"},
        {"DSN=corvath;PWD=", "DSN=corvath;PWD=***"},
        {"Driver={Microsoft Access Driver (*.mdb)};DBQ={C:\\a;b\\kvfdb.mdb};PWD=x",
         "Driver={Microsoft Access Driver (*.mdb)};DBQ={C:\\a;b\\kvfdb.mdb};PWD=***"},
        {"DSN=corvath;Description=no PWD=here", "DSN=corvath;Description=no PWD=here"},
        {"DSN=corvath;;stray;PWD=x", "DSN=corvath;;stray;PWD=***"},
        // A brace after a blank opens a braced value for some readers and not
        // for others: a password is masked as far as either reads it.
        {"UID = {a;PWD=secret}", "UID = {a;PWD=***"},
        {"UID= {a;Password=secret};DSN=x", "UID= {a;Password=***;DSN=x"},
        {"PWD= {se;cret};DSN=x", "PWD=***;DSN=x"},
        {"PWD=a {se;cret};DSN=x", "PWD=***;cret};DSN=x"},
        {"X= {a;}K={b;PWD=secret}", "X= {a;}K={b;PWD=***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(MaskConnectionPasswords(c.given), c.shown);
        // The prefix is kept as it was written, here in capitals.
        EXPECT_EQ(LocationForMessages(PathFromUtf8(std::string("ODBC:") + c.given)), std::string("ODBC:") + c.shown);
    }
    // Without the odbc: prefix the text is a path, and masking it would name a file that doesn't
    // exist.
    EXPECT_EQ(LocationForMessages(PathFromUtf8("/tmp/PWD=x/kvfdb.mdb")), "/tmp/PWD=x/kvfdb.mdb") << "a file stays whole";
    try {
        // Refusing must not leak the password either, so the error text has to be masked before it
        // is thrown.
        Database::create(PathFromUtf8("odbc:DSN=corvath;PWD=secret"));
        ADD_FAILURE() << "created a database through ODBC";
    } catch (const DbError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot create a database through ODBC: odbc:DSN=corvath;PWD=***");
    }
}

// Added, duplicate and refused rows are told apart on both engines in the
// engine table; what the SQLite file itself holds is checked here.
TEST(WpsInserter, StoresFrequenciesAsTheHostReadsThem)
{
    TempDir dir;
    const auto path = test::MakeHostDb(dir / "kvfdb.mdb");
    Database db = Database::open(path);
    WpsInserter inserter(db);
    const WpsRow vor{"ALPHA (ABC)", "C:\\FS98\\SCENERY", "V", -1, 0, "453000", "1511236", 113.0};
    // Only Type and Frequency change; the other Type is enough for a new key.
    WpsRow airport = vor;
    airport.Type = "A";
    airport.Frequency = 0.0;
    EXPECT_EQ(inserter.insert(vor).result, WpsInsertResult::Added);
    EXPECT_EQ(inserter.insert(airport).result, WpsInsertResult::Added);

    Statement frequencies = db.prepare("SELECT Frequency, typeof(Frequency) FROM WPS ORDER BY ID");
    ASSERT_TRUE(frequencies.step());
    // SQLite shows a REAL 113.0 as "113.0", so this text means that the whole number was not
    // stored as a REAL.
    EXPECT_EQ(frequencies.columnText(0), "113");
    ASSERT_TRUE(frequencies.step());
    EXPECT_EQ(frequencies.columnText(1), "integer") << "a row without a frequency stores the integer 0";
    EXPECT_EQ(frequencies.columnText(0), "0");
}

TEST(HostDb, CompactsInPlaceOrIntoACopyAndChecksTheFile)
{
    TempDir dir;
    const auto path = test::MakeHostDb(dir / "kvfdb.mdb");
    Database db = Database::open(path);
    // One statement adds 3000 rows with IDs from 1, so the DELETE below leaves exactly ten.
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO WPS (Name, Type, Lat, Lon) SELECT 'NAVAID NUMBER ' || i, 'N', '0', '0' FROM n");
    db.exec("DELETE FROM WPS WHERE ID > 10");
    // SQLite normally keeps the pages freed by a DELETE in the file, so the size is still that of
    // the full table and the later sizes can be compared with it.
    const auto full = std::filesystem::file_size(path);
    EXPECT_TRUE(db.isIntact());
    EXPECT_FALSE(db.usesWriteAheadLog());

    const auto copy = dir / "kvfnew.mdb";
    // Writes the compacted database to a new file, which must not exist yet; the second call below
    // is refused for that reason.
    db.compactInto(copy);
    EXPECT_EQ(std::filesystem::file_size(path), full) << "the database itself is left as it was";
    EXPECT_LT(std::filesystem::file_size(copy), full);
    EXPECT_EQ(test::CountRows(copy), 10);
    EXPECT_THROW(db.compactInto(copy), DbError) << "an existing file is never overwritten";

    // This time the file itself shrinks, with db still open on it and used again below.
    db.compact();
    EXPECT_LT(std::filesystem::file_size(path), full);
    db.rebuildIndexes();
    EXPECT_TRUE(db.isIntact());
    EXPECT_EQ(test::CountRows(path), 10);

    // Left to the end because WAL mode is recorded in the file and would hold for every step after
    // it.
    db.exec("PRAGMA journal_mode = WAL");
    EXPECT_TRUE(db.usesWriteAheadLog());
}

} // namespace
} // namespace pilvane
