#include "Form2.h"

#include "Controls.h"

namespace pilvane::win32 {

namespace {

constexpr const wchar_t* kClassName = L"PilvaneForm2";
constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr COLORREF kNavy = RGB(0, 0, 128);
// A caption and a fixed border, but no system menu: no close box.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
constexpr UINT_PTR kTimer1 = 1;
constexpr int IdCommand1 = 101, IdStatic = 102;

void registerClass()
{
    static const bool done = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Window::Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)done;
}

HWND readOnlyBox(HWND parent, TwipsRect at, DWORD style = 0)
{
    return MakeControl(parent, L"EDIT", "", ES_READONLY | style, at, IdStatic, WS_EX_CLIENTEDGE);
}

// Six digits fit the layout's counter box only without the edit control's
// usual margins.
HWND counterBox(HWND parent, TwipsRect at)
{
    HWND box = readOnlyBox(parent, at);
    SendMessageW(box, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    return box;
}

HWND label(HWND parent, const char* text, TwipsRect at)
{
    return MakeControl(parent, L"STATIC", text, SS_LEFT | SS_NOPREFIX, at, IdStatic);
}

} // namespace

Form2::Form2(forms::MainForm& main, Win32Conversation& ui, HWND owner)
    : ui_(ui), owner_(owner), logic_(*this, ui, main)
{
    registerClass();
    grey_ = CreateSolidBrush(kGrey);
    const SIZE size = WindowSizeFor(Px(7290), Px(2730), kStyle, WS_EX_DLGMODALFRAME);
    hwnd_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, Wide(kApplicationTitle).c_str(), kStyle, 0, 0, size.cx,
                            size.cy, owner, nullptr, GetModuleHandleW(nullptr), creationParameter());

    Command1 = MakeControl(hwnd_, L"BUTTON", "Exit", BS_PUSHBUTTON | BS_MULTILINE | WS_TABSTOP,
                           {6180, 2040, 825, 480}, IdCommand1);
    EnableWindow(Command1, FALSE);
    filenm = readOnlyBox(hwnd_, {165, 255, 6960, 285}, ES_AUTOHSCROLL);
    Label7 = label(hwnd_, "NDB", {2730, 1050, 600, 210});
    Label8 = label(hwnd_, "VOR", {3450, 1065, 450, 180});
    Label9 = label(hwnd_, "Airport", {4170, 1065, 480, 240});
    Label5 = label(hwnd_, "Added", {1770, 1350, 630, 195});
    Label6 = label(hwnd_, "Duplicate", {1755, 1725, 840, 195});
    NDB = counterBox(hwnd_, {2565, 1305, 645, 285});
    VOR = counterBox(hwnd_, {3345, 1305, 630, 285});
    APT = counterBox(hwnd_, {4095, 1305, 645, 285});
    NDBD = counterBox(hwnd_, {2565, 1680, 645, 285});
    VORD = counterBox(hwnd_, {3345, 1680, 630, 285});
    APTD = counterBox(hwnd_, {4095, 1680, 645, 285});
    Label4 = MakeControl(hwnd_, L"STATIC", forms::kScanningStatus, SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                         {225, 2205, 4995, 300}, IdStatic);
    SendMessageW(Label4, WM_SETFONT, reinterpret_cast<WPARAM>(StatusFont()), FALSE);

    CentreOnScreen(hwnd_);
    ui_.setProgressDisplay(this);
    logic_.Form_Load();
}

Form2::~Form2()
{
    ui_.setProgressDisplay(nullptr);
    KillTimer(hwnd_, kTimer1);
    destroyWindow();
    DeleteObject(grey_);
}

void Form2::run()
{
    EnableWindow(owner_, FALSE);
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    RunMessageLoop(&closed_);
    // The owner comes back before this window goes, so it is activated.
    EnableWindow(owner_, TRUE);
    SetActiveWindow(owner_);
    ShowWindow(hwnd_, SW_HIDE);
}

LRESULT Form2::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_TIMER:
        if (wParam == kTimer1)
            logic_.Timer1_Timer();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IdCommand1 && HIWORD(wParam) == BN_CLICKED)
            logic_.Command1_Click();
        else if (LOWORD(wParam) == IDOK && GetFocus() == Command1 && IsWindowEnabled(Command1))
            SendMessageW(Command1, BM_CLICK, 0, 0); // Enter presses Exit, as Space does
        return 0;                                   // Escape (IDCANCEL) does nothing
    case WM_CLOSE:
        return 0; // only Exit closes the window; Alt+F4 does nothing
    case WM_ACTIVATE:
        // Back from the closing message box, Exit has the focus again, so
        // Enter closes the window as it would have before the box.
        if (LOWORD(wParam) != WA_INACTIVE && IsWindowEnabled(Command1)) {
            SetFocus(Command1);
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC: {
        auto dc = reinterpret_cast<HDC>(wParam);
        const auto control = reinterpret_cast<HWND>(lParam);
        if (control == Label4) {
            SetTextColor(dc, kNavy);
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        for (HWND boxControl : {filenm, NDB, VOR, APT, NDBD, VORD, APTD})
            if (control == boxControl) {
                SetTextColor(dc, kNavy);
                SetBkColor(dc, kGrey);
                return reinterpret_cast<LRESULT>(grey_);
            }
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

void Form2::startTimer(int intervalMs)
{
    SetTimer(hwnd_, kTimer1, static_cast<UINT>(intervalMs), nullptr);
}

void Form2::stopTimer()
{
    KillTimer(hwnd_, kTimer1);
}

void Form2::closeWindow()
{
    closed_ = true;
    PostMessageW(hwnd_, WM_NULL, 0, 0); // wakes the loop in run()
}

void Form2::drawFileName(const std::string& text)
{
    SetWindowTextUtf8(filenm, text);
}

void Form2::drawStatus(const std::string& text)
{
    SetWindowTextUtf8(Label4, text);
}

void Form2::drawCounter(CounterBox b, const std::string& text)
{
    SetWindowTextUtf8(forms::CounterBoxOf(b, NDB, VOR, APT, NDBD, VORD, APTD), text);
}

void Form2::drawRunEnded()
{
    EnableWindow(Command1, TRUE);
    SetFocus(Command1);
}

} // namespace pilvane::win32
