// The Windows program's conversation with its boxes and file dialogs
// answered from a script and logged in order; the windows are real and the
// progress window is drawn as usual. Also: reading the windows back.
#pragma once

#include "Controls.h"
#include "ConversationScript.h"
#include "ListFile.h"
#include "Platform.h"
#include "TestSupport.h"
#include "Win32Conversation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pilvane::win32::test {

class ScriptedWin32Conversation : public pilvane::test::ScriptedWindowsConversation<Win32Conversation> {
public:
    // The real busy pointer too: the windows keep it over their controls.
    void setBusy(bool on) override
    {
        Win32Conversation::setBusy(on);
        logBusy(on);
    }
    void yield() override
    {
        ++yields;
        if (onYield)
            onYield();
        Win32Conversation::yield();
    }
};

// A control's rectangle in its parent's client area.
inline RECT ClientRect(HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// What a click on a button tells its window.
inline void Click(HWND button)
{
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

inline int Count(HWND list)
{
    return static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
}

// Loads entries into the main window through Load List File.
template <class Form>
void LoadList(Form& form, ScriptedWin32Conversation& ui, const std::filesystem::path& file,
              const std::vector<std::string>& entries)
{
    std::string error;
    ASSERT_TRUE(WriteListFile(file, entries, error)) << error;
    ui.fileNames.push_back(PathToUtf8(file));
    Click(form.Command5);
}

} // namespace pilvane::win32::test
