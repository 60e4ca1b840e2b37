// What both windows share: the twips of the layout
// table (Layout.h) as pixels, its fonts and colours, and the controls made
// the same way.
#pragma once

#include "Layout.h"
#include "Text.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace pilvane::win32 {

using forms::kApplicationTitle;
using forms::TwipsRect;

// The screen's dots per inch (96 unless the user chose larger text).
int ScreenDpi();

// The layout table is in twips, 1440 to the inch: at 96 dots per inch 15 make one
// pixel, and at larger settings the windows grow with the text.
inline int Px(int twips)
{
    return MulDiv(twips, ScreenDpi(), 1440);
}

// A font of the layout's size and weight in its face (MS Sans Serif), or in
// the system's dialog font's face when that is not installed. Each is made
// once and kept for the process.
HFONT LayoutFont(const forms::FontSize& size);
// The font the layout was drawn in.
HFONT DialogFont();

// A child control of class at the layout's place, in the dialog font. Each
// new control goes below the ones before it, so the creation order is the
// tab order and the drawing order (earlier ones on top).
HWND MakeControl(HWND parent, const wchar_t* className, const std::string& text, DWORD style, TwipsRect at,
                 int id, DWORD exStyle = 0);

// A control of the layout at at (its place in the client area), of its
// kind's window class and styles and the extra ones given, in its font and
// state.
HWND MakeLayoutControl(HWND parent, forms::Kind kind, const char* caption, TwipsRect at, const forms::FontSize& font,
                       bool enabled, bool oneLine, bool readOnly, int id, DWORD extraStyle);

template <class Id>
HWND MakeLayoutControl(HWND parent, const forms::ControlLayout<Id>& c, TwipsRect at, int id, DWORD extraStyle = 0)
{
    return MakeLayoutControl(parent, c.kind, c.caption, at, c.font, c.enabled, c.oneLine, c.readOnly, id, extraStyle);
}

// What a window adds to a control of the layout: its id, the member of the
// window that keeps it, and styles beyond those of its kind.
template <class Window> struct Win32Control {
    int id;
    HWND Window::*member;
    DWORD style = 0;
};

// The order Win32 makes a window's controls in: the tab order, with the
// frames last, so that they lie behind the buttons drawn on them.
template <class Id, std::size_t N> std::vector<Id> CreationOrder(const forms::WindowLayout<Id, N>& layout)
{
    std::vector<const forms::ControlLayout<Id>*> order;
    for (const forms::ControlLayout<Id>& c : layout.controls)
        order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return std::pair(a->kind == forms::Kind::Frame, a->tab) < std::pair(b->kind == forms::Kind::Frame, b->tab);
    });
    std::vector<Id> ids;
    for (const forms::ControlLayout<Id>* c : order)
        ids.push_back(c->id);
    return ids;
}

COLORREF ColorRef(const forms::Rgb& rgb);

// The layout's colours of the controls that have their own, as a window
// answers WM_CTLCOLOR* for them.
class ControlColours {
public:
    ControlColours() = default;
    ControlColours(const ControlColours&) = delete;
    ControlColours& operator=(const ControlColours&) = delete;
    ~ControlColours();

    void set(HWND control, const forms::Colours& colours);
    // Sets the control's colours in dc and gives the brush of its
    // background; null for a control without colours of its own.
    HBRUSH paint(HWND control, HDC dc) const;

private:
    std::vector<std::pair<HWND, forms::Colours>> controls_;
    std::vector<std::pair<COLORREF, HBRUSH>> brushes_;
};

std::string WindowText(HWND window);
void SetWindowTextUtf8(HWND window, const std::string& text);

// The size of a window whose client area is width x height pixels.
SIZE WindowSizeFor(int width, int height, DWORD style, DWORD exStyle);
// Places a top-level window in the middle of the screen's work area.
void CentreOnScreen(HWND window);

// Handles what the user did, once: dialog keys (Tab, Enter, Escape) go to
// the window they belong to.
void DispatchOne(MSG& msg);

} // namespace pilvane::win32
