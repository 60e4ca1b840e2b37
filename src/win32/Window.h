// A top-level window as plain Win32 programs make one, and the one message
// loop that runs the program and its modal window.
#pragma once

#include <windows.h>

namespace pilvane::win32 {

// A window of a class of its own, registered with Window::Procedure: the
// procedure finds the window's object (CreateWindowExW's last argument,
// kept from WM_NCCREATE on in GWLP_USERDATA) and hands it each message.
class Window {
public:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND handle() const { return hwnd_; }

    // The window procedure of every such class.
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    Window() = default;
    virtual ~Window();

    // What CreateWindowExW takes last, so that the procedure finds this object.
    LPVOID creationParameter() { return this; }
    // A message for the window; what it does not handle goes on to DefWindowProcW.
    virtual LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // Destroys the window; its last messages no longer reach this object.
    void destroyWindow();

    HWND hwnd_ = nullptr;
};

// Handles the thread's messages, the dialog keys first. The program runs it
// until it is asked to end and gets the exit code; a modal window runs it
// until closed becomes true, and a request to end that comes meanwhile is
// left for the program's loop.
int RunMessageLoop(const bool* closed = nullptr);
// The same loop for a long command's turn: the messages waiting, handled;
// a request to end is left for the program's loop.
void PumpMessages();

} // namespace pilvane::win32
