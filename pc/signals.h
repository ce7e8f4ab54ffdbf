// SPDX-License-Identifier: MIT
// The signals caught since CatchSignals (machine.h).
#pragma once

#include <csignal>

// How many have come (the handlers count them); 0 while none has.
extern volatile std::sig_atomic_t SignalCount;
inline bool SignalsArrived() {
    return SignalCount != 0;
}

// Looks at them at a poll point: the first holds the quit chord, a second or
// the end of the grace time stops the machine.
void CheckSignals();
