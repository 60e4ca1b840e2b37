// A user dialog whose answers are set beforehand; it records everything the
// core shows, in order.
#pragma once

#include "UserDialog.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace pilvane::test {

class ScriptedDialog : public UserDialog {
public:
    // The answer to a question; a question without one fails the test run.
    void answer(const std::string& question, bool yes) { answers_[question] = yes; }

    void message(const std::string& text) override
    {
        messages.push_back(text);
        log.push_back("message:" + text);
    }
    bool question(const std::string& text) override
    {
        questions.push_back(text);
        log.push_back("question:" + text);
        const auto it = answers_.find(text);
        if (it == answers_.end())
            throw std::logic_error("unexpected question: " + text);
        return it->second;
    }
    void setBusy(bool on) override
    {
        busy = on;
        log.push_back(on ? "busy:on" : "busy:off");
    }
    void yield() override { ++yields; }

    std::vector<std::string> messages, questions, log;
    bool busy = false;
    int yields = 0;

private:
    std::map<std::string, bool> answers_;
};

} // namespace pilvane::test
