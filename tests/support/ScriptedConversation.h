// A conversation whose answers are set beforehand; it records everything the
// program shows, in order.
#pragma once

#include "Conversation.h"

#include <deque>
#include <functional>
#include <optional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace pilvane::test {

class ScriptedConversation : public Conversation {
public:
    // The answer to a question; a question without one fails the test.
    void answer(Question id, bool yes) { answers_[id] = yes; }

    void message(const std::string& text) override
    {
        messages.push_back(text);
        log.push_back("message:" + text);
        if (onMessage)
            onMessage(text);
    }
    bool question(Question id, const std::string& text) override
    {
        questions.push_back(text);
        log.push_back("question:" + text);
        const auto it = answers_.find(id);
        if (it == answers_.end())
            throw std::logic_error("unexpected question: " + text);
        return it->second;
    }
    void setBusy(bool on) override
    {
        busy = on;
        log.push_back(on ? "busy:on" : "busy:off");
    }
    void yield() override
    {
        ++yields;
        if (onYield)
            onYield();
    }
    std::optional<std::string> chooseFile(FileChoice kind, const std::string& filter) override
    {
        log.push_back((kind == FileChoice::Open ? "open:" : "save:") + filter);
        if (fileNames.empty())
            throw std::logic_error("unexpected file dialog: " + filter);
        std::optional<std::string> name = fileNames.front();
        fileNames.pop_front();
        return name;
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

    std::vector<std::string> messages, questions, log;
    bool busy = false;
    int yields = 0;
    std::string boxes[6];
    std::string fileName, status;
    bool ended = false;
    std::function<void(const std::string&)> onMessage;
    std::function<void()> onYield;
    std::deque<std::optional<std::string>> fileNames; // the file dialogs' answers; nothing = cancel

private:
    std::map<Question, bool> answers_;
};

} // namespace pilvane::test
