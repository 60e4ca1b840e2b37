// pilvane-cli check on real Jet files where there is no Access driver: the
// reason is the one Jet files get everywhere on this platform, and the file
// is left as it was. The files are fetched by tools/fetch-jet-fixtures.sh
// into the folder PILVANE_JET_FIXTURES names.
#include "CliRunner.h"
#include "HostDb.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pilvane {
namespace {

namespace fs = std::filesystem;

fs::path Fixture(const char* name)
{
    const char* folder = std::getenv("PILVANE_JET_FIXTURES");
    if (!folder || !*folder)
        return {};
    const fs::path path = fs::path(folder) / name;
    return fs::exists(path) ? path : fs::path();
}

TEST(CliCheckJetTest, JetFilesFailWithTheirReasonAndStayUnchanged)
{
    struct Case {
        const char* file;
        const char* format;
    };
    for (const Case c : {Case{"testodbc.mdb", "Jet 3"}, Case{"Monitor.mdb", "Jet 4"}}) {
        const fs::path original = Fixture(c.file);
        if (original.empty())
            GTEST_SKIP() << "the Jet files are not in PILVANE_JET_FIXTURES; tools/fetch-jet-fixtures.sh fetches them";
        for (const char* options : {"", "--compact "}) {
            SCOPED_TRACE(std::string(c.file) + " " + options);
            test::TempDir dir;
            const fs::path db = dir / "kvfdb.mdb";
            fs::copy_file(original, db);
            const std::string bytes = test::ReadBytes(db);

            const test::CliRun r = test::RunCli(std::string("check ") + options + "--db " + test::Quoted(db));
            EXPECT_EQ(r.status, 1) << r.out;
            for (const std::string& text :
                 {std::string("Format:    ") + c.format + "\n",
                  "Opening the database: FAILED: " + JetNeedsWindowsText(db) + "\n",
                  std::string("Table WPS with the columns Pilvane writes: not run (the database could not be opened)\n"),
                  std::string("Compacting into a copy: not run (the database could not be opened)\n")})
                EXPECT_NE(r.out.find(text), std::string::npos) << "missing: " << text << "\n" << r.out;
            EXPECT_EQ(test::ReadBytes(db), bytes);
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
        }
    }
}

} // namespace
} // namespace pilvane
