// Makes other connections' locks fail after 50 ms (or the time given)
// instead of the usual wait, for as long as it lives.
#pragma once

#include "HostDb.h"

namespace pilvane::test {

class ShortBusyTimeout {
public:
    explicit ShortBusyTimeout(std::chrono::milliseconds timeout = std::chrono::milliseconds(50)) : saved_(BusyTimeout())
    {
        SetBusyTimeout(timeout);
    }
    ~ShortBusyTimeout() { SetBusyTimeout(saved_); }
    ShortBusyTimeout(const ShortBusyTimeout&) = delete;
    ShortBusyTimeout& operator=(const ShortBusyTimeout&) = delete;

private:
    std::chrono::milliseconds saved_;
};

} // namespace pilvane::test
