// A scan's progress on its way to the progress window: held back until the
// window is drawn, each text drawn once with its latest value, and the
// event loop's turns paced by the clock.
#include "FakeClock.h"
#include "ProgressConversation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace pilvane::forms {
namespace {

using namespace std::chrono_literals;

// Records each draw call as a tagged string in the order the calls arrive, so one vector
// comparison checks the texts, their values and their order together.
class LoggedDisplay : public ProgressDisplay {
public:
    std::vector<std::string> drawn;

protected:
    void drawFileName(const std::string& text) override { drawn.push_back("file:" + text); }
    void drawStatus(const std::string& text) override { drawn.push_back("status:" + text); }
    void drawCounter(CounterBox box, const std::string& text) override
    {
        // CounterBoxOf picks the entry that belongs to the box, so the six names must stand in the
        // order it expects; CounterBox::VORD with "2" is logged as "VORD:2".
        drawn.push_back(CounterBoxOf<std::string>(box, "NDB", "VOR", "APT", "NDBD", "VORD", "APTD") + ":" + text);
    }
    void drawRunEnded() override { drawn.push_back("ended"); }
};

// The progress forwarding of the conversation, the rest unused.
class ForwardingConversation : public ProgressConversation {
public:
    void message(const std::string&) override { flushProgress(); }
    bool question(Question, const std::string&) override { return false; }
    void setBusy(bool) override {}
    // Whether anything is drawn is left to the pacer: changed texts stay pending until it says a
    // turn is due.
    void yield() override { flushProgressIfDue(loop); }
    std::optional<std::string> chooseFile(FileChoice, const std::string&) override { return std::nullopt; }

    // With a cost factor of 0 and a ceiling equal to the interval, the wait is a flat 5 ms
    // whatever a turn cost, which makes the 4 ms and 1 ms steps of the test exact.
    TurnPacer loop{5ms, 0, 5ms};
};

// The draw order is the display's own, not that of the setter calls: the last four boxes are set
// as APTD, APT, VOR, NDBD and come out as NDBD, VOR, APT, APTD.
TEST(ProgressDisplay, DrawsEachChangedTextOnceWithItsLatestValue)
{
    LoggedDisplay display;
    display.setCounter(CounterBox::VORD, "1");
    display.setFileName("a.bgl");
    display.setCounter(CounterBox::NDB, "7");
    display.setFileName("b.bgl");
    display.setCounter(CounterBox::VORD, "2");
    display.setStatus("Scanning");
    EXPECT_TRUE(display.drawn.empty()) << "nothing is drawn before the window can be seen";

    display.flush();
    // "a.bgl" and the VORD value "1" were overwritten while pending, so they must not show up at
    // all.
    EXPECT_EQ(display.drawn, (std::vector<std::string>{"file:b.bgl", "status:Scanning", "NDB:7", "VORD:2"}));

    display.drawn.clear();
    display.flush();
    EXPECT_TRUE(display.drawn.empty()) << "what is drawn is not drawn again";

    display.setCounter(CounterBox::APTD, "3");
    display.setCounter(CounterBox::APT, "4");
    display.setCounter(CounterBox::VOR, "5");
    display.setCounter(CounterBox::NDBD, "6");
    // There is no flush before this call: runEnded has to draw the pending counters itself, and
    // before the end mark, or the last values of a run would be lost.
    display.runEnded();
    EXPECT_EQ(display.drawn, (std::vector<std::string>{"NDBD:6", "VOR:5", "APT:4", "APTD:3", "ended"}));
}

TEST(ProgressConversation, ForwardsToTheOpenWindowAndDrawsBeforeABoxOrADueTurn)
{
    pilvane::test::FakeClock clock;
    ForwardingConversation ui;
    // No display is set yet, so both calls must do nothing; in particular "ended" must not turn up
    // later in the log of the window that opens next.
    ui.showFileName("before the window opens");
    ui.runEnded();

    LoggedDisplay display;
    ui.setProgressDisplay(&display);
    ui.showFileName("a.bgl");
    ui.showStatus("Scanning");
    ui.showCounter(CounterBox::APT, "9");
    EXPECT_TRUE(display.drawn.empty());

    ui.message("a box");
    EXPECT_EQ(display.drawn, (std::vector<std::string>{"file:a.bgl", "status:Scanning", "APT:9"}));

    display.drawn.clear();
    // Records a turn that cost nothing and ended now. A pacer without any recorded turn is due at
    // once, so the first yield below would draw too early.
    ui.loop.turned(Now(), Now());
    ui.showCounter(CounterBox::NDB, "1");
    clock.advance(4ms);
    ui.yield();
    EXPECT_TRUE(display.drawn.empty()) << "no turn due yet";
    clock.advance(1ms);
    ui.yield();
    EXPECT_EQ(display.drawn, std::vector<std::string>{"NDB:1"});

    display.drawn.clear();
    // Neither a message nor a yield follows this counter, so runEnded is what must bring it out.
    ui.showCounter(CounterBox::NDB, "2");
    ui.runEnded();
    EXPECT_EQ(display.drawn, (std::vector<std::string>{"NDB:2", "ended"}));

    // From here on the conversation has no window, so the counter and the message add nothing and
    // the log keeps its two entries. The display is declared after the conversation and is
    // destroyed before it.
    ui.setProgressDisplay(nullptr);
    ui.showCounter(CounterBox::NDB, "3");
    ui.message("after the window closed");
    EXPECT_EQ(display.drawn.size(), 2u);
}

// The time in after is counted from the end of the turn, not its start, and is negative where the
// clock was set back.
struct PaceCase {
    const char* what;
    Clock::duration turnCost, after;
    bool due;
};

// The cases sit on both sides of each wait. A 100 us turn gives 0.9 ms, raised to 5 ms; a 2 ms
// turn gives 18 ms; a 50 ms turn gives 450 ms, cut to 100 ms. A clock set back further than the
// ceiling makes a turn due, so the loop does not stall until the old time is reached again.
TEST(TurnPacer, TurnsComeOncePerIntervalAndLessOftenAfterASlowOne)
{
    // The Windows program's pacing: 5 ms, nine times a turn's cost, 100 ms.
    const PaceCase cases[] = {
        {"a quick turn, just after", 100us, 4ms, false},
        {"a quick turn, the interval passed", 100us, 5ms, true},
        {"a 2 ms turn waits nine times as long", 2ms, 17ms, false},
        {"a 2 ms turn, 18 ms after", 2ms, 18ms, true},
        {"a slow turn waits no longer than 100 ms", 50ms, 99ms, false},
        {"a slow turn, 100 ms after", 50ms, 100ms, true},
        {"the clock set back a little", 100us, -1ms, false},
        {"the clock set back further than 100 ms", 100us, -101ms, true},
    };
    pilvane::test::FakeClock clock;
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new pacer for each case, so that no earlier turn's cost carries over and the first due
        // is asked of an untouched one.
        TurnPacer pacer(5ms, 9, 100ms);
        EXPECT_TRUE(pacer.due()) << "the first yield takes a turn";
        const Clock::time_point start = Now();
        pacer.turned(start, start + c.turnCost);
        EXPECT_EQ(pacer.due(start + c.turnCost + c.after), c.due);
    }
}

TEST(TurnPacer, AFixedIntervalIgnoresTheCostAndZeroTurnsAtEveryYield)
{
    pilvane::test::FakeClock clock;
    TurnPacer pacer(5ms, 0, 5ms);
    const Clock::time_point start = Now();
    // The turn ends at start + 50 ms, so the fixed 5 ms run out at start + 55 ms, even though the
    // turn itself took ten times as long.
    pacer.turned(start, start + 50ms);
    EXPECT_FALSE(pacer.due(start + 54ms));
    EXPECT_TRUE(pacer.due(start + 55ms));

    pacer.setInterval(0ms);
    // With a zero interval a turn is due at the very moment the last one ended, and on the next
    // line even at a time before that end.
    EXPECT_TRUE(pacer.due(start + 50ms));
    EXPECT_TRUE(pacer.due(start));
}

} // namespace
} // namespace pilvane::forms
