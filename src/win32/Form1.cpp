/*
 * Puts the main window on the screen and stands between its Win32 messages and logic_. The
 * constructor creates the window, builds the controls from the layout table and opens the working
 * folder. From then on handleMessage passes notifications to command, which calls the matching
 * handler of logic_; logic_ answers through the MainView methods, which read and change the
 * controls. drives_ and folders_ wrap two of those controls and are attached before their first
 * use. lastFocus_ carries the keyboard focus across changes of the active window and is shared by
 * show, handleMessage and the focus methods.
 */
#include "Form1.h"

#include "Controls.h"
#include "Form2.h"
#include "ShownText.h"

#include <commctrl.h>

namespace pilvane::win32 {

namespace {

constexpr const wchar_t* kClassName = L"PilvaneForm1";
// Not WS_CLIPCHILDREN: a group box leaves its inside for the window to paint.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Control ids start above the ids the dialog keys send (IDOK, IDCANCEL).
enum Id {
    // command recognises a button by the range IdCommand1 to IdCommand11 (101 to 111), so the
    // button ids must stay consecutive. Labels and frames share IdStatic, which command ignores.
    IdCommand1 = 101, IdCommand2, IdCommand3, IdCommand4, IdCommand5, IdCommand6, IdCommand7, IdCommand8,
    IdCommand9, IdCommand10, IdCommand11, IdDrive1, IdDir1, IdFile1, IdList1, IdText2, IdText3, IdStatic,
};

// The drive list's height when open, in twips.
constexpr int kDroppedDriveList = 3000;

// Ties a layout control to its id, the member that holds its handle and its extra styles.
// buildWindow writes through member unchecked, so a control added to the layout needs a case here.
Win32Control<Form1> Win32Of(forms::MainControl control)
{
    using C = forms::MainControl;
    switch (control) {
    case C::Label3: return {IdStatic, &Form1::Label3};
    case C::Drive1: return {IdDrive1, &Form1::Drive1};
    case C::Dir1: return {IdDir1, &Form1::Dir1};
    case C::Command8: return {IdCommand8, &Form1::Command8};
    case C::Command7: return {IdCommand7, &Form1::Command7};
    case C::File1: return {IdFile1, &Form1::File1, LBS_EXTENDEDSEL};
    case C::Label1: return {IdStatic, &Form1::Label1};
    case C::Command3: return {IdCommand3, &Form1::Command3};
    case C::Label2: return {IdStatic, &Form1::Label2};
    case C::List1: return {IdList1, &Form1::List1, WS_HSCROLL};
    case C::Command6: return {IdCommand6, &Form1::Command6};
    case C::Label5: return {IdStatic, &Form1::Label5};
    case C::Text3: return {IdText3, &Form1::Text3};
    case C::Label6: return {IdStatic, &Form1::Label6};
    case C::Text2: return {IdText2, &Form1::Text2};
    case C::Command2: return {IdCommand2, &Form1::Command2};
    case C::Frame1: return {IdStatic, &Form1::Frame1};
    case C::Command10: return {IdCommand10, &Form1::Command10};
    case C::Command9: return {IdCommand9, &Form1::Command9};
    case C::Frame2: return {IdStatic, &Form1::Frame2};
    case C::Command11: return {IdCommand11, &Form1::Command11};
    case C::Command5: return {IdCommand5, &Form1::Command5};
    case C::Command4: return {IdCommand4, &Form1::Command4};
    case C::Command1: return {IdCommand1, &Form1::Command1};
    }
    return {IdStatic, nullptr};
}

void registerClass()
{
    static const bool done = [] {
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Window::Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        // A system colour given in place of a brush must be its index plus one.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)done;
}

std::string listText(HWND list, int row)
{
    // The length is negative for a row that does not exist. It leaves out the terminator that
    // LB_GETTEXT writes, hence one character more in the buffer, cut off afterwards.
    const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (n < 0)
        return {};
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return WideToUtf8(text);
}

} // namespace

// logic_ receives this form as its view while the members declared after it, such as drives_ and
// folders_, are not yet constructed; its constructor may keep the reference but must not call the
// view.
Form1::Form1(Win32Conversation& ui, std::filesystem::path programFolder)
    : ui_(ui), logic_(*this, ui, std::move(programFolder))
{
    registerClass();
    const SIZE size =
        WindowSizeFor(Px(forms::kMainWindow.client.width), Px(forms::kMainWindow.client.height), kStyle, 0);
    hwnd_ = CreateWindowExW(0, kClassName, Utf8ToWide(forms::kMainCaption).c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            size.cx, size.cy, nullptr, nullptr, GetModuleHandleW(nullptr), creationParameter());
    buildWindow();
    CentreOnScreen(hwnd_);
    openStartFolder();
}

Form1::~Form1()
{
    destroyWindow();
}

void Form1::buildWindow()
{
    // Command11 stands in Frame2 as a sibling of the frame, so that its
    // clicks come here.
    const auto& layout = forms::kMainWindow;
    for (const forms::MainControl c : CreationOrder(layout)) {
        forms::TwipsRect at = layout.inWindow(c);
        if (c == forms::MainControl::Drive1)
            at.height = kDroppedDriveList; // how far the list opens
        const Win32Control<Form1> w = Win32Of(c);
        HWND control = MakeLayoutControl(hwnd_, layout[c], at, w.id, w.style);
        this->*w.member = control;
        controls_[static_cast<size_t>(c)] = control;
        colours_.set(control, layout[c].colours);
    }
    // The closed drop-down is as high as the layout has it.
    const forms::TwipsRect drive = layout[forms::MainControl::Drive1].at;
    // GetWindowRect gives the closed height of the drop-down, and index -1 addresses its selection
    // field. If 21 pixels are wanted and 24 measured, off is -3 and an item height of 18 becomes
    // 15. SetWindowPos then sets the open height again, 3000 twips or 200 pixels at 96 dots per
    // inch. The outcome is measured on the next pass, with three passes at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT r{};
        GetWindowRect(Drive1, &r);
        const LONG off = Px(drive.height) - (r.bottom - r.top);
        if (off == 0)
            break;
        const LRESULT item = SendMessageW(Drive1, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
        SendMessageW(Drive1, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), item + off);
        SetWindowPos(Drive1, nullptr, Px(drive.left), Px(drive.top), Px(drive.width), Px(kDroppedDriveList),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    drives_.attach(Drive1);
    folders_.attach(Dir1);
    SetWindowSubclass(Dir1, &Form1::FolderKeys, 1, reinterpret_cast<DWORD_PTR>(this));
    lastFocus_ = control(layout.tabOrder().front());
}

// The browser opens on the process's working folder and its drive.
void Form1::openStartFolder()
{
    drives_.setDrives(DriveList::LogicalDrives());
    // Room for the longest path Windows handles, 32767 characters and a terminator. The call
    // returns the length without the terminator, or 0 on failure, which leaves an empty path.
    std::wstring cwd(32768, L'\0');
    cwd.resize(GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), cwd.data()));
    const std::string start = NativePath(WideToUtf8(cwd));
    drives_.showDriveOf(start);
    logic_.OpenStartFolder(start);
}

void Form1::show(int showCommand)
{
    ShowWindow(hwnd_, showCommand);
    UpdateWindow(hwnd_);
    SetFocus(lastFocus_);
}

// Enter in the folder list opens the folder, as a double-click does.
LRESULT CALLBACK Form1::FolderKeys(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self)
{
    // Claims Enter alone, so that the dialog keys hand it to the list instead of turning it into
    // IDOK; Tab and Escape keep their dialog meaning. lParam is null when the question is not
    // about a particular message.
    if (msg == WM_GETDLGCODE && lParam && reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN)
        return DLGC_WANTMESSAGE | DefSubclassProc(hwnd, msg, wParam, lParam);
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
        auto* form = reinterpret_cast<Form1*>(self);
        form->openFolderRow(static_cast<int>(SendMessageW(hwnd, LB_GETCURSEL, 0, 0)));
        return 0;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

LRESULT Form1::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    // Read-only and disabled edit boxes ask with WM_CTLCOLORSTATIC too. A null brush leaves the
    // colours to DefWindowProcW.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
        if (HBRUSH brush = colours_.paint(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)))
            return reinterpret_cast<LRESULT>(brush);
        break;
    // On the way out the focused child is remembered; on the way back it gets the focus again,
    // unless the window is minimised (high word not zero). Returning 0 there keeps DefWindowProcW
    // from setting the focus to the window itself.
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd_, focus))
                lastFocus_ = focus;
        } else if (lastFocus_ && !HIWORD(wParam)) {
            SetFocus(lastFocus_);
            return 0;
        }
        break;
    // Not passed on to DefWindowProcW, which would destroy the window at once; what closing does
    // is left to logic_.
    case WM_CLOSE:
        logic_.Form_Unload();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

void Form1::command(int id, int code, HWND from)
{
    if (id == IDOK) {
        // Enter presses the button that has the focus, as Space does.
        HWND focus = GetFocus();
        if (focus && GetParent(focus) == hwnd_ && (GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON &&
            GetDlgCtrlID(focus) >= IdCommand1 && GetDlgCtrlID(focus) <= IdCommand11)
            SendMessageW(focus, BM_CLICK, 0, 0);
        return;
    }
    if (id >= IdCommand1 && id <= IdCommand11 && code != BN_CLICKED)
        return;
    switch (id) {
    case IdCommand1: logic_.Command1_Click(); break;
    case IdCommand2: logic_.Command2_Click(); break;
    case IdCommand3: logic_.Command3_Click(); break;
    case IdCommand4: logic_.Command4_Click(); break;
    case IdCommand5: logic_.Command5_Click(); break;
    case IdCommand6: logic_.Command6_Click(); break;
    case IdCommand7: logic_.Command7_Click(); break;
    case IdCommand8: logic_.Command8_Click(); break;
    case IdCommand9: logic_.Command9_Click(); break;
    case IdCommand10: logic_.Command10_Click(); break;
    case IdCommand11: logic_.Command11_Click(); break;
    case IdDrive1:
        if (code == CBN_SELCHANGE && drives_.selectionChanged())
            logic_.Drive1_Change();
        break;
    case IdDir1:
        if (code == LBN_DBLCLK)
            openFolderRow(static_cast<int>(SendMessageW(from, LB_GETCURSEL, 0, 0)));
        break;
    case IdFile1:
        if (code == LBN_DBLCLK)
            logic_.File1_DblClick();
        break;
    case IdList1:
        if (code == LBN_DBLCLK)
            logic_.List1_DblClick();
        break;
    // Escape arrives as IDCANCEL, which has no case, so it does nothing here.
    default: break;
    }
}

// Serves both the double-click and Enter. A folder that cannot be read is reported to logic_ and
// leaves the list unchanged; opening the folder that is already open tells logic_ nothing.
void Form1::openFolderRow(int row)
{
    const std::string target = folders_.rowPath(row);
    if (target.empty())
        return;
    std::string error;
    bool changed = false;
    if (!folders_.setPath(target, folders_.root(), error, changed))
        logic_.FolderUnreadable(target, error);
    else if (changed)
        logic_.Dir1_Change();
}

void Form1::endProgram()
{
    if (endAction_) {
        endAction_();
        return;
    }
    ShowWindow(hwnd_, SW_HIDE);
    PostQuitMessage(0);
}

void Form1::showProgressWindow()
{
    Form2 progress(logic_, ui_, hwnd_);
    // progress_ points at a local object, so it is valid only while run is at work and is cleared
    // before progress goes out of scope.
    progress_ = &progress;
    progress.run();
    progress_ = nullptr;
}

// ---- what the logic reads and sets ------------------------------------------

void Form1::setStatusText(const std::string& text)
{
    SetWindowTextUtf8(Label3, text);
}

std::string Form1::drive() const
{
    return drives_.drive();
}

void Form1::revertDrive()
{
    drives_.revert();
}

std::string Form1::folder() const
{
    return folders_.path();
}

bool Form1::openFolder(const std::string& path, const std::string& root, std::string& error)
{
    bool changed = false;
    // Unlike in openFolderRow, a failure goes back to the caller in error. On a change Dir1_Change
    // runs before this method returns, so a caller inside logic_ is re-entered.
    if (!folders_.setPath(path, root, error, changed))
        return false;
    if (changed)
        logic_.Dir1_Change();
    return true;
}

bool Form1::showFiles(const std::string& folder, std::string& error)
{
    // Emptied before the folder is read, so that a failure leaves no names of the previous folder.
    // Redrawing is switched off only after the early return, so that return cannot leave it off.
    SendMessageW(File1, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> names;
    if (!forms::ListFiles(NativePath(folder), forms::NamePattern(forms::kBglPattern), names, error))
        return false;
    SendMessageW(File1, WM_SETREDRAW, FALSE, 0);
    for (const std::string& name : names)
        SendMessageW(File1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(name).c_str()));
    SendMessageW(File1, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(File1, nullptr, TRUE);
    return true;
}

std::vector<std::string> Form1::selectedFiles() const
{
    std::vector<std::string> names;
    const LRESULT n = SendMessageW(File1, LB_GETSELCOUNT, 0, 0);
    if (n <= 0)
        return names;
    std::vector<int> rows(static_cast<size_t>(n));
    // The loop goes by the count copied, not the one asked for; an error gives -1 and no pass.
    const LRESULT got = SendMessageW(File1, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(rows.data()));
    for (LRESULT i = 0; i < got; ++i)
        names.push_back(listText(File1, rows[static_cast<size_t>(i)]));
    return names;
}

std::optional<std::string> Form1::currentFile() const
{
    // The caret row is the one the keyboard stands on, selected or not. The index can be 0 in an
    // empty list, hence the check against the count.
    const LRESULT row = SendMessageW(File1, LB_GETCARETINDEX, 0, 0);
    if (row < 0 || row >= SendMessageW(File1, LB_GETCOUNT, 0, 0))
        return std::nullopt;
    return listText(File1, static_cast<int>(row));
}

void Form1::appendListEntries(const std::vector<std::string>& entries)
{
    SendMessageW(List1, WM_SETREDRAW, FALSE, 0);
    // The list has no LBS_SORT, so entries keep the order in which they are added, and the rows of
    // removeListEntry and selectedListEntry count along it from 0.
    for (const std::string& entry : entries)
        SendMessageW(List1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(forms::OneLineText(entry)).c_str()));
    SendMessageW(List1, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(List1, nullptr, TRUE);
}

void Form1::removeListEntry(size_t row)
{
    SendMessageW(List1, LB_DELETESTRING, row, 0);
}

void Form1::clearList()
{
    SendMessageW(List1, LB_RESETCONTENT, 0, 0);
}

std::optional<size_t> Form1::selectedListEntry() const
{
    const LRESULT row = SendMessageW(List1, LB_GETCURSEL, 0, 0);
    if (row < 0)
        return std::nullopt;
    return static_cast<size_t>(row);
}

std::string Form1::excludeText1() const
{
    // The numbers do not run alike: the first text is in Text3, the second in Text2.
    return WindowText(Text3);
}

std::string Form1::excludeText2() const
{
    return WindowText(Text2);
}

HWND Form1::button(forms::Control control) const
{
    switch (control) {
    case forms::Control::AddDir: return Command7;
    case forms::Control::Cancel: return Command8;
    case forms::Control::SaveList: return Command4;
    case forms::Control::LoadList: return Command5;
    }
    return Command7;
}

void Form1::enableControl(forms::Control control, bool enabled)
{
    HWND b = button(control);
    // A disabled control loses the focus to nobody; as in a dialog, it goes
    // on to the next control in tab order instead (Add Dir hands it to Cancel).
    if (!enabled && (GetFocus() == b || lastFocus_ == b)) {
        // GetNextDlgTabItem passes over disabled controls and gives b itself when no other
        // qualifies, which counts as none. The search and the move come before b is disabled.
        HWND next = GetNextDlgTabItem(hwnd_, b, FALSE);
        if (next == b)
            next = nullptr;
        // If b has the keyboard, the focus moves now, or to no window at all. If b was only
        // remembered in lastFocus_, that alone changes, so another active window keeps the
        // keyboard.
        if (GetFocus() == b)
            SetFocus(next);
        else if (next)
            lastFocus_ = next;
    }
    EnableWindow(b, enabled ? TRUE : FALSE);
}

bool Form1::controlHasFocus(forms::Control control) const
{
    // While another window has the keyboard, the control to get it back.
    HWND focus = GetFocus();
    if (focus && IsChild(hwnd_, focus))
        return focus == button(control);
    return lastFocus_ == button(control);
}

void Form1::focusControl(forms::Control control)
{
    // Recorded first, so that with another window active the keyboard stays there and WM_ACTIVATE
    // hands the focus over when this window comes back. While the window is hidden, the focus is
    // set at once.
    lastFocus_ = button(control);
    if (GetActiveWindow() == hwnd_ || !IsWindowVisible(hwnd_))
        SetFocus(lastFocus_);
}

} // namespace pilvane::win32
