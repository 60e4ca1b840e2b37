/*
 * Stands in for a user: each call is logged or counted, and questions and file dialogs take the
 * front entry off their queue, so a script must list its answers in the order the windows ask.
 */
#include "ScriptedWindowDialog.h"

#include "Widgets.h"

#include <QCoreApplication>

namespace pilvane::ui {

void ScriptedWindowDialog::message(const std::string& text)
{
    // Logged before the callback runs, so onMessage already finds its own box at the end of the
    // log.
    log.push_back("message:" + text);
    if (onMessage)
        onMessage(text);
}

bool ScriptedWindowDialog::question(const std::string& text)
{
    log.push_back("question:" + text);
    if (answers.empty())
        return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

void ScriptedWindowDialog::setBusy(bool on)
{
    busy = on;
    log.push_back(on ? "busy:on" : "busy:off");
}

void ScriptedWindowDialog::yield()
{
    ++yields;
    if (onYield)
        onYield();
    if (processEventsOnYield)
        YieldToEventLoop();
}

std::optional<std::string> ScriptedWindowDialog::openFileName(const std::string& filter)
{
    log.push_back("open:" + filter);
    // Open and save share this queue; running out of names counts as cancel.
    if (fileNames.empty())
        return std::nullopt;
    auto name = fileNames.front();
    fileNames.pop_front();
    return name;
}

std::optional<std::string> ScriptedWindowDialog::saveFileName(const std::string& filter)
{
    log.push_back("save:" + filter);
    if (fileNames.empty())
        return std::nullopt;
    auto name = fileNames.front();
    fileNames.pop_front();
    return name;
}

std::vector<std::string> ScriptedWindowDialog::messages() const
{
    std::vector<std::string> out;
    for (const std::string& entry : log)
        if (entry.starts_with("message:"))
            out.push_back(entry.substr(8));
    return out;
}

} // namespace pilvane::ui
