// The progress window over Win32 controls: modal, without a close box; its
// timer starts the scan run, whose progress the conversation draws here, and
// only Exit closes it once the run has ended.
#pragma once

#include "Controls.h"
#include "Layout.h"
#include "MainForm.h"
#include "ProgressConversation.h"
#include "ProgressForm.h"
#include "Win32Conversation.h"
#include "Window.h"

#include <windows.h>

#include <array>
#include <string>

namespace pilvane::win32 {

class Form2 : public Window, public forms::ProgressView, public forms::ProgressDisplay {
public:
    Form2(forms::MainForm& main, Win32Conversation& ui, HWND owner);
    ~Form2() override;
    Form2(const Form2&) = delete;
    Form2& operator=(const Form2&) = delete;

    // The window of a control of the layout.
    HWND control(forms::ProgressControl id) const { return controls_[static_cast<size_t>(id)]; }
    // Shows the window with its owner disabled and returns when it is closed.
    void run();

    // ProgressView
    void startTimer(int intervalMs) override;
    void stopTimer() override;
    void closeWindow() override;

    HWND filenm = nullptr, Label4 = nullptr, Label5 = nullptr, Label6 = nullptr, Label7 = nullptr,
         Label8 = nullptr, Label9 = nullptr;
    HWND NDB = nullptr, VOR = nullptr, APT = nullptr, NDBD = nullptr, VORD = nullptr, APTD = nullptr;
    HWND Command1 = nullptr;

protected:
    // ProgressDisplay
    void drawFileName(const std::string& text) override;
    void drawStatus(const std::string& text) override;
    void drawCounter(CounterBox box, const std::string& text) override;
    void drawRunEnded() override;

private:
    LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    Win32Conversation& ui_;
    HWND owner_;
    forms::ProgressForm logic_;
    std::array<HWND, forms::kProgressWindow.controls.size()> controls_{};
    ControlColours colours_;
    bool closed_ = false;
};

} // namespace pilvane::win32
