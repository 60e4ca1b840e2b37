// Makes other connections' locks fail after 50 ms instead of the usual wait,
// for as long as it lives.
#pragma once

#include "HostDb.h"

namespace pilvane::test {

class ShortBusyTimeout {
public:
    ShortBusyTimeout() : saved_(BusyTimeout()) { SetBusyTimeout(std::chrono::milliseconds(50)); }
    ~ShortBusyTimeout() { SetBusyTimeout(saved_); }
    ShortBusyTimeout(const ShortBusyTimeout&) = delete;
    ShortBusyTimeout& operator=(const ShortBusyTimeout&) = delete;

private:
    std::chrono::milliseconds saved_;
};

} // namespace pilvane::test
