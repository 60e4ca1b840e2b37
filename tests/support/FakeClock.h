// A clock the test moves by hand; Now() reads it while the object lives.
#pragma once

#include "Clock.h"

namespace pilvane::test {

class FakeClock {
public:
    FakeClock()
    {
        SetClock([this] { return now_; });
    }
    ~FakeClock() { SetClock({}); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void advance(Clock::duration by) { now_ += by; }

private:
    Clock::time_point now_ = Clock::now();
};

} // namespace pilvane::test
