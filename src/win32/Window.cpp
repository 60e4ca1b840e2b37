#include "Window.h"

#include "Controls.h"
#include "Win32Conversation.h"

#include <optional>

namespace pilvane::win32 {

Window::~Window()
{
    destroyWindow();
}

void Window::destroyWindow()
{
    if (!hwnd_)
        return;
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
}

LRESULT CALLBACK Window::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* created = static_cast<Window*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!window)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    // Every window keeps the busy pointer, also over its controls.
    if (msg == WM_SETCURSOR && KeepBusyPointer())
        return TRUE;
    const LRESULT result = window->handleMessage(msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        window->hwnd_ = nullptr;
    }
    return result;
}

namespace {

enum class Wait { ForMessages, No };

// The loop itself; the exit code once the program has been asked to end.
std::optional<int> handleMessages(Wait wait, const bool* closed)
{
    MSG msg;
    while (!closed || !*closed) {
        if (wait == Wait::ForMessages) {
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0)
                return static_cast<int>(msg.wParam);
            if (got < 0)
                continue;
        } else if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            return std::nullopt;
        } else if (msg.message == WM_QUIT) {
            return static_cast<int>(msg.wParam);
        }
        DispatchOne(msg);
    }
    return std::nullopt;
}

} // namespace

int RunMessageLoop(const bool* closed)
{
    const std::optional<int> quit = handleMessages(Wait::ForMessages, closed);
    if (quit && closed)
        PostQuitMessage(*quit);
    return quit.value_or(0);
}

void PumpMessages()
{
    if (const std::optional<int> quit = handleMessages(Wait::No, nullptr))
        PostQuitMessage(*quit);
}

} // namespace pilvane::win32
