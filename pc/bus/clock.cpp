// SPDX-License-Identifier: MIT
// The machine clock and the poll points.
//
// Machine time is the model's: a poll, a read of the retrace status, a Delay
// and every write to display memory cost what they cost on a period PC.
// Headless, that is all there is: time moves only when the machine says so,
// so a run is exactly repeatable and goes as fast as the host can. In the
// window the same machine time is laid on the wall clock (pacer.h): the
// machine waits until the wall clock reaches the deadline of each wait, and
// pays the small costs (polls, display writes) at the next poll point that
// finds it a millisecond ahead.
#include <chrono>
#include <thread>

#include "demo/demo_run.h"
#include "pc/bus/pacer.h"
#include "pc/machine_internal.h"
#include "pc/pace_report.h"

namespace {

bool RealTime = false;
uint64_t MachineNs = 0;
RealTimePacer Pacer;
uint64_t FrameCostNs = 0;
uint64_t CostRemainder = 0;
uint64_t TimeoutNs = UINT64_MAX;
uint64_t Polls = 0;
uint64_t LastServiceWallNs = 0;
uint32_t PollsSinceRest = 0;
bool InPoll = false;

// Real time: the host is serviced at most once a millisecond of wall time.
constexpr uint64_t ServiceIntervalNs = 1'000'000;
// Real time: a program that polls over and over without ever waiting (a
// prompt spinning on the key table) rests a millisecond now and then, so a
// waiting prompt does not burn a core; after a tenth of a second of that the
// rests grow to 2 ms. Keys still arrive within 2 ms.
constexpr uint32_t SpinPollsBeforeRest = 64;
constexpr uint64_t RestNs = 1'000'000;
constexpr uint64_t LongRestNs = 2'000'000;
constexpr uint32_t RestsBeforeLongRests = 100;
uint32_t RestsInARow = 0;
// Real time: the small costs are paid together, once machine time has run
// this far ahead of the wall clock.
constexpr uint64_t PayAheadNs = 1'000'000;

struct PollGuard {
    PollGuard() { InPoll = true; }
    ~PollGuard() { InPoll = false; }
};

// Real time: sleeps (the host servicing meanwhile) until the wall clock
// reaches the deadline of machine time as it stands.
void WaitForWallClock() {
    uint64_t due = Pacer.DueWallNs(MachineNs);
    if (WallClockNs() < due) {
        if (Host* host = MachineHost()) {
            host->WaitUntil(due);
        } else {
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                std::chrono::nanoseconds(static_cast<int64_t>(due))));
        }
    }
    if (Pacer.Reached(MachineNs, WallClockNs())) PaceNoteReanchor();
}

}  // namespace

uint64_t WallClockNs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

void ResetClock(bool realTime, uint64_t frameCostNs, uint64_t timeoutNs) {
    RealTime = realTime;
    MachineNs = 0;
    Pacer.Start(WallClockNs());
    FrameCostNs = frameCostNs;
    CostRemainder = 0;
    TimeoutNs = timeoutNs;
    Polls = 0;
    LastServiceWallNs = 0;
    PollsSinceRest = 0;
    RestsInARow = 0;
    InPoll = false;
}

bool MachineRealTime() {
    return RealTime;
}

uint64_t MachineTimeNs() {
    return MachineNs;
}

uint64_t PollPointCount() {
    return Polls;
}

void WaitMachineUntil(uint64_t untilNs) {
    PollsSinceRest = 0;
    RestsInARow = 0;
    if (!RealTime) {
        if (untilNs <= MachineNs) return;
        if (Host* host = MachineHost()) host->WaitUntil(untilNs);
        MachineNs = untilNs;
        return;
    }
    if (untilNs > MachineNs) MachineNs = untilNs;
    WaitForWallClock();
}

void AdvanceMachineTime(uint64_t ns) {
    if (RealTime) {
        MachineNs += ns;  // paid at the next poll point that finds the machine ahead
    } else {
        WaitMachineUntil(MachineNs + ns);
    }
}

void PollPoint() {
    ++Polls;
    if (!MachineRunning() || InPoll) return;
    PollGuard guard;
    // What the display shows here is a finished picture: the program looks
    // away from drawing to ask for keys or to wait.
    PaceNotePoll(MachineNs);
    Host* host = MachineHost();
    AdvanceMachineTime(PollCostNs);
    if (!RealTime) {
        if (host) host->Service();
    } else {
        uint64_t wall = WallClockNs();
        if (Pacer.AheadNs(MachineNs, wall) >= PayAheadNs) {
            WaitMachineUntil(MachineNs);
        } else if (++PollsSinceRest >= SpinPollsBeforeRest && !DemoReplayBehind()) {
            uint32_t rests = RestsInARow;
            WaitMachineUntil(MachineNs + (rests >= RestsBeforeLongRests ? LongRestNs : RestNs));
            RestsInARow = rests + 1;
        }
        wall = WallClockNs();
        if (host && wall - LastServiceWallNs >= ServiceIntervalNs) {
            LastServiceWallNs = wall;
            host->Service();
        }
    }
    CheckSignals();
    if (MachineNs >= TimeoutNs) {
        MachineAbort(124, "zelkaroo: timed out after " + std::to_string(TimeoutNs / 1'000'000) +
                              " ms of machine time");
    }
    DemoPollPoint();
    if (QueuedKeyBytes() > 0) RestsInARow = 0;  // the player is there: short rests again
    DeliverKeyBytes();
}

void Delay(uint16_t ms) {
    PollPoint();
    if (ms == 0) return;
    WaitMachineUntil(MachineNs + uint64_t{ms} * 1'000'000);
}

void DisplayWritten(uint32_t bytes) {
    BumpDisplayGeneration();
    if (FrameCostNs == 0 || bytes == 0) return;
    // Costs are kept exact over many small writes: the remainder of each
    // division carries into the next.
    uint64_t total = FrameCostNs * bytes + CostRemainder;
    uint64_t cost = total / 64000;
    CostRemainder = total % 64000;
    AdvanceMachineTime(cost);
}

// ---------------------------------------------------------------------------
// Vertical retrace.

namespace {

uint64_t FramePhaseUnits(uint64_t ns) {
    // (ns * 70086) mod 10^12 without overflow: whole seconds contribute
    // 70086 * 10^9 units each, of which only (70086 mod 1000) * 10^9 survive.
    uint64_t seconds = ns / 1'000'000'000;
    uint64_t rest = ns % 1'000'000'000;
    uint64_t fromSeconds = (seconds % 1000) * (UnitsPerNs % 1000) % 1000 * 1'000'000'000;
    return (fromSeconds + rest * UnitsPerNs) % FrameUnits;
}

}  // namespace

bool RetraceActiveAt(uint64_t ns) {
    return FramePhaseUnits(ns) < RetracePulseUnits;
}

uint64_t NextRetraceStartNs(uint64_t ns) {
    uint64_t phase = FramePhaseUnits(ns);
    if (phase == 0) return ns;
    uint64_t units = FrameUnits - phase;
    return ns + (units + UnitsPerNs - 1) / UnitsPerNs;
}
