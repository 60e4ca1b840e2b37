// What every scripted conversation shares, the plain one and those of the
// two window toolkits: the answers given beforehand, each question's by its
// id, the file dialogs' answers in order, and a log of everything shown.
// A question or file dialog the test did not script fails the test (in
// GoogleTest programs; elsewhere it throws) and is answered No or cancelled:
// a window's handler may be on the stack, so nothing is thrown through it.
#pragma once

#include "Conversation.h"

#ifdef PILVANE_GTEST
#include <gtest/gtest.h>
#endif

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pilvane::test {

inline const char* QuestionName(Question id)
{
    switch (id) {
    case Question::Backup:
        return "Backup";
    case Question::ClearEntire:
        return "ClearEntire";
    case Question::ClearKeepIntersections:
        return "ClearKeepIntersections";
    case Question::ImportFmc:
        return "ImportFmc";
    }
    return "?";
}

class ConversationScript {
public:
    // Yes or No to every later question with this id.
    void answer(Question id, bool yes) { answers_[id] = yes; }

    // The texts of the messages and of the questions, each in order.
    std::vector<std::string> messages() const { return logged("message:"); }
    std::vector<std::string> questions() const { return logged("question:"); }
    // The details given under each failure's message, in order; kept apart
    // from the log, which holds what a window shows in its box.
    std::vector<std::string> details;

    // "message:TEXT", "question:TEXT", "open:FILTER", "save:FILTER", "busy:on|off",
    // and what the conversation adds of its own.
    std::vector<std::string> log;
    std::deque<std::optional<std::string>> fileNames;   // the file dialogs' answers; nothing = cancel
    std::function<void(const std::string&)> onMessage; // while the box would be open
    std::function<void()> onYield;                      // in each turn given to the front end
    bool busy = false;
    int yields = 0;

protected:
    void logMessage(const std::string& text)
    {
        log.push_back("message:" + text);
        if (onMessage)
            onMessage(text);
    }
    void logFailure(const std::string& text, const std::string& detail)
    {
        details.push_back(detail);
        logMessage(text);
    }
    bool ask(Question id, const std::string& text)
    {
        log.push_back("question:" + text);
        if (const auto it = answers_.find(id); it != answers_.end())
            return it->second;
        unscripted(std::string("question ") + QuestionName(id) + ": " + text);
        return false;
    }
    void logBusy(bool on)
    {
        busy = on;
        log.push_back(on ? "busy:on" : "busy:off");
    }
    std::optional<std::string> nextFile(FileChoice kind, const std::string& filter)
    {
        log.push_back((kind == FileChoice::Open ? "open:" : "save:") + filter);
        if (fileNames.empty()) {
            unscripted("file dialog: " + filter);
            return std::nullopt;
        }
        std::optional<std::string> name = fileNames.front();
        fileNames.pop_front();
        return name;
    }

private:
    static void unscripted(const std::string& what)
    {
#ifdef PILVANE_GTEST
        ADD_FAILURE() << "unscripted " << what;
#else
        throw std::logic_error("unscripted " + what);
#endif
    }
    std::vector<std::string> logged(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& entry : log)
            if (entry.starts_with(prefix))
                out.push_back(entry.substr(prefix.size()));
        return out;
    }

    std::map<Question, bool> answers_;
};

// The same over a window toolkit's conversation: what the progress window
// holds back is drawn before a box would cover it.
template <class Windows>
class ScriptedWindowsConversation : public Windows, public ConversationScript {
public:
    void message(const std::string& text) override
    {
        Windows::flushProgress();
        logMessage(text);
    }
    void failure(const std::string& text, const std::string& detail) override
    {
        Windows::flushProgress();
        logFailure(text, detail);
    }
    bool question(Question id, const std::string& text) override
    {
        Windows::flushProgress();
        return ask(id, text);
    }
    std::optional<std::string> chooseFile(FileChoice kind, const std::string& filter) override
    {
        return nextFile(kind, filter);
    }
};

} // namespace pilvane::test
