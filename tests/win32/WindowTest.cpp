// The Win32 windows as the user finds them: every control where the layout
// table (Layout.h) puts it, its caption, state, font and colours, the tab
// order and the first focus; the lists showing what the logic gives them;
// and a start without the host database, which opens no window.
#include "Form1.h"
#include "Form2.h"
#include "Startup.h"
#include "Win32TestSupport.h"

#include <dlgs.h>

#include <cmath>
#include <functional>
#include <memory>

namespace pilvane::win32::test {
namespace {

namespace fs = std::filesystem;
using pilvane::test::TempDir;

// Every control of the layout stands in window where the layout puts it,
// in the client area (one in a frame, within the frame), in its font; the
// window has the layout's client size and title. taller: pixels a control
// may grow to fit its font.
template <class Id, std::size_t N, class Window>
void ExpectPlaces(const Window& window, const forms::WindowLayout<Id, N>& layout, int (*taller)(Id) = nullptr)
{
    RECT client{};
    GetClientRect(window.handle(), &client);
    EXPECT_EQ(client.right, Px(layout.client.width));
    EXPECT_EQ(client.bottom, Px(layout.client.height));
    EXPECT_EQ(WindowText(window.handle()), layout.title);
    for (const forms::ControlLayout<Id>& c : layout.controls) {
        SCOPED_TRACE(c.name);
        HWND control = window.control(c.id);
        ASSERT_TRUE(IsWindow(control));
        EXPECT_EQ(GetParent(control), window.handle());
        const forms::TwipsRect at = layout.inWindow(c.id);
        const RECT r = ClientRect(control);
        EXPECT_EQ(r.left, Px(at.left));
        EXPECT_EQ(r.top, Px(at.top));
        EXPECT_EQ(r.right - r.left, Px(at.width));
        EXPECT_GE(r.bottom - r.top, Px(at.height));
        EXPECT_LE(r.bottom - r.top, Px(at.height) + (taller ? taller(c.id) : 0));

        LOGFONTW font{};
        ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font));
        EXPECT_EQ(-font.lfHeight, std::lround(c.font.points * ScreenDpi() / 72));
        EXPECT_EQ(font.lfWeight >= FW_BOLD, c.font.bold);
    }
}

// Every control of the layout shows its caption and state at opening, and
// a control with colours of its own gets them from its window.
template <class Id, std::size_t N, class Window>
void ExpectCaptionsAndColours(const Window& window, const forms::WindowLayout<Id, N>& layout)
{
    HDC dc = CreateCompatibleDC(nullptr);
    for (const forms::ControlLayout<Id>& c : layout.controls) {
        SCOPED_TRACE(c.name);
        HWND control = window.control(c.id);
        if (forms::HasCaption(c.kind)) {
            EXPECT_EQ(WindowText(control), c.caption);
        }
        EXPECT_EQ(IsWindowEnabled(control) != FALSE, c.enabled);
        EXPECT_TRUE(GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE);
        EXPECT_EQ(IsWindowVisible(control) != FALSE, IsWindowVisible(window.handle()) != FALSE);
        EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) != 0, c.takesFocus());
        if (!c.colours.background && !c.colours.text)
            continue;
        SetTextColor(dc, RGB(1, 2, 3));
        SetBkColor(dc, RGB(4, 5, 6));
        SetBkMode(dc, OPAQUE);
        const UINT message = c.kind == forms::Kind::ListBox ? WM_CTLCOLORLISTBOX : WM_CTLCOLORSTATIC;
        const auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(window.handle(), message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
        ASSERT_TRUE(brush);
        if (c.colours.text) {
            EXPECT_EQ(GetTextColor(dc), ColorRef(*c.colours.text));
        }
        LOGBRUSH drawn{};
        ASSERT_TRUE(GetObjectW(brush, sizeof drawn, &drawn));
        if (c.colours.background) {
            EXPECT_EQ(GetBkColor(dc), ColorRef(*c.colours.background));
            EXPECT_EQ(drawn.lbColor, ColorRef(*c.colours.background));
        } else { // the window's own background shows through
            EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
            EXPECT_EQ(drawn.lbColor, GetSysColor(COLOR_BTNFACE));
        }
    }
    DeleteDC(dc);
}

// Tab goes through the enabled controls that take the focus in the
// layout's order, and from the last back to the first.
template <class Id, std::size_t N, class Window>
void ExpectTabOrder(const Window& window, const forms::WindowLayout<Id, N>& layout)
{
    std::vector<HWND> order;
    for (Id id : layout.tabOrder())
        if (IsWindowEnabled(window.control(id)))
            order.push_back(window.control(id));
    ASSERT_FALSE(order.empty());
    order.push_back(order.front());
    for (size_t i = 1; i < order.size(); ++i) {
        SCOPED_TRACE(WindowText(order[i - 1]));
        EXPECT_EQ(GetNextDlgTabItem(window.handle(), order[i - 1], FALSE), order[i]);
    }
}

std::string ListText(HWND list, int row)
{
    std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()))));
    return WideToUtf8(text);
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

// A closed drop-down is never lower than its text; Wine makes it 2 pixels
// higher than the layout in this font.
int TallerUnderWine(forms::MainControl control)
{
    return control == forms::MainControl::Drive1 ? 2 : 0;
}

TEST_F(MainWindow, EveryControlStandsWhereTheLayoutPutsIt)
{
    ExpectPlaces(*form, forms::kMainWindow, &TallerUnderWine);
    // Add to Database stands inside its frame.
    const RECT button = ClientRect(form->Command11), frame = ClientRect(form->Frame2);
    EXPECT_TRUE(button.left > frame.left && button.top > frame.top && button.right < frame.right &&
                button.bottom < frame.bottom);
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
    ExpectCaptionsAndColours(f, forms::kMainWindow);
    EXPECT_EQ(Count(f.List1), 0);
    EXPECT_EQ(GetFocus(), f.Command5);
    EXPECT_EQ(GetFocus(), f.control(forms::kMainWindow.tabOrder().front()));
    EXPECT_TRUE(ui.log.empty());
}

TEST_F(MainWindow, TabGoesThroughTheControlsInTheLayoutsOrder)
{
    // Cancel is disabled, so Tab passes it by.
    EXPECT_FALSE(IsWindowEnabled(form->Command8));
    ExpectTabOrder(*form, forms::kMainWindow);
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
    EXPECT_EQ(WindowText(progress.handle()), "Pilvane");
    // No control box: neither a close box nor a system menu.
    EXPECT_EQ(GetWindowLongW(progress.handle(), GWL_STYLE) & WS_SYSMENU, 0);

    ExpectPlaces(progress, forms::kProgressWindow);
    ExpectCaptionsAndColours(progress, forms::kProgressWindow);
    EXPECT_FALSE(IsWindowEnabled(progress.Command1));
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
            SCOPED_TRACE(WideToUtf8(text));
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
        typedName = Utf8ToWide(PathToUtf8(folder / name));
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
