// The clear buttons of the real Win32 main window, against a real host
// database, with the warning and the backup offer answered apart.
#include "Backup.h"
#include "ClearTable.h"
#include "Form1.h"
#include "Startup.h"
#include "Win32TestSupport.h"

#include <memory>

namespace pilvane::win32::test {
namespace {

using pilvane::test::TempDir;

TEST(BulkCommands, ClearDoesWhatTheWarningAndTheBackupOfferWereAnswered)
{
    struct Case {
        const char* what;
        // A pointer to member, because the table is built before any window exists; each case
        // applies it to the form it opens itself.
        HWND Form1::*button;
        Question warningId;
        const char* warning;
        bool backup;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"Yes to the warning, No to the backup", &Form1::Command9, Question::ClearEntire, kClearAllWarning, false,
         {}},
        {"Yes to both", &Form1::Command10, Question::ClearKeepIntersections, kClearKeepIntersectionsWarning, true,
         {"FIX"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so a kvfdb.bak found at the end can only come from that
        // case's own run.
        TempDir program;
        const std::filesystem::path hostDb = program / "kvfdb.mdb";
        pilvane::test::MakeHostDb(hostDb);
        Database db = Database::open(hostDb);
        // One row each of types A, N and W: the first case must remove all three, the second must
        // leave only FIX, the W row.
        db.exec("INSERT INTO WPS (Name, Type, Lat, Lon) VALUES ('FIELD', 'A', '1', '1'), ('BEACON', 'N', '2', '2'),"
                "('FIX', 'W', '3', '3');");
        db.close();
        ScriptedWin32Conversation ui;
        std::unique_ptr<Form1> form = OpenMainWindow(ui, program.path(), SW_SHOW);
        ASSERT_TRUE(form);
        form->setEndAction([] {});
        ui.answer(c.warningId, true);
        ui.answer(Question::Backup, c.backup);

        // Click sends the command with SendMessageW, which returns only after the window has
        // handled it, so the results can be read straight away.
        Click((*form).*c.button);

        // The whole list is compared, so the warning must come first, the backup offer second, and
        // neither twice.
        EXPECT_EQ(ui.questions(), (std::vector<std::string>{c.warning, kBackupQuestion}));
        EXPECT_EQ(ui.messages(), std::vector<std::string>{kClearDoneMessage});
        std::vector<std::string> names;
        for (const auto& row : pilvane::test::ReadRows(hostDb))
            names.push_back(row.Name);
        EXPECT_EQ(names, c.left);
        EXPECT_EQ(std::filesystem::exists(program / "kvfdb.bak"), c.backup);
        EXPECT_FALSE(ui.busy);
    }
}

} // namespace
} // namespace pilvane::win32::test
