// SPDX-License-Identifier: MIT
// The machine clock: its inputs, handed in by MachineStart, the costs it
// charges, and the VGA's vertical timing on it.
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
// Something arrived for the program (a key byte): the next poll point takes
// the whole way, whatever the host and the tap said was due.
void PollWorkArrived();

// Time. Machine time moves only through AdvanceMachineTime and
// WaitMachineUntil (machine.h), in real time as on virtual time; in real
// time it is laid on the wall clock (pc/bus/pacer.h).
// Moves machine time on by ns: on virtual time at once; in real time the
// wall clock catches up at the next poll point that finds the machine a
// millisecond ahead.
void AdvanceMachineTime(uint64_t ns);

// Virtual time charged per poll point and per read of 3DAh.
inline constexpr uint64_t PollCostNs = 1000;
inline constexpr uint64_t RetraceReadCostNs = 1000;

// The VGA's vertical timing: 449 lines per frame at 70.086 Hz; the retrace
// pulse of status bit 3 lasts 2 of those lines at the start of each frame.
// Time is measured in phase units: one frame is 10^12 units, one
// nanosecond 70086 units, so frames never drift against the clock.
inline constexpr uint64_t FrameUnits = 1'000'000'000'000;
inline constexpr uint64_t UnitsPerNs = 70'086;
inline constexpr uint64_t RetracePulseUnits = FrameUnits * 2 / 449;
inline constexpr uint64_t RetracePulseNs = RetracePulseUnits / UnitsPerNs;  // about 63.6 us
bool RetraceActiveAt(uint64_t ns);
// The first nanosecond of the next retrace: ns itself when one begins exactly
// then, else the start of the following one (also from inside a retrace).
uint64_t NextRetraceStartNs(uint64_t ns);
