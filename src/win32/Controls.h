// What both windows share: UTF-16 for the W calls, the layout's twips as
// pixels, the dialog font, and the controls made the same way.
#pragma once

#include <windows.h>

#include <string>

namespace pilvane::win32 {

inline constexpr const char* kApplicationTitle = "Pilvane";

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// The screen's dots per inch (96 unless the user chose larger text).
int ScreenDpi();

// The layout is in twips, 1440 to the inch: at 96 dots per inch 15 make one
// pixel, and at larger settings the windows grow with the text.
inline int Px(int twips)
{
    return MulDiv(twips, ScreenDpi(), 1440);
}

struct TwipsRect {
    int left, top, width, height;
};

// The font the layout was made for, MS Sans Serif 8 points; the system's
// dialog font when that is not installed. Made once, kept for the process.
HFONT DialogFont();
// The status font of the progress window: the same family, 9.75 points bold.
HFONT StatusFont();

// A child control of class at the layout's place, in the dialog font. Each
// new control goes below the ones before it, so the creation order is the
// tab order and the drawing order (earlier ones on top).
HWND MakeControl(HWND parent, const wchar_t* className, const std::string& text, DWORD style, TwipsRect at,
                 int id, DWORD exStyle = 0);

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
