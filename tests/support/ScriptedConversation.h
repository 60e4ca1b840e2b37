// A conversation whose answers are set beforehand; it records everything the
// program shows, in order, and the progress of a scan as a window would.
#pragma once

#include "ConversationScript.h"

#include <string>
#include <vector>

namespace pilvane::test {

class ScriptedConversation : public Conversation, public ConversationScript {
public:
    void message(const std::string& text) override { logMessage(text); }
    void failure(const std::string& text, const std::string& detail) override { logFailure(text, detail); }
    bool question(Question id, const std::string& text) override { return ask(id, text); }
    void setBusy(bool on) override { logBusy(on); }
    void yield() override
    {
        ++yields;
        if (onYield)
            onYield();
    }
    std::optional<std::string> chooseFile(FileChoice kind, const std::string& filter) override
    {
        return nextFile(kind, filter);
    }
    void showFileName(const std::string& text) override
    {
        fileName = text;
        log.push_back("file:" + text);
    }
    void showStatus(const std::string& text) override
    {
        status = text;
        log.push_back("status:" + text);
    }
    void showCounter(CounterBox b, const std::string& text) override { boxes[static_cast<int>(b)] = text; }
    void runEnded() override
    {
        ended = true;
        log.push_back("ended");
    }

    std::string box(CounterBox b) const { return boxes[static_cast<int>(b)]; }
    std::vector<std::string> statuses() const
    {
        std::vector<std::string> out;
        for (const auto& l : log)
            if (l.starts_with("status:"))
                out.push_back(l.substr(7));
        return out;
    }

    std::string boxes[6];
    std::string fileName, status;
    bool ended = false;
};

} // namespace pilvane::test
