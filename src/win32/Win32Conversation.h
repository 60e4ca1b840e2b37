// The conversation of the Windows program: message boxes, the common file
// dialogs, the busy pointer, the message loop, and the scan's progress drawn
// into the open progress window.
#pragma once

#include "Conversation.h"

#include <windows.h>

#include <string>

namespace pilvane::win32 {

// Where a scan run's progress is drawn: the progress window while it is open.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;
    virtual void setFileName(const std::string& text) = 0;
    virtual void setStatus(const std::string& text) = 0;
    virtual void setCounter(CounterBox box, const std::string& text) = 0;
    // Draws what was set since the last time.
    virtual void flush() = 0;
    virtual void runEnded() = 0;
};

// While the busy pointer is on, shows it again and returns true: the windows
// keep it over their controls by answering WM_SETCURSOR with TRUE then.
bool KeepBusyPointer();

class Win32Conversation : public Conversation {
public:
    ~Win32Conversation() override;

    void message(const std::string& text) override;
    bool question(Question id, const std::string& text) override;
    void setBusy(bool busy) override;
    void yield() override;
    std::optional<std::string> chooseFile(FileChoice kind, const std::string& filter) override;

    void showFileName(const std::string& text) override;
    void showStatus(const std::string& text) override;
    void showCounter(CounterBox box, const std::string& text) override;
    void runEnded() override;

    void setProgressDisplay(ProgressDisplay* display) { progress_ = display; }

protected:
    void flushProgress();
    // Draws the progress and handles the messages waiting, at most once in
    // 5 ms, and less often when a turn is slow (nine times its cost after
    // it, up to 100 ms): searches and scans yield hundreds of thousands of
    // times, and a turn that paints costs far more than reading an entry.
    // Returns whether it ran.
    bool pumpIfDue();

private:
    ProgressDisplay* progress_ = nullptr;
};

// Every message waiting, handled; a quit request is kept for the main loop.
void PumpMessages();

} // namespace pilvane::win32
