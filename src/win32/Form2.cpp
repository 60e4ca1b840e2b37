#include "Form2.h"

#include "Controls.h"

namespace pilvane::win32 {

namespace {

constexpr const wchar_t* kClassName = L"PilvaneForm2";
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

Win32Control<Form2> Win32Of(forms::ProgressControl control)
{
    using C = forms::ProgressControl;
    switch (control) {
    case C::filenm: return {IdStatic, &Form2::filenm, ES_AUTOHSCROLL};
    case C::Label7: return {IdStatic, &Form2::Label7};
    case C::Label8: return {IdStatic, &Form2::Label8};
    case C::Label9: return {IdStatic, &Form2::Label9};
    case C::Label5: return {IdStatic, &Form2::Label5};
    case C::Label6: return {IdStatic, &Form2::Label6};
    case C::NDB: return {IdStatic, &Form2::NDB};
    case C::VOR: return {IdStatic, &Form2::VOR};
    case C::APT: return {IdStatic, &Form2::APT};
    case C::NDBD: return {IdStatic, &Form2::NDBD};
    case C::VORD: return {IdStatic, &Form2::VORD};
    case C::APTD: return {IdStatic, &Form2::APTD};
    case C::Label4: return {IdStatic, &Form2::Label4};
    case C::Command1: return {IdCommand1, &Form2::Command1};
    }
    return {IdStatic, nullptr};
}

} // namespace

Form2::Form2(forms::MainForm& main, Win32Conversation& ui, HWND owner)
    : ui_(ui), owner_(owner), logic_(*this, ui, main)
{
    registerClass();
    const auto& layout = forms::kProgressWindow;
    const SIZE size = WindowSizeFor(Px(layout.client.width), Px(layout.client.height), kStyle, WS_EX_DLGMODALFRAME);
    hwnd_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, Utf8ToWide(layout.title).c_str(), kStyle, 0, 0, size.cx, size.cy,
                            owner, nullptr, GetModuleHandleW(nullptr), creationParameter());

    for (const forms::ProgressControl c : CreationOrder(layout)) {
        const Win32Control<Form2> w = Win32Of(c);
        HWND control = MakeLayoutControl(hwnd_, layout[c], layout.inWindow(c), w.id, w.style);
        this->*w.member = control;
        controls_[static_cast<size_t>(c)] = control;
        colours_.set(control, layout[c].colours);
    }
    // Six digits fit the counter boxes of the layout table only without the
    // edit control's usual margins.
    for (HWND box : {NDB, VOR, APT, NDBD, VORD, APTD})
        SendMessageW(box, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));

    CentreOnScreen(hwnd_);
    ui_.setProgressDisplay(this);
    logic_.Form_Load();
}

Form2::~Form2()
{
    ui_.setProgressDisplay(nullptr);
    KillTimer(hwnd_, kTimer1);
    destroyWindow();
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
    case WM_CTLCOLORSTATIC:
        if (HBRUSH brush = colours_.paint(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)))
            return reinterpret_cast<LRESULT>(brush);
        break;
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
