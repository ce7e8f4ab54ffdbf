// SPDX-License-Identifier: MIT
// The machine's one tap: the plugged one, or one that does nothing.
#include "pc/tap.h"

#include "pc/machine.h"
#include "pc/pc.h"

namespace {

MachineTap NullTap;
MachineTap* PluggedTap = &NullTap;

}  // namespace

void PlugMachineTap(MachineTap* tap) {
    PluggedTap = tap ? tap : &NullTap;
}

bool TapPlugged() {
    return PluggedTap != &NullTap;
}

MachineTap& Tap() {
    return *PluggedTap;
}
