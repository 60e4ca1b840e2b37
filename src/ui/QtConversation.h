// The conversation as the windows hold it: message boxes without an icon
// under the title "Pilvane", standard file dialogs, the application-wide
// busy pointer, and a scan's progress drawn in the progress window.
#pragma once

#include "Layout.h"
#include "ProgressConversation.h"

namespace pilvane::ui {

using forms::kApplicationTitle;

class QtConversation : public forms::ProgressConversation {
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

protected:
    // Draws the progress when the event loop's next turn is due.
    void flushProgressIfDue();

private:
    bool busy_ = false;
};

} // namespace pilvane::ui
