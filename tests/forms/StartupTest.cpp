// The start-up check: the host database beside the program, in any letter
// case, or a message and no window.
#include "FormTest.h"

namespace pilvane::forms::test {
namespace {

namespace fs = std::filesystem;

struct StartupCase {
    // Becomes the last part of the generated test name, so it must be unique among the cases and
    // hold no spaces or punctuation.
    const char* name;
    std::vector<std::string> files;   // made in the program folder
    std::vector<std::string> folders; // made in the program folder
    const char* expected;             // the database opened, or nullptr: refused
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StartupCase; without it a failing case is printed as raw bytes.
void PrintTo(const StartupCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartupCheck : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupCheck, OpensOnlyBesideTheHostDatabaseAndKeepsTheNameFound)
{
    const StartupCase& c = GetParam();
    TempDir program;
    for (const auto& f : c.files)
        Touch(program / f);
    // Errors are left to the count below: where case is ignored, a folder cannot be made beside a
    // file of the same name.
    std::error_code ec;
    for (const auto& d : c.folders)
        fs::create_directories(program / d, ec);
    // Counts what really exists. Where case is ignored, "KVFDB.MDB" and "kvfdb.mdb" make one entry
    // instead of two, and the case is skipped. Only direct children are counted, so the cases must
    // not use nested paths.
    size_t made = 0;
    for (auto it = fs::directory_iterator(program.path()); it != fs::directory_iterator(); ++it)
        ++made;
    if (made < c.files.size() + c.folders.size())
        GTEST_SKIP() << "names that differ only in case are one file here";
    ScriptedConversation ui;
    FakeMainView view;
    MainForm form(view, ui, program.path());

    const bool opened = form.Form_Load();

    if (c.expected) {
        EXPECT_TRUE(opened);
        EXPECT_TRUE(ui.log.empty());
        // Compares the spelling as well: a file found as "KVFDB.MDB" must not be reported in lower
        // case.
        EXPECT_EQ(form.hostDatabasePath(), program / c.expected);
    } else {
        EXPECT_FALSE(opened);
        EXPECT_EQ(ui.log, std::vector<std::string>{std::string("message:") + kStartupMessage});
    }
    // Neither outcome may end the view from inside Form_Load; a refusal is told by its return
    // value.
    EXPECT_EQ(view.endings, 0);
}

// The cases settle three rules: the lower-case spelling wins over others, similar names do not
// count, and a folder of the right name is passed over, even when a usable file in another case
// lies beside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupCheck,
    ::testing::Values(StartupCase{"lower", {"kvfdb.mdb"}, {}, "kvfdb.mdb"},
                      StartupCase{"upper", {"KVFDB.MDB"}, {}, "KVFDB.MDB"},
                      StartupCase{"mixed", {"Kvfdb.Mdb", "notes.txt"}, {}, "Kvfdb.Mdb"},
                      StartupCase{"exactWins", {"KVFDB.MDB", "kvfdb.mdb"}, {}, "kvfdb.mdb"},
                      StartupCase{"exactWinsOverSeveral", {"KVFDB.mdb", "kvfdb.mdb", "kvfdb.MDB"}, {}, "kvfdb.mdb"},
                      StartupCase{"missing", {"kvfdb.bak", "kvfdb.mdb.old", "xkvfdb.mdb"}, {}, nullptr},
                      StartupCase{"folderOfThatName", {}, {"kvfdb.mdb"}, nullptr},
                      StartupCase{"folderBesideTheFile", {"KVFDB.MDB"}, {"kvfdb.mdb"}, "KVFDB.MDB"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace pilvane::forms::test
