// A scan's progress between the conversation and the progress window, and
// how often a long command lets the event loop take a turn. The front ends
// draw and run the loop; what is drawn and when is decided here once.
#pragma once

#include "Clock.h"
#include "Conversation.h"

#include <array>
#include <string>

namespace pilvane::forms {

// The progress window as the conversation draws into it. What a scan shows
// is held until the window can next be seen (a turn of the event loop, a
// message, the end of the run): the counters move a hundred thousand times
// in a scan, and a text box is slow to take a new text. Each front end's
// progress window draws what changed.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;

    void setFileName(const std::string& text);
    void setStatus(const std::string& text);
    void setCounter(CounterBox box, const std::string& text);
    // Draws each text changed since the last time, once.
    void flush();
    // Draws what is held back, then the run's end.
    void runEnded();

protected:
    virtual void drawFileName(const std::string& text) = 0;
    virtual void drawStatus(const std::string& text) = 0;
    virtual void drawCounter(CounterBox box, const std::string& text) = 0;
    // Exit enabled and focused: the only control that takes the focus, so
    // Enter or Space then closes the window.
    virtual void drawRunEnded() = 0;

private:
    std::array<std::string, 6> counterText_;
    unsigned dirty_ = 0;
    std::string fileName_, status_;
    bool fileNameDirty_ = false, statusDirty_ = false;
};

// The one of a progress window's six counter boxes that shows box.
template <typename Box>
Box CounterBoxOf(CounterBox box, Box ndb, Box vor, Box apt, Box ndbd, Box vord, Box aptd)
{
    switch (box) {
    case CounterBox::NDB: return ndb;
    case CounterBox::NDBD: return ndbd;
    case CounterBox::VOR: return vor;
    case CounterBox::VORD: return vord;
    case CounterBox::APT: return apt;
    case CounterBox::APTD: return aptd;
    }
    return ndb;
}

// When a long command's yield lets the event loop take a turn: searches and
// scans yield hundreds of thousands of times, and a turn that paints costs
// far more than reading an entry. A turn comes at most once per shortest
// interval and, after a slow one, no sooner than workPerTurn times its cost,
// up to longest. A clock set back (by a test) further than longest finds a
// turn due at once.
class TurnPacer {
public:
    TurnPacer(Clock::duration shortest, int workPerTurn, Clock::duration longest)
        : shortest_(shortest), longest_(longest), workPerTurn_(workPerTurn)
    {
    }

    bool due(Clock::time_point now) const;
    bool due() const { return due(Now()); }
    // A turn ran from start to end.
    void turned(Clock::time_point start, Clock::time_point end);
    // Turns at most once per interval, whatever they cost; 0: at every yield.
    void setInterval(Clock::duration interval);

private:
    Clock::duration shortest_, longest_;
    int workPerTurn_;
    Clock::time_point lastEnd_{};
    Clock::duration lastCost_{};
};

// A conversation that draws a scan's progress in the open progress window.
class ProgressConversation : public Conversation {
public:
    void showFileName(const std::string& text) override;
    void showStatus(const std::string& text) override;
    void showCounter(CounterBox box, const std::string& text) override;
    void runEnded() override;

    // The progress window opening (its display) and closing (nothing).
    void setProgressDisplay(ProgressDisplay* display) { progress_ = display; }

protected:
    // Draws what the progress window holds back: before a box covers it,
    // and before a turn of the event loop paints it.
    void flushProgress();
    // The same when the loop's next turn is due: the window is only seen
    // when the loop paints it.
    void flushProgressIfDue(const TurnPacer& loop);

private:
    ProgressDisplay* progress_ = nullptr;
};

} // namespace pilvane::forms
