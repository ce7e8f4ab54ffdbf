// SPDX-License-Identifier: MIT
// The machine's one tap: the plugged one, or one that does nothing.
#include "pc/tap.h"

#include "pc/machine.h"
#include "pc/pc.h"

namespace {

// Nothing to do at any poll point.
class NullMachineTap final : public MachineTap {
  public:
    uint64_t NextPollDue() override { return UINT64_MAX; }
};
NullMachineTap NullTap;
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
