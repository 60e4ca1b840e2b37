// Time as the program reads it. Tests set a clock of their own to step time
// forward without waiting for it.
#pragma once

#include <chrono>
#include <functional>

namespace pilvane {

using Clock = std::chrono::steady_clock;

// The time now: the steady clock, unless a test has set another.
Clock::time_point Now();

// Makes Now() read clock; an empty function brings the steady clock back.
void SetClock(std::function<Clock::time_point()> clock);

} // namespace pilvane
