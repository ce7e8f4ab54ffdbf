// SPDX-License-Identifier: MIT
// The machine's one tap (MachineTap in machine.h).
#pragma once

#include "pc/machine.h"

// The plugged tap, or the one that does nothing.
MachineTap& Tap();
bool TapPlugged();
