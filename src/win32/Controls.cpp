/*
 * Turns entries of the twips-based layout table into Win32 child windows with their fonts and
 * colours. MakeLayoutControl picks a window class and styles by kind and hands over to
 * MakeControl, which creates the window, sets the dialog font and puts the focus border on push
 * buttons. Positions and font heights go through one cached screen resolution, so boxes and text
 * scale together. Fonts are kept for the process, while background brushes belong to a
 * ControlColours object.
 */
#include "Controls.h"

#include <commctrl.h>

#include <cmath>

namespace pilvane::win32 {

int ScreenDpi()
{
    // Measured once, at the first call, and then fixed, so controls and fonts made at different
    // times share one scale. Without a screen context, or with a reading of zero, it is 96.
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int dots = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
        if (screen)
            ReleaseDC(nullptr, screen);
        return dots > 0 ? dots : 96;
    }();
    return dpi;
}

namespace {

LOGFONTW SystemDialogFont()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return metrics.lfMessageFont;
    LOGFONTW font{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    return font;
}

// A named CALLBACK, not a lambda: a lambda converts only to a function
// pointer of the default convention, and 32-bit Windows calls stdcall.
int CALLBACK NoteFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    // Zero ends the enumeration: one match is enough to know that the face exists.
    return 0;
}

// The layout's face when the system has it, else the dialog font's.
LOGFONTW LogFontFor(const forms::FontSize& size)
{
    // A negative lfHeight asks for the height of the characters without the internal leading. At
    // 96 dots per inch 9.75 points become 98 tenths, 98 * 96 / 720 is 13.07, and MulDiv rounds
    // that to 13, so lfHeight is -13.
    LOGFONTW font{};
    // In tenths of a point: 9.75 points make 9.8.
    font.lfHeight = -MulDiv(static_cast<int>(std::lround(size.points * 10)), ScreenDpi(), 720);
    font.lfWeight = size.bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(font.lfFaceName, Utf8ToWide(forms::kDialogFontFace).c_str());
    HDC dc = GetDC(nullptr);
    bool installed = false;
    EnumFontFamiliesExW(dc, &font, NoteFontFound, reinterpret_cast<LPARAM>(&installed), 0);
    ReleaseDC(nullptr, dc);
    if (!installed) {
        const LOGFONTW system = SystemDialogFont();
        wcscpy_s(font.lfFaceName, system.lfFaceName);
    }
    return font;
}

// A push button shows the default border while it has the focus and only
// then, as in a dialog. The windows are no dialogs: the dialog keys give a
// button the border on Tab, but nothing takes it away when the focus moves
// on, so the button itself keeps its style in step with its focus.
LRESULT CALLBACK DefaultBorderFollowsFocus(HWND button, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    auto styleFor = [](DWORD style, bool focused) {
        return (style & ~static_cast<DWORD>(BS_TYPEMASK)) |
               static_cast<DWORD>(focused ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    };
    switch (msg) {
    case BM_SETSTYLE:
        // The focus overrides the type asked for, so the dialog keys cannot leave the border on a
        // button without the focus.
        return DefSubclassProc(button, msg, styleFor(static_cast<DWORD>(wParam), GetFocus() == button), lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // The button handles the focus change first. The BM_SETSTYLE below goes to the next
        // procedure in the chain, not through the case above, and is sent only when the type
        // differs, which spares a repaint.
        const LRESULT result = DefSubclassProc(button, msg, wParam, lParam);
        const auto style = static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE));
        const DWORD wanted = styleFor(style, msg == WM_SETFOCUS);
        if (wanted != style)
            DefSubclassProc(button, BM_SETSTYLE, wanted, TRUE);
        return result;
    }
    default:
        return DefSubclassProc(button, msg, wParam, lParam);
    }
}

} // namespace

HFONT LayoutFont(const forms::FontSize& size)
{
    // The handles are shared between controls, so a caller must not delete one.
    static std::vector<std::pair<forms::FontSize, HFONT>> made;
    for (const auto& [madeSize, font] : made)
        if (madeSize == size)
            return font;
    const LOGFONTW f = LogFontFor(size);
    made.emplace_back(size, CreateFontIndirectW(&f));
    return made.back().second;
}

HFONT DialogFont()
{
    return LayoutFont(forms::kDialogFont);
}

HWND MakeControl(HWND parent, const wchar_t* className, const std::string& text, DWORD style, TwipsRect at,
                 int id, DWORD exStyle)
{
    HWND control = CreateWindowExW(exStyle, className, Utf8ToWide(text).c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                                   Px(at.left), Px(at.top), Px(at.width), Px(at.height), parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
    // The low style bits mean a button type only for the BUTTON class, hence the test of the class
    // name as well. Group boxes have another type and are left alone.
    const DWORD type = style & BS_TYPEMASK;
    if (wcscmp(className, L"BUTTON") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
        SetWindowSubclass(control, &DefaultBorderFollowsFocus, 1, 0);
    return control;
}

HWND MakeLayoutControl(HWND parent, forms::Kind kind, const char* caption, TwipsRect at, const forms::FontSize& font,
                       bool enabled, bool oneLine, bool readOnly, int id, DWORD extraStyle)
{
    // LBS_NOTIFY makes a list report double-clicks to its parent, which Form1 acts on;
    // LBS_NOINTEGRALHEIGHT keeps the layout's height instead of cutting the box to whole rows.
    constexpr DWORD kList = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP;
    const wchar_t* className = L"STATIC";
    DWORD style = 0;
    DWORD exStyle = 0;
    switch (kind) {
    case forms::Kind::Label: style = SS_NOPREFIX | (oneLine ? SS_LEFTNOWORDWRAP : SS_LEFT); break;
    case forms::Kind::Button:
        className = L"BUTTON";
        style = BS_PUSHBUTTON | BS_MULTILINE | WS_TABSTOP;
        break;
    case forms::Kind::Frame:
        className = L"BUTTON";
        style = BS_GROUPBOX;
        break;
    case forms::Kind::TextBox:
        className = L"EDIT";
        // The conditional binds last: a read-only box gets ES_READONLY alone, without a tab stop,
        // and an editable one gets both other styles.
        style = readOnly ? ES_READONLY : ES_AUTOHSCROLL | WS_TABSTOP;
        exStyle = WS_EX_CLIENTEDGE;
        break;
    case forms::Kind::ListBox:
    case forms::Kind::FolderList:
    case forms::Kind::FileList:
        className = L"LISTBOX";
        style = kList;
        exStyle = WS_EX_CLIENTEDGE;
        break;
    case forms::Kind::DriveList:
        className = L"COMBOBOX";
        style = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        break;
    }
    HWND control = MakeControl(parent, className, caption, style | extraStyle, at, id, exStyle);
    if (font != forms::kDialogFont)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(LayoutFont(font)), FALSE);
    if (!enabled)
        EnableWindow(control, FALSE);
    return control;
}

COLORREF ColorRef(const forms::Rgb& rgb)
{
    return RGB(rgb.red, rgb.green, rgb.blue);
}

ControlColours::~ControlColours()
{
    for (const auto& [colour, brush] : brushes_)
        DeleteObject(brush);
}

void ControlColours::set(HWND control, const forms::Colours& colours)
{
    // A control without colours of its own is not recorded, which is how paint comes to answer
    // null for it. Equal backgrounds share one brush.
    if (!colours.background && !colours.text)
        return;
    controls_.emplace_back(control, colours);
    if (!colours.background)
        return;
    const COLORREF background = ColorRef(*colours.background);
    for (const auto& [colour, brush] : brushes_)
        if (colour == background)
            return;
    brushes_.emplace_back(background, CreateSolidBrush(background));
}

HBRUSH ControlColours::paint(HWND control, HDC dc) const
{
    for (const auto& [which, colours] : controls_) {
        if (which != control)
            continue;
        if (colours.text)
            SetTextColor(dc, ColorRef(*colours.text));
        // With only a text colour, the text is drawn over the button face. That brush belongs to
        // the system and is not in brushes_, so the destructor does not delete it.
        if (!colours.background) {
            SetBkMode(dc, TRANSPARENT);
            return GetSysColorBrush(COLOR_BTNFACE);
        }
        const COLORREF background = ColorRef(*colours.background);
        SetBkColor(dc, background);
        for (const auto& [colour, brush] : brushes_)
            if (colour == background)
                return brush;
    }
    return nullptr;
}

std::string WindowText(HWND window)
{
    const int n = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), n + 1)));
    return WideToUtf8(text);
}

void SetWindowTextUtf8(HWND window, const std::string& text)
{
    SetWindowTextW(window, Utf8ToWide(text).c_str());
}

SIZE WindowSizeFor(int width, int height, DWORD style, DWORD exStyle)
{
    // The frame grows outwards from the client area, so left and top can turn negative and the
    // size is the difference of the edges.
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void CentreOnScreen(HWND window)
{
    // The work area leaves out the taskbar and need not start at 0, so its origin is added. In an
    // area of 1920 x 1040 at 0, 0 a 600 x 400 window goes to 660, 320.
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT r{};
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(window, nullptr, area.left + (area.right - area.left - w) / 2,
                 area.top + (area.bottom - area.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DispatchOne(MSG& msg)
{
    // IsDialogMessageW itself translates and dispatches a message it handles, so going on after it
    // would deliver the message twice. A message without a window takes the plain route.
    HWND top = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (top && IsDialogMessageW(top, &msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

} // namespace pilvane::win32
