/*
 * Keeps one replaceable time source in a function-local static, which SetClock assigns and Now
 * calls, falling back to Clock when empty.
 */
#include "Clock.h"

#include <utility>

namespace pilvane {

namespace {
std::function<Clock::time_point()>& clockSource()
{
    static std::function<Clock::time_point()> source;
    return source;
}
} // namespace

Clock::time_point Now()
{
    const auto& source = clockSource();
    return source ? source() : Clock::now();
}

void SetClock(std::function<Clock::time_point()> clock)
{
    clockSource() = std::move(clock);
}

} // namespace pilvane
