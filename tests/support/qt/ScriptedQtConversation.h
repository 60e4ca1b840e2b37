// The windows' conversation with its boxes and file dialogs answered from a
// script, every one logged in order; the progress window is drawn as usual.
// The widget tests and the benchmarks drive the real windows through it.
#pragma once

#include "QtConversation.h"
#include "Widgets.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pilvane::ui::test {

class ScriptedQtConversation : public QtConversation {
public:
    void message(const std::string& text) override
    {
        flushProgress();
        log.push_back("message:" + text);
        if (onMessage)
            onMessage(text);
    }
    // The scripted answer; No when there is none.
    bool question(Question id, const std::string& text) override
    {
        flushProgress();
        log.push_back("question:" + text);
        const auto it = answers.find(id);
        return it != answers.end() && it->second;
    }
    void setBusy(bool on) override
    {
        busy = on;
        log.push_back(on ? "busy:on" : "busy:off");
    }
    // Runs onYield, then the event loop.
    void yield() override
    {
        ++yields;
        flushProgressIfDue();
        if (onYield)
            onYield();
        if (processEventsOnYield)
            YieldToEventLoop();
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

    // Only the texts of the message boxes, in order.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const std::string& entry : log)
            if (entry.starts_with("message:"))
                out.push_back(entry.substr(8));
        return out;
    }

    std::map<Question, bool> answers;
    std::deque<std::optional<std::string>> fileNames;   // file dialogs; nothing = cancel
    std::function<void(const std::string&)> onMessage; // while the box would be open
    std::function<void()> onYield;                      // inside each yield
    bool processEventsOnYield = true;

    std::vector<std::string> log; // "message:...", "question:...", "open:FILTER", "save:FILTER", "busy:on|off"
    int yields = 0;
    bool busy = false;
};

} // namespace pilvane::ui::test
