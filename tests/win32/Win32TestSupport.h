// The Windows program's conversation with its boxes and file dialogs
// answered from a script and logged in order; the windows are real and the
// progress window is drawn as usual. Also: reading the windows back.
#pragma once

#include "Controls.h"
#include "ListFile.h"
#include "Platform.h"
#include "TestSupport.h"
#include "Win32Conversation.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pilvane::win32::test {

class ScriptedWin32Conversation : public Win32Conversation {
public:
    void message(const std::string& text) override
    {
        flushProgress();
        log.push_back("message:" + text);
        if (onMessage)
            onMessage(text);
    }
    // No, unless the test says otherwise.
    bool question(Question, const std::string& text) override
    {
        flushProgress();
        log.push_back("question:" + text);
        return yes;
    }
    void setBusy(bool on) override
    {
        Win32Conversation::setBusy(on);
        log.push_back(on ? "busy:on" : "busy:off");
    }
    void yield() override
    {
        if (onYield)
            onYield();
        Win32Conversation::yield();
    }
    std::optional<std::string> chooseFile(FileChoice kind, const std::string& filter) override
    {
        log.push_back((kind == FileChoice::Open ? "open:" : "save:") + filter);
        if (fileNames.empty())
            return std::nullopt;
        auto name = fileNames.front();
        fileNames.pop_front();
        return name;
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const std::string& entry : log)
            if (entry.starts_with("message:"))
                out.push_back(entry.substr(8));
        return out;
    }

    bool yes = false;
    std::deque<std::optional<std::string>> fileNames;   // file dialogs; nothing = cancel
    std::function<void(const std::string&)> onMessage; // while the box would be open
    std::function<void()> onYield;
    std::vector<std::string> log;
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
