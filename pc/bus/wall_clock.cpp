// SPDX-License-Identifier: MIT
// The wall clock that real-time machine time is laid on: the C++ library's
// steady clock, whose time points the clock's own sleep takes as they are.
// (The browser build has its own, host/web/web_clock.cpp: the page's clock
// read straight, not through the library's.)
#include <chrono>

#include "pc/machine.h"

uint64_t WallClockNs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}
