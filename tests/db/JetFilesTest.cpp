// Real Jet files from Debian's archive, fetched by tools/fetch-jet-fixtures.sh
// into the folder PILVANE_JET_FIXTURES names.
#include "FileFormat.h"
#include "HostDb.h"
#include "OdbcSupport.h"
#include "TestSupport.h"
#include "WpsInserter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace pilvane {
namespace {

std::filesystem::path Fixture(const char* name)
{
    const char* folder = std::getenv("PILVANE_JET_FIXTURES");
    if (!folder || !*folder)
        return {};
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    return std::filesystem::exists(path) ? path : std::filesystem::path();
}

// What a command prints on standard output.
std::string Output(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    std::string out;
    if (!pipe)
        return out;
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    return out;
}

std::string Quoted(const std::filesystem::path& path)
{
    // Appended, not concatenated: GCC 12 warns falsely (-Wrestrict) on the
    // 32-bit build.
    std::string quoted(1, '\'');
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

struct JetFile {
    const char* name;
    DatabaseFormat format;
    const char* table;
    const char* rows; // as mdb-count prints them
    const char* columns; // a few of the table's columns, for a SELECT
};

const JetFile kFiles[] = {
    {"testodbc.mdb", DatabaseFormat::Jet3, "FPdev", "8\n", "id, UserName, InstEmail"},
    {"Monitor.mdb", DatabaseFormat::Jet4, "Monitor_Authenticate", "1\n", "*"},
};

bool FixturesThere()
{
    for (const JetFile& f : kFiles)
        if (Fixture(f.name).empty())
            return false;
    return true;
}

constexpr const char* kNotFetched = "the Jet files are not in PILVANE_JET_FIXTURES; tools/fetch-jet-fixtures.sh fetches them";

TEST(JetFilesTest, FormatIsToldByTheFirstBytes)
{
    if (!FixturesThere())
        GTEST_SKIP() << kNotFetched;
    for (const JetFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(DetectDatabaseFormat(Fixture(f.name)), f.format);
    }
}

// An outside reader of Jet files sees the tables and rows the tests of the
// engine expect.
TEST(JetFilesTest, MdbToolsSeeTheTablesAndRows)
{
    if (std::system("command -v mdb-count >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mdbtools is not installed (tools/install-deps.sh installs it)";
    if (!FixturesThere())
        GTEST_SKIP() << kNotFetched;
    for (const JetFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        const std::filesystem::path path = Fixture(f.name);
        EXPECT_EQ(Output("mdb-tables -1 " + Quoted(path)), std::string(f.table) + "\n");
        EXPECT_EQ(Output("mdb-count " + Quoted(path) + " " + f.table), f.rows);
    }
    EXPECT_NE(Output("mdb-schema --indexes " + Quoted(Fixture("testodbc.mdb")) + " postgres").find("PRIMARY KEY (\"id\")"),
              std::string::npos);
}

// The same files read through the database layer's ODBC engine, with the
// MDBTools driver (read-only): rows and columns come through, and a write
// is refused with the driver's message and leaves the file as it was.
TEST(JetFilesTest, OdbcEngineReadsThemAndAWriteIsRefusedCleanly)
{
    if (!test::OdbcDriverRegistered("MDBTools"))
        GTEST_SKIP() << "the MDBTools ODBC driver is not registered (odbc-mdbtools)";
    if (!FixturesThere())
        GTEST_SKIP() << kNotFetched;
    for (const JetFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        const std::filesystem::path path = Fixture(f.name);
        const std::string before = test::ReadBytes(path);
        const auto location = PathFromUtf8("odbc:Driver=MDBTools;DBQ=" + PathToUtf8(path));
        Database db = Database::open(location);
        {
            Statement count = db.prepare(std::string("SELECT count(*) FROM ") + f.table);
            ASSERT_TRUE(count.step());
            EXPECT_EQ(std::to_string(count.columnInt(0)) + "\n", f.rows);
        }
        {
            Statement rows = db.prepare(std::string("SELECT ") + f.columns + " FROM " + f.table);
            int seen = 0;
            while (rows.step()) {
                EXPECT_FALSE(rows.columnText(0).empty());
                ++seen;
            }
            EXPECT_EQ(std::to_string(seen) + "\n", f.rows);
        }
        // A host database it is not: the navaid insert is refused at once.
        EXPECT_THROW(WpsInserter inserter(db), DbError);
        try {
            db.exec((std::string("DELETE FROM ") + f.table).c_str());
            ADD_FAILURE() << "the read-only driver took a delete";
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()), "");
        }
        db.close();
        EXPECT_EQ(test::ReadBytes(path), before) << "nothing may be written to the file";
    }
}

} // namespace
} // namespace pilvane
