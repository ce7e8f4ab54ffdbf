// The machine clock's own inputs, handed in by MachineStart.
#pragma once

#include <cstdint>

class Host;

struct ClockInputs {
    Host* host = nullptr;             // serviced at poll points, asked to wait (may be none)
    const bool* running = nullptr;    // poll points do nothing while this is false
    bool realTime = false;            // machine time laid on the wall clock
    uint64_t frameCostNs = 0;         // machine time for writing a whole picture
    uint64_t timeoutNs = UINT64_MAX;  // machine time at which a headless run ends
};
void ResetClock(const ClockInputs& inputs);
