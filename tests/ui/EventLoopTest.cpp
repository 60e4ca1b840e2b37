// The event loop runs at most once per interval however often the long
// commands yield, and always once the interval has passed.
#include "FakeClock.h"
#include "Widgets.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace pilvane::ui::test {
namespace {

using namespace std::chrono_literals;

class EventLoopTurns : public ::testing::Test {
protected:
    void SetUp() override { SetEventLoopInterval(5ms); }
    void TearDown() override { SetEventLoopInterval(0us); }

    // Posts an event; true when a yield made the loop handle it.
    bool handledAfter(const std::function<void()>& yields)
    {
        bool handled = false;
        QTimer::singleShot(0, [&] { handled = true; });
        yields();
        const bool byYields = handled;
        QCoreApplication::processEvents(); // nothing may stay queued for the next test
        return byYields;
    }

    pilvane::test::FakeClock clock;
};

TEST_F(EventLoopTurns, RunAtMostOncePerIntervalAndOnceItHasPassed)
{
    clock.advance(10ms);
    EXPECT_TRUE(EventLoopTurnDue());
    EXPECT_TRUE(handledAfter([] { YieldToEventLoop(); })) << "the first yield runs the loop";

    clock.advance(4ms);
    EXPECT_FALSE(EventLoopTurnDue());
    EXPECT_FALSE(handledAfter([] {
        for (int i = 0; i < 1000; ++i)
            YieldToEventLoop();
    })) << "yields within 5 ms of the last turn return at once";

    clock.advance(1ms);
    EXPECT_TRUE(EventLoopTurnDue());
    EXPECT_TRUE(handledAfter([] { YieldToEventLoop(); }));
}

} // namespace
} // namespace pilvane::ui::test
