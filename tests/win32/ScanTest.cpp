// Scan through the real Win32 windows: fixture BGL files into a real host
// database, the progress window modal over the disabled main window, its
// counters and status read back as the user sees them, and Exit pressed
// once it can be.
#include "BglWriter.h"
#include "Form1.h"
#include "Form2.h"
#include "ScanRun.h"
#include "Startup.h"
#include "Win32TestSupport.h"

#include <algorithm>
#include <array>
#include <memory>

namespace pilvane::win32::test {
namespace {

// What the windows showed when the closing message was up.
struct Seen {
    std::string message, status, fileName;
    bool exitEnabled = false, mainEnabled = true, progressVisible = false;
    std::array<std::string, 6> boxes; // NDB VOR APT NDBD VORD APTD
};

Form1* scanning = nullptr;

// The user's hand on a real message box: presses its OK.
void CALLBACK PressOkOnTheBox(HWND, UINT, UINT_PTR, DWORD)
{
    if (HWND box = FindWindowW(L"#32770", nullptr))
        PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// The user's hand: presses Exit once it is enabled.
void CALLBACK PressExitWhenEnabled(HWND, UINT, UINT_PTR, DWORD)
{
    if (!scanning)
        return;
    if (Form2* p = scanning->progressWindow(); p && IsWindowEnabled(p->Command1))
        Click(p->Command1);
}

class Scan : public ::testing::Test {
protected:
    void SetUp() override
    {
        pilvane::test::MakeHostDb(program / "kvfdb.mdb");
        form = OpenMainWindow(ui, program.path(), SW_SHOW);
        ASSERT_TRUE(form);
        form->setEndAction([] {});
        ui.onMessage = [this](const std::string& text) {
            Form2* p = form->progressWindow();
            if (!p)
                return;
            // Neither Escape nor the close keystroke closes the window.
            SendMessageW(p->handle(), WM_COMMAND, IDCANCEL, 0);
            SendMessageW(p->handle(), WM_CLOSE, 0, 0);
            Seen s{text,
                   WindowText(p->Label4),
                   WindowText(p->filenm),
                   IsWindowEnabled(p->Command1) != FALSE,
                   IsWindowEnabled(form->handle()) != FALSE,
                   IsWindowVisible(p->handle()) != FALSE,
                   {}};
            const HWND boxes[] = {p->NDB, p->VOR, p->APT, p->NDBD, p->VORD, p->APTD};
            for (size_t i = 0; i < 6; ++i)
                s.boxes[i] = WindowText(boxes[i]);
            seen.push_back(s);
            if (realBox) {
                const UINT_PTR hand = SetTimer(nullptr, 0, 50, &PressOkOnTheBox);
                ui.Win32Conversation::message(text);
                KillTimer(nullptr, hand);
                focusOnExitAfterBox = GetFocus() == p->Command1;
            }
        };
        ui.onYield = [this] {
            if (Form2* p = form->progressWindow()) {
                exitDuringRun = exitDuringRun || IsWindowEnabled(p->Command1);
                mainEnabledDuringRun = mainEnabledDuringRun || IsWindowEnabled(form->handle());
            }
        };
    }

    std::string WriteBgl(const std::string& name, const pilvane::test::BglContent& content)
    {
        return pilvane::test::SaveBgl(data / name, content);
    }

    void RunScan()
    {
        seen.clear();
        scanning = form.get();
        const UINT_PTR hand = SetTimer(nullptr, 0, 10, &PressExitWhenEnabled);
        Click(form->Command2);
        KillTimer(nullptr, hand);
        scanning = nullptr;
    }

    pilvane::test::TempDir program, data;
    ScriptedWin32Conversation ui;
    std::unique_ptr<Form1> form;
    std::vector<Seen> seen;
    bool exitDuringRun = false, mainEnabledDuringRun = false;
    bool realBox = false, focusOnExitAfterBox = false;
};

// Each counter in its own box, and the windows' states while the run lasts
// and after Exit. What the run counts and says is the form logic's, tested
// there.
TEST_F(Scan, DrawsEachCounterInItsBoxAndEndsWithScanComplete)
{
    const std::vector<pilvane::test::BglContent> scenery = pilvane::test::SixCountsScenery();
    const std::vector<std::string> list = {WriteBgl("a.bgl", scenery[0]), WriteBgl("b.bgl", scenery[1])};
    LoadList(*form, ui, data / "scan.lst", list);
    ui.log.clear();

    RunScan();

    ASSERT_EQ(ui.messages(), std::vector<std::string>{kScanCompleteMessage});
    const Seen& done = seen.back();
    EXPECT_EQ(done.status, kScanCompleteStatus);
    EXPECT_EQ(done.fileName, "");
    EXPECT_EQ(done.boxes, (std::array<std::string, 6>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_TRUE(done.exitEnabled);
    EXPECT_TRUE(done.progressVisible);
    EXPECT_FALSE(done.mainEnabled);
    EXPECT_FALSE(exitDuringRun);
    EXPECT_FALSE(mainEnabledDuringRun);
    EXPECT_EQ(pilvane::test::CountRows(program / "kvfdb.mdb"), 6);

    // Exit closed the window and gave the main window back, list untouched.
    EXPECT_EQ(form->progressWindow(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(form->handle()));
    EXPECT_EQ(Count(form->List1), 2);
    EXPECT_EQ(FindWindowW(L"PilvaneForm2", nullptr), nullptr);
}

TEST_F(Scan, ExitHasTheFocusAgainOnceTheClosingMessageIsAnswered)
{
    const std::string a = WriteBgl("a.bgl", pilvane::test::Content({pilvane::test::Ndb("AB", "ALPHA", 60.1, 24.9)}));
    LoadList(*form, ui, data / "scan.lst", {a});
    realBox = true;

    RunScan();

    ASSERT_EQ(ui.messages(), std::vector<std::string>{kScanCompleteMessage});
    EXPECT_TRUE(focusOnExitAfterBox) << "Enter after OK would not close the progress window";
}

} // namespace
} // namespace pilvane::win32::test
