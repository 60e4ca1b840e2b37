// The conversation as the windows hold it: message boxes without an icon
// under the title "Pilvane", standard file dialogs, the application-wide
// busy pointer, and a scan's progress drawn in the progress window.
#pragma once

#include "Conversation.h"
#include "Layout.h"

namespace pilvane::ui {

using forms::kApplicationTitle;

// Where a scan's progress is drawn: the progress window while it is open.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;
    virtual void setFileName(const std::string& text) = 0;
    virtual void setStatus(const std::string& text) = 0;
    virtual void setCounter(CounterBox box, const std::string& text) = 0;
    // Shows what waits to be drawn, before a box or a turn of the loop.
    virtual void flush() = 0;
    virtual void runEnded() = 0;
};

class QtConversation : public Conversation {
public:
    QtConversation() = default;
    ~QtConversation() override;
    QtConversation(const QtConversation&) = delete;
    QtConversation& operator=(const QtConversation&) = delete;

    void message(const std::string& text) override;
    bool question(Question id, const std::string& text) override;
    void setBusy(bool busy) override;
    void yield() override;
    std::optional<std::string> chooseFile(FileChoice kind, const std::string& filter) override;
    void showFileName(const std::string& text) override;
    void showStatus(const std::string& text) override;
    void showCounter(CounterBox box, const std::string& text) override;
    void runEnded() override;

    // The progress window opening (a display) and closing (nothing).
    void setProgressDisplay(ProgressDisplay* display) { progress_ = display; }

protected:
    // Draws what the progress window holds back: before a box covers it,
    // and before a turn of the event loop paints it.
    void flushProgress();
    void flushProgressIfDue();

private:
    bool busy_ = false;
    ProgressDisplay* progress_ = nullptr;
};

} // namespace pilvane::ui
