// SPDX-License-Identifier: MIT
// The page's wall clock (it stands in for pc/bus/wall_clock.cpp): the
// browser's monotonic clock, read directly. Through the C++ library's steady
// clock every reading also went through a JavaScript trampoline for
// exceptions and back, twice the cost of the reading itself, and a timedemo
// reads the clock at every frame of play.
#include <emscripten.h>

#include "pc/machine.h"

uint64_t WallClockNs() {
    // Milliseconds as a double (performance.now()), whole nanoseconds exact
    // for years.
    return static_cast<uint64_t>(emscripten_get_now() * 1e6);
}
