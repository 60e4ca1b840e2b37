// The windows' conversation with its boxes and file dialogs answered from a
// script, every one logged in order; the progress window is drawn as usual.
// The widget tests and the benchmarks drive the real windows through it.
#pragma once

#include "ConversationScript.h"
#include "QtConversation.h"
#include "Widgets.h"

namespace pilvane::ui::test {

class ScriptedQtConversation : public pilvane::test::ScriptedWindowsConversation<QtConversation> {
public:
    void setBusy(bool on) override { logBusy(on); }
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

    bool processEventsOnYield = true;
};

} // namespace pilvane::ui::test
