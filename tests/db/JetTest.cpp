#include "FileFormat.h"
#include "Jet.h"
#include "Platform.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace pilvane {
namespace {

using namespace std::string_literals;

// Windows has one Access driver per bitness, under different names: the
// program asks for the one of its own.
TEST(JetTest, TheProgramAsksForTheDriverOfItsOwnBitness)
{
    EXPECT_EQ(AccessDriverName(), AccessDriverName(static_cast<int>(sizeof(void*) * 8)));
    EXPECT_NE(AccessDriverName(32), AccessDriverName(64));
}

// The driver reads the attribute list up to its empty entry and splits the
// COMPACT_DB value at blanks.
TEST(JetTest, AttributeStringsQuotePathsWithBlanksAndEndInTwoNuls)
{
    struct Case {
        const char* source; // UTF-8
        const char* destination;
        std::wstring compact;
        std::wstring repair; // of source
    };
    const Case cases[] = {
        {"C:\\Corvath\\kvfdb.mdb", "C:\\Corvath\\kvfnew.mdb",
         L"COMPACT_DB=C:\\Corvath\\kvfdb.mdb C:\\Corvath\\kvfnew.mdb General\0\0"s,
         L"REPAIR_DB=C:\\Corvath\\kvfdb.mdb\0\0"s},
        {"C:\\Program Files\\Corvath 98\\kvfdb.mdb", "C:\\Program Files\\Corvath 98\\kvfnew.mdb",
         L"COMPACT_DB=\"C:\\Program Files\\Corvath 98\\kvfdb.mdb\" \"C:\\Program Files\\Corvath 98\\kvfnew.mdb\" General\0\0"s,
         L"REPAIR_DB=\"C:\\Program Files\\Corvath 98\\kvfdb.mdb\"\0\0"s},
        {"D:\\kvfdb.mdb", "D:\\work dir\\kvfnew.mdb",
         L"COMPACT_DB=D:\\kvfdb.mdb \"D:\\work dir\\kvfnew.mdb\" General\0\0"s, L"REPAIR_DB=D:\\kvfdb.mdb\0\0"s},
        {"C:\\a;b {c}\\kvfdb.mdb", "C:\\a;b\\kvfnew.mdb",
         L"COMPACT_DB=\"C:\\a;b {c}\\kvfdb.mdb\" C:\\a;b\\kvfnew.mdb General\0\0"s,
         L"REPAIR_DB=\"C:\\a;b {c}\\kvfdb.mdb\"\0\0"s},
        {"C:\\Flüge\\kvfdb.mdb", "C:\\Flüge\\kvfnew.mdb",
         L"COMPACT_DB=C:\\Flüge\\kvfdb.mdb C:\\Flüge\\kvfnew.mdb General\0\0"s, L"REPAIR_DB=C:\\Flüge\\kvfdb.mdb\0\0"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(CompactDbAttributes(PathFromUtf8(c.source), PathFromUtf8(c.destination)), c.compact);
        EXPECT_EQ(RepairDbAttributes(PathFromUtf8(c.source)), c.repair);
    }
}

// The Access driver reads DBQ up to the next ';' unless the value is braced.
TEST(JetTest, ConnectionStringBracesPathsTheGrammarWouldCut)
{
    struct Case {
        const char* path; // UTF-8
        const char* connection;
    };
    const Case cases[] = {
        {"C:\\Corvath\\kvfdb.mdb", "Driver={D};DBQ=C:\\Corvath\\kvfdb.mdb"},
        {"C:\\Program Files\\Corvath 98\\kvfdb.mdb", "Driver={D};DBQ=C:\\Program Files\\Corvath 98\\kvfdb.mdb"},
        {"C:\\a;b\\kvfdb.mdb", "Driver={D};DBQ={C:\\a;b\\kvfdb.mdb}"},
        {"C:\\{x}\\kvfdb.mdb", "Driver={D};DBQ={C:\\{x}}\\kvfdb.mdb}"},
        {"C:\\a}b\\kvfdb.mdb", "Driver={D};DBQ={C:\\a}}b\\kvfdb.mdb}"},
        {"C:\\a{b\\kvfdb.mdb", "Driver={D};DBQ={C:\\a{b\\kvfdb.mdb}"},
        {" C:\\kvfdb.mdb", "Driver={D};DBQ={ C:\\kvfdb.mdb}"},
        {"C:\\kvfdb.mdb ", "Driver={D};DBQ={C:\\kvfdb.mdb }"},
        {"C:\\Flüge\\kvfdb.mdb", "Driver={D};DBQ=C:\\Flüge\\kvfdb.mdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(JetConnectionString(L"D", PathFromUtf8(c.path)), c.connection);
    }
    EXPECT_EQ(JetConnectionString(AccessDriverName(32), PathFromUtf8("C:\\kvfdb.mdb")),
              "Driver={Microsoft Access Driver (*.mdb)};DBQ=C:\\kvfdb.mdb");
}

TEST(FileFormatTest, FirstBytesTellTheFormat)
{
    struct Case {
        const char* what;
        std::string bytes;
        DatabaseFormat format;
    };
    const Case cases[] = {
        {"SQLite", "SQLite format 3\0"s + std::string(100, '\x01'), DatabaseFormat::Sqlite},
        {"Jet 3", test::JetFileBytes("Standard Jet DB", 0), DatabaseFormat::Jet3},
        {"Jet 4", test::JetFileBytes("Standard Jet DB", 1), DatabaseFormat::Jet4},
        {"ACE", test::JetFileBytes("Standard ACE DB", 2), DatabaseFormat::Ace},
        {"Jet header cut before its version", test::JetFileBytes("Standard Jet DB", 0, 0x14), DatabaseFormat::Unknown},
        {"SQLite name without its NUL", "SQLite format 3 and more text", DatabaseFormat::Unknown},
        {"empty file", "", DatabaseFormat::Unknown},
        {"text", "Name,Type,Lat,Lon\r\n", DatabaseFormat::Unknown},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteBytes(dir / "kvfdb.mdb", c.bytes);
        EXPECT_EQ(DetectDatabaseFormat(dir / "kvfdb.mdb"), c.format);
    }
    EXPECT_EQ(DetectDatabaseFormat(dir / "none.mdb"), DatabaseFormat::Missing);
}

} // namespace
} // namespace pilvane
