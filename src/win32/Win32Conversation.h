// The conversation of the Windows program: message boxes, the common file
// dialogs, the busy pointer, turns of the message loop, and the scan's
// progress drawn into the open progress window.
#pragma once

#include "ProgressConversation.h"

#include <windows.h>

#include <string>

namespace pilvane::win32 {

// While the busy pointer is on, shows it again and returns true: the windows
// keep it over their controls by answering WM_SETCURSOR with TRUE then.
bool KeepBusyPointer();

class Win32Conversation : public forms::ProgressConversation {
public:
    ~Win32Conversation() override;

    void message(const std::string& text) override;
    bool question(Question id, const std::string& text) override;
    void setBusy(bool busy) override;
    void yield() override;
    std::optional<std::string> chooseFile(FileChoice kind, const std::string& filter) override;

protected:
    // Draws the progress and handles the messages waiting, when a turn is
    // due: at most once in 5 ms, and less often when a turn is slow (nine
    // times its cost after it, up to 100 ms). Returns whether it ran.
    bool pumpIfDue();
};

} // namespace pilvane::win32
