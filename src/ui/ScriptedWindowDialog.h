// A dialog that answers from a script instead of the user, and logs every
// box and file dialog in order. The widget tests and the benchmarks drive
// the real windows through it.
#pragma once

#include "WindowDialog.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pilvane::ui {

class ScriptedWindowDialog : public WindowDialog {
public:
    void message(const std::string& text) override;
    bool question(const std::string& text) override; // next scripted answer; No when none is left
    void setBusy(bool busy) override;
    void yield() override;                              // runs onYield, then processes events
    std::optional<std::string> openFileName(const std::string& filter) override;
    std::optional<std::string> saveFileName(const std::string& filter) override;

    // Only the texts of the message boxes, in order.
    std::vector<std::string> messages() const;

    std::deque<bool> answers;                            // questions
    std::deque<std::optional<std::string>> fileNames;    // file dialogs; nothing = cancel
    std::function<void(const std::string&)> onMessage;  // while the box would be open
    std::function<void()> onYield;                       // inside each yield
    bool processEventsOnYield = true;

    std::vector<std::string> log; // "message:...", "question:...", "open:FILTER", "save:FILTER", "busy:on|off"
    int yields = 0;
    bool busy = false;
};

} // namespace pilvane::ui
