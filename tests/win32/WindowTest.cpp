// The Win32 windows as the user finds them: every control where the layout
// puts it, its caption and state, the tab order and the first focus; the
// lists showing what the logic gives them; and a start without the host
// database, which opens no window.
#include "Form1.h"
#include "Form2.h"
#include "Startup.h"
#include "Win32TestSupport.h"

#include <dlgs.h>

#include <functional>
#include <memory>

namespace pilvane::win32::test {
namespace {

namespace fs = std::filesystem;
using pilvane::test::TempDir;

struct Place {
    const char* name;
    HWND control;
    TwipsRect at;
    int taller = 0; // pixels the control may grow to fit its font
};

void ExpectPlaces(const std::vector<Place>& places)
{
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(IsWindow(p.control));
        const RECT r = ClientRect(p.control);
        EXPECT_EQ(r.left, Px(p.at.left));
        EXPECT_EQ(r.top, Px(p.at.top));
        EXPECT_EQ(r.right - r.left, Px(p.at.width));
        EXPECT_GE(r.bottom - r.top, Px(p.at.height));
        EXPECT_LE(r.bottom - r.top, Px(p.at.height) + p.taller);
    }
}

std::string ListText(HWND list, int row)
{
    std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()))));
    return Utf8(text);
}

// A key pressed and let go on the focused control, through the program's
// own handling of the message loop (Tab moves the focus there).
void PressKey(UINT key)
{
    for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
        MSG msg{GetFocus(), message, key, 0, 0, {}};
        DispatchOne(msg);
    }
}

// A mouse click on a control, at its top left corner.
void ClickAt(HWND control)
{
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

bool ShowsDefaultBorder(HWND button)
{
    return (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        pilvane::test::MakeHostDb(program / "kvfdb.mdb");
        form = OpenMainWindow(ui, program.path(), SW_SHOW);
        ASSERT_TRUE(form);
        form->setEndAction([this] { ++endings; });
    }

    TempDir program, data;
    ScriptedWin32Conversation ui;
    std::unique_ptr<Form1> form;
    int endings = 0;
};

TEST_F(MainWindow, EveryControlStandsWhereTheLayoutPutsIt)
{
    RECT client{};
    GetClientRect(form->handle(), &client);
    EXPECT_EQ(client.right, Px(9030));
    EXPECT_EQ(client.bottom, Px(6450));

    const Form1& f = *form;
    ExpectPlaces({
        {"Label3", f.Label3, {150, 30, 8745, 270}},
        // A closed drop-down is never lower than its text; Wine makes it 2
        // pixels higher than the layout in this font.
        {"Drive1", f.Drive1, {165, 570, 2940, 315}, 2},
        {"Dir1", f.Dir1, {165, 900, 2940, 2115}},
        {"Command8", f.Command8, {180, 3030, 675, 285}},
        {"Command7", f.Command7, {2355, 3045, 720, 375}},
        {"File1", f.File1, {150, 3495, 2955, 2235}},
        {"Label1", f.Label1, {180, 5745, 2025, 660}},
        {"Command3", f.Command3, {2340, 5775, 735, 375}},
        {"Label2", f.Label2, {3255, 375, 4980, 225}},
        {"List1", f.List1, {3240, 585, 5655, 3960}},
        {"Command6", f.Command6, {3270, 4575, 510, 285}},
        {"Label5", f.Label5, {4380, 4650, 1035, 315}},
        {"Text3", f.Text3, {5445, 4605, 945, 315}},
        {"Label6", f.Label6, {6555, 4650, 1035, 315}},
        {"Text2", f.Text2, {6795, 4605, 930, 315}},
        {"Command2", f.Command2, {8040, 4605, 855, 405}},
        {"Frame1", f.Frame1, {3285, 5010, 2550, 1215}},
        {"Command10", f.Command10, {3585, 5325, 1965, 315}},
        {"Command9", f.Command9, {3585, 5760, 1965, 315}},
        {"Frame2", f.Frame2, {6000, 5010, 1935, 735}},
        {"Command11", f.Command11, {6000 + 270, 5010 + 270, 1440, 315}}, // 270, 270 within Frame2
        {"Command5", f.Command5, {6330, 5865, 855, 495}},
        {"Command4", f.Command4, {7185, 5865, 855, 495}},
        {"Command1", f.Command1, {8040, 5865, 870, 495}},
    });
}

// A frame draws only its line and caption; inside it the window's own
// background must show, not whatever was on the screen.
TEST_F(MainWindow, InsideTheFramesTheWindowsBackgroundShows)
{
    RedrawWindow(form->handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC dc = GetDC(form->handle());
    for (HWND frame : {form->Frame1, form->Frame2}) {
        const RECT r = ClientRect(frame); // a corner inside, clear of the buttons
        EXPECT_EQ(GetPixel(dc, r.left + 6, r.bottom - 6), GetSysColor(COLOR_BTNFACE)) << WindowText(frame);
    }
    ReleaseDC(form->handle(), dc);
}

TEST_F(MainWindow, OpensWithTheLayoutsCaptionsAndStateAndTheFirstButtonFocused)
{
    const Form1& f = *form;
    EXPECT_EQ(WindowText(f.handle()), "Pilvane 2.1");
    struct Case {
        HWND control;
        const char* caption;
        bool enabled;
    };
    const Case cases[] = {
        {f.Label3, "", true},
        {f.Command8, "Cancel", false},
        {f.Command7, "Add Dir", true},
        {f.Label1, "Double click to add or drag mouse over group and press the Add button.", true},
        {f.Command3, "Add File", true},
        {f.Label2, "Double click to remove files from list.", true},
        {f.Command6, "Clear", true},
        {f.Label5, "Exclude Filter:", true},
        {f.Text3, "", true},
        {f.Label6, "Or:", true},
        {f.Text2, "", true},
        {f.Command2, "Scan", true},
        {f.Frame1, "Clear From Database", true},
        {f.Command10, "All Except Intersections", true},
        {f.Command9, "Entire Database", true},
        {f.Frame2, "Use FMC Data", true},
        {f.Command11, "Add to Database", true},
        {f.Command5, "Load List   File", true},
        {f.Command4, "Save List  File", true},
        {f.Command1, "Exit", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(WindowText(c.control), c.caption);
        EXPECT_EQ(IsWindowEnabled(c.control) != FALSE, c.enabled);
        EXPECT_TRUE(IsWindowVisible(c.control));
    }
    EXPECT_EQ(Count(f.List1), 0);
    EXPECT_EQ(GetFocus(), f.Command5);
    EXPECT_TRUE(ui.log.empty());
}

TEST_F(MainWindow, TabGoesThroughTheControlsInTheLayoutsOrder)
{
    const Form1& f = *form;
    // Cancel is disabled, so Tab passes it by.
    const HWND order[] = {f.Command5, f.Drive1,   f.Dir1,     f.File1, f.Command3, f.List1,
                          f.Command2, f.Command4, f.Command1, f.Command6, f.Command7, f.Command9,
                          f.Command10, f.Text2,   f.Text3,    f.Command11, f.Command5};
    for (size_t i = 1; i < std::size(order); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(GetNextDlgTabItem(f.handle(), order[i - 1], FALSE), order[i]);
    }
}

TEST_F(MainWindow, ListShowsTheEntriesTheLogicLoadsAndClears)
{
    const std::vector<std::string> entries = {"C:\\FS\\a.bgl", "C:\\FS\\\xc3\x84\xc3\xa4nekoski.bgl", "D:\\b.BGL"};
    LoadList(*form, ui, data / "three.lst", entries);

    ASSERT_EQ(Count(form->List1), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(ListText(form->List1, row), entries[static_cast<size_t>(row)]);
    EXPECT_EQ(WindowText(form->Label3), "3 files added to list.");

    Click(form->Command6);
    EXPECT_EQ(Count(form->List1), 0);
    EXPECT_EQ(form->logic().listEntries().size(), 0u);
}

// Each row shows its entry on one line, a control character as its picture,
// while the list keeps the entry itself.
TEST_F(MainWindow, ListShowsEachEntryOnOneLineAndKeepsItsBytes)
{
    const struct {
        const char* entry;
        const char* shown;
    } cases[] = {
        {"C:\\FS\\plain.bgl", "C:\\FS\\plain.bgl"},
        {"C:\\FS\\two\nlines\n.bgl", "C:\\FS\\two\xe2\x90\x8alines\xe2\x90\x8a.bgl"},
        {"C:\\FS\\tab\there.bgl", "C:\\FS\\tab\xe2\x90\x89here.bgl"},
        {"C:\\FS\\del\x7f.bgl", "C:\\FS\\del\xe2\x90\xa1.bgl"},
    };
    std::vector<std::string> entries;
    for (const auto& c : cases)
        entries.push_back(c.entry);
    LoadList(*form, ui, data / "bytes.lst", entries);

    ASSERT_EQ(Count(form->List1), static_cast<int>(std::size(cases)));
    for (int row = 0; row < Count(form->List1); ++row)
        EXPECT_EQ(ListText(form->List1, row), cases[row].shown) << row;
    EXPECT_EQ(form->logic().listEntries(), entries);
}

// Add Dir run to its end by itself: the focus goes back to Add Dir, as after
// Cancel, so Tab, Space and Enter go on working without a click.
TEST_F(MainWindow, AddDirEndingByItselfGivesTheFocusBackToAddDir)
{
    fs::create_directories(data / "scenery" / "sub");
    pilvane::test::WriteBytes(data / "scenery" / "sub" / "a.bgl", "x");
    std::string error;
    ASSERT_TRUE(form->openFolder(PathToUtf8(data / "scenery"), form->drive(), error)) << error;
    SetFocus(form->Command7);
    HWND duringSearch = nullptr;
    ui.onYield = [&] {
        if (!duringSearch)
            duringSearch = GetFocus();
    };

    Click(form->Command7);

    EXPECT_EQ(Count(form->List1), 1);
    EXPECT_EQ(duringSearch, form->Command8); // Cancel is next in the tab order
    EXPECT_EQ(GetFocus(), form->Command7);
    EXPECT_TRUE(ShowsDefaultBorder(form->Command7));
}

// Wherever the focus goes, by Tab or by a click, only the focused button
// shows the default border (the main window has no default button).
TEST_F(MainWindow, OnlyTheFocusedButtonShowsTheDefaultBorder)
{
    const Form1& f = *form;
    const HWND buttons[] = {f.Command1, f.Command2, f.Command3, f.Command4,  f.Command5, f.Command6,
                            f.Command7, f.Command8, f.Command9, f.Command10, f.Command11};
    const struct {
        const char* what;
        std::function<void()> act;
        HWND focus;
    } steps[] = {
        {"at the start", [] {}, f.Command5},
        {"Tab from Load List File to the drive list", [] { PressKey(VK_TAB); }, f.Drive1},
        {"a click on Clear", [&] { ClickAt(f.Command6); }, f.Command6},
        {"Tab from Clear to Add Dir", [] { PressKey(VK_TAB); }, f.Command7},
        {"a click on the list", [&] { ClickAt(f.List1); }, f.List1},
        {"Tab from the list to Scan", [] { PressKey(VK_TAB); }, f.Command2},
        {"Tab from Scan to Save List File", [] { PressKey(VK_TAB); }, f.Command4},
        {"a click in an exclude text", [&] { ClickAt(f.Text3); }, f.Text3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_EQ(GetFocus(), step.focus);
        for (HWND b : buttons)
            EXPECT_EQ(ShowsDefaultBorder(b), b == step.focus) << WindowText(b);
    }
}

TEST_F(MainWindow, FolderListShowsTheOpenFoldersIndentedAndOpensARowOnDoubleClick)
{
    fs::create_directories(data / "scenery" / "Alpine");
    fs::create_directories(data / "scenery" / "baltic");
    pilvane::test::WriteBytes(data / "scenery" / "a.bgl", "x");
    pilvane::test::WriteBytes(data / "scenery" / "B.BGL", "x");
    pilvane::test::WriteBytes(data / "scenery" / "notes.txt", "x");
    pilvane::test::WriteBytes(data / "scenery" / "baltic" / "c.bgl", "x");

    std::string error;
    ASSERT_TRUE(form->openFolder(PathToUtf8(data / "scenery"), form->drive(), error)) << error;

    const int rows = Count(form->Dir1);
    ASSERT_GE(rows, 4);
    EXPECT_EQ(ListText(form->Dir1, rows - 3), std::string(static_cast<size_t>(rows - 3) * 2, ' ') + "scenery");
    EXPECT_EQ(ListText(form->Dir1, rows - 2), std::string(static_cast<size_t>(rows - 2) * 2, ' ') + "Alpine");
    EXPECT_EQ(ListText(form->Dir1, rows - 1), std::string(static_cast<size_t>(rows - 2) * 2, ' ') + "baltic");
    EXPECT_EQ(SendMessageW(form->Dir1, LB_GETCURSEL, 0, 0), rows - 3);
    ASSERT_EQ(Count(form->File1), 2); // the folder was shown in File1 by the logic
    EXPECT_EQ(ListText(form->File1, 0), "a.bgl");
    EXPECT_EQ(ListText(form->File1, 1), "B.BGL");

    SendMessageW(form->Dir1, LB_SETCURSEL, static_cast<WPARAM>(rows - 1), 0);
    SendMessageW(form->handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(form->Dir1), LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(form->Dir1));
    EXPECT_EQ(form->folder(), PathToUtf8(data / "scenery" / "baltic"));
    ASSERT_EQ(Count(form->File1), 1);
    EXPECT_EQ(ListText(form->File1, 0), "c.bgl");

    // The file selected, then Add File: the list holds its full path.
    SendMessageW(form->File1, LB_SETSEL, TRUE, 0);
    Click(form->Command3);
    ASSERT_EQ(Count(form->List1), 1);
    EXPECT_EQ(ListText(form->List1, 0), PathToUtf8(data / "scenery" / "baltic" / "c.bgl"));
}

TEST_F(MainWindow, ProgressWindowStandsAndReadsAsTheLayoutHasIt)
{
    Form2 progress(form->logic(), ui, form->handle());
    RECT client{};
    GetClientRect(progress.handle(), &client);
    EXPECT_EQ(client.right, Px(7290));
    EXPECT_EQ(client.bottom, Px(2730));
    EXPECT_EQ(WindowText(progress.handle()), "Pilvane");
    // No control box: neither a close box nor a system menu.
    EXPECT_EQ(GetWindowLongW(progress.handle(), GWL_STYLE) & WS_SYSMENU, 0);

    const Form2& p = progress;
    ExpectPlaces({
        {"filenm", p.filenm, {165, 255, 6960, 285}},
        {"Label7", p.Label7, {2730, 1050, 600, 210}},
        {"Label8", p.Label8, {3450, 1065, 450, 180}},
        {"Label9", p.Label9, {4170, 1065, 480, 240}},
        {"Label5", p.Label5, {1770, 1350, 630, 195}},
        {"Label6", p.Label6, {1755, 1725, 840, 195}},
        {"NDB", p.NDB, {2565, 1305, 645, 285}},
        {"VOR", p.VOR, {3345, 1305, 630, 285}},
        {"APT", p.APT, {4095, 1305, 645, 285}},
        {"NDBD", p.NDBD, {2565, 1680, 645, 285}},
        {"VORD", p.VORD, {3345, 1680, 630, 285}},
        {"APTD", p.APTD, {4095, 1680, 645, 285}},
        {"Label4", p.Label4, {225, 2205, 4995, 300}},
        {"Command1", p.Command1, {6180, 2040, 825, 480}},
    });
    const std::pair<HWND, const char*> captions[] = {
        {p.Label7, "NDB"}, {p.Label8, "VOR"}, {p.Label9, "Airport"}, {p.Label5, "Added"}, {p.Label6, "Duplicate"},
        {p.Label4, "Scanning BGL files. This may take a moment..."}, {p.Command1, "Exit"}, {p.filenm, ""}, {p.NDB, ""},
    };
    for (const auto& [control, caption] : captions)
        EXPECT_EQ(WindowText(control), caption);
    EXPECT_FALSE(IsWindowEnabled(p.Command1));
}

// Six digits fit every counter box: the whole text lies within the box's
// text area, in the box's font.
TEST_F(MainWindow, SixDigitCountersFitTheirBoxes)
{
    Form2 progress(form->logic(), ui, form->handle());
    for (HWND box : {progress.NDB, progress.VOR, progress.APT, progress.NDBD, progress.VORD, progress.APTD}) {
        HDC dc = GetDC(box);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
        RECT area{};
        SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
        for (wchar_t digit = L'0'; digit <= L'9'; ++digit) {
            const std::wstring text(6, digit);
            SCOPED_TRACE(Utf8(text));
            SIZE size{};
            GetTextExtentPoint32W(dc, text.c_str(), 6, &size);
            EXPECT_LE(size.cx, area.right - area.left);
            EXPECT_LE(size.cy, area.bottom - area.top);
        }
        SelectObject(dc, old);
        ReleaseDC(box, dc);
    }
}

// The user's hand on the real Save dialog: types a name into it and presses
// Save, once.
std::wstring typedName;
bool typed = false;

void CALLBACK TypeNameAndSave(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = FindWindowW(L"#32770", nullptr);
    if (typed || !dialog || !IsWindowVisible(dialog))
        return;
    HWND name = GetDlgItem(dialog, cmb13);
    if (!name)
        name = GetDlgItem(dialog, edt1);
    if (!name)
        return;
    typed = true;
    SetWindowTextW(name, typedName.c_str());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// The name comes back as the dialog gives it: nothing is added to it.
TEST(FileDialog, SaveGivesTheNameAsTyped)
{
    TempDir folder;
    ScriptedWin32Conversation ui;
    for (const char* name : {"noext", "named.lst", "notes.txt"}) {
        SCOPED_TRACE(name);
        typedName = Wide(PathToUtf8(folder / name));
        typed = false;
        const UINT_PTR hand = SetTimer(nullptr, 0, 50, &TypeNameAndSave);
        const std::optional<std::string> chosen =
            ui.Win32Conversation::chooseFile(FileChoice::Save, forms::kListFileFilter);
        KillTimer(nullptr, hand);
        EXPECT_TRUE(typed);
        EXPECT_EQ(chosen, PathToUtf8(folder / name));
    }
}

// What the Open dialog offers in "Files of type", read once, then Cancel.
std::vector<std::wstring> offeredTypes;
bool looked = false;

void CALLBACK ReadTypesAndCancel(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = FindWindowW(L"#32770", nullptr);
    if (looked || !dialog || !IsWindowVisible(dialog))
        return;
    HWND types = GetDlgItem(dialog, cmb1);
    if (!types)
        return;
    looked = true;
    const LRESULT count = SendMessageW(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring text(static_cast<size_t>(SendMessageW(types, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)), L'\0');
        SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        offeredTypes.push_back(text);
    }
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

// Load List File offers the list files first and the scenery library beside them.
TEST(FileDialog, OpenOffersListFilesAndTheSceneryLibrary)
{
    ScriptedWin32Conversation ui;
    const UINT_PTR hand = SetTimer(nullptr, 0, 50, &ReadTypesAndCancel);
    const std::optional<std::string> chosen = ui.Win32Conversation::chooseFile(FileChoice::Open, forms::kLoadListFilter);
    KillTimer(nullptr, hand);
    EXPECT_TRUE(looked);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(offeredTypes, (std::vector<std::wstring>{L"BGL List File (*.lst)", L"Scenery library (scenery.cfg)"}));
}

// The start-up message through the conversation, with no window shown
// before or after it.
TEST(Startup, WithoutTheHostDatabaseSaysSoAndOpensNoWindow)
{
    TempDir program;
    ScriptedWin32Conversation ui;
    bool windowShown = false;
    ui.onMessage = [&](const std::string&) {
        HWND main = FindWindowW(L"PilvaneForm1", nullptr);
        windowShown = main && IsWindowVisible(main);
    };

    const auto form = OpenMainWindow(ui, program.path(), SW_SHOW);

    EXPECT_FALSE(form);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{forms::kStartupMessage});
    EXPECT_FALSE(windowShown);
    EXPECT_EQ(FindWindowW(L"PilvaneForm1", nullptr), nullptr);
}

bool modalWindowClosed = false;

void CALLBACK CloseTheModalWindow(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    modalWindowClosed = true;
}

// One loop runs the program, the modal progress window and a long command's
// turns: a modal loop ends when its window closes, and a request to end the
// program that comes to a turn or a modal loop reaches the program's loop.
TEST(MessageLoop, AModalLoopEndsWithItsWindowAndLeavesTheRequestToEndToTheProgram)
{
    modalWindowClosed = false;
    SetTimer(nullptr, 0, 10, &CloseTheModalWindow);
    EXPECT_EQ(RunMessageLoop(&modalWindowClosed), 0);
    EXPECT_TRUE(modalWindowClosed);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "closing is no request to end";

    PostQuitMessage(3);
    PumpMessages();
    bool closed = false;
    RunMessageLoop(&closed);
    EXPECT_FALSE(closed);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "the request to end is still queued";
    EXPECT_EQ(RunMessageLoop(), 3);
}

} // namespace
} // namespace pilvane::win32::test
