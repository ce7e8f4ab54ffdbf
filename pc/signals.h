// SPDX-License-Identifier: MIT
// The signals caught since CatchSignals (machine.h).
#pragma once

// Looks at them at a poll point: the first holds the quit chord, a second or
// the end of the grace time stops the machine.
void CheckSignals();
// True when a signal came that no poll point has looked at yet (a host's
// wait ends early for it).
bool SignalArrived();
