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
#include "pc/bus/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "pc/bus/clock.h"
#include "pc/bus/keys.h"
#include "pc/bus/pacer.h"
#include "pc/exit_codes.h"
#include "pc/machine.h"
#include "pc/pace_report.h"
#include "pc/pc.h"
#include "pc/signals.h"
#include "pc/tap.h"
#include "pc/video/video.h"

namespace {

struct ClockState {
    ClockInputs inputs;
    uint64_t machineNs = 0;
    RealTimePacer pacer{RealTimePacer::DefaultBoundNs};
    uint64_t costRemainder = 0;  // of display writes, carried into the next
    uint64_t polls = 0;
    uint64_t lastServiceWallNs = 0;
    uint32_t pollsSinceRest = 0;
    uint32_t restsInARow = 0;
    bool inPoll = false;
    // Virtual time: until machine time reaches quietUntilNs and the poll
    // count tapDuePoll, a poll point has nothing to do but pass its time
    // (both 0 until the first poll point has asked the host and the tap).
    uint64_t quietUntilNs = 0;
    uint64_t tapDuePoll = 0;
};
ClockState Clock;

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
// Real time: the small costs are paid together, once machine time has run
// this far ahead of the wall clock.
constexpr uint64_t PayAheadNs = 1'000'000;

// The timeout's report, out of line: PollPoint itself keeps no object with
// a destructor, so that a poll calls what it calls directly (in the browser
// build every call that could unwind through a destructor goes through
// JavaScript, and polls are millions).
[[noreturn]] void TimedOut() {
    MachineAbort(ExitTimedOut, "zelkaroo: timed out after " +
                                   std::to_string(Clock.inputs.timeoutNs / 1'000'000) +
                                   " ms of machine time");
}

// Real time, without a host: sleeps a slice at a time, so that a signal
// ends the wait.
constexpr uint64_t SleepSliceNs = 20'000'000;

// Real time: sleeps (the host servicing meanwhile) until the wall clock
// reaches the deadline of machine time as it stands. A wait that ends early
// because the machine is leaving lays machine time anew from the moment.
void WaitForWallClock() {
    uint64_t due = Clock.pacer.DueWallNs(Clock.machineNs);
    if (WallClockNs() < due && !MachineLeaving()) {
        if (Host* host = Clock.inputs.host) {
            // A pause inside the wait (MachineHeldFor) moves the deadline
            // on: the host is asked again for the rest of the wait.
            for (uint64_t asked = 0; asked != due && WallClockNs() < due && !MachineLeaving();
                 due = Clock.pacer.DueWallNs(Clock.machineNs)) {
                asked = due;
                host->WaitUntil(due);
            }
        } else {
            for (uint64_t now = WallClockNs(); now < due && !MachineLeaving();
                 now = WallClockNs()) {
                uint64_t wake = std::min(due, now + SleepSliceNs);
                std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                    std::chrono::nanoseconds(static_cast<int64_t>(wake))));
            }
        }
    }
    uint64_t wall = WallClockNs();
    if (wall < due && MachineLeaving()) {
        Clock.pacer.GiveUpWait(Clock.machineNs, wall);
        return;
    }
    if (Clock.pacer.Reached(Clock.machineNs, wall)) PaceNoteReanchor();
}

}  // namespace

void ResetClock(const ClockInputs& inputs) {
    Clock = ClockState{};
    Clock.inputs = inputs;
    Clock.pacer.Start(WallClockNs());
}

void MachineHeldFor(uint64_t heldNs) {
    if (!Clock.inputs.realTime || heldNs == 0) return;
    Clock.pacer.Held(heldNs);
    PaceNotePaused(heldNs);
}

bool MachineLeaving() {
    return QuitRequested() || SignalsArrived();
}

bool MachineRealTime() {
    return Clock.inputs.realTime;
}

uint64_t MachineTimeNs() {
    return Clock.machineNs;
}

uint64_t PollPointCount() {
    return Clock.polls;
}

void WaitMachineUntil(uint64_t untilNs) {
    Clock.pollsSinceRest = 0;
    Clock.restsInARow = 0;
    if (!Clock.inputs.realTime) {
        if (untilNs <= Clock.machineNs) return;
        if (Host* host = Clock.inputs.host) host->WaitUntil(untilNs);
        Clock.machineNs = untilNs;
        return;
    }
    if (untilNs > Clock.machineNs) Clock.machineNs = untilNs;
    WaitForWallClock();
}

void AdvanceMachineTime(uint64_t ns) {
    if (Clock.inputs.realTime) {
        Clock.machineNs += ns;  // paid at the next poll point that finds the machine ahead
    } else {
        WaitMachineUntil(Clock.machineNs + ns);
    }
}

void PollWorkArrived() {
    Clock.quietUntilNs = 0;
}

namespace {

// Virtual time: what the next poll points may skip, as the host, the tap,
// the timeout and the pacing report have it now.
void NoteQuietStretch() {
    Clock.quietUntilNs = 0;
    // The pacing report lets the stretch be quiet too: a change of the
    // display ends it (BumpDisplayGeneration), which is all it looks for.
    if (Clock.inputs.realTime || QueuedKeyBytes() > 0 || KeyChangesWaiting()) return;
    Host* host = Clock.inputs.host;
    uint64_t quiet = host ? host->QuietUntilNs() : UINT64_MAX;
    Clock.quietUntilNs = std::min(quiet, Clock.inputs.timeoutNs);
    Clock.tapDuePoll = Tap().NextPollDue();
}

void FullPollPoint();

}  // namespace

// Every key test and wait comes here, millions of times in a run; headless
// most of them find nothing due and only let their time pass.
void PollPoint() {
    ++Clock.polls;
    const uint64_t next = Clock.machineNs + PollCostNs;
    if (next < Clock.quietUntilNs && Clock.polls < Clock.tapDuePoll && !SignalsArrived() &&
        *Clock.inputs.running) {
        Clock.machineNs = next;
        return;
    }
    FullPollPoint();
}

namespace {

void FullPollPoint() {
    Clock.quietUntilNs = 0;
    if (!Clock.inputs.running || !*Clock.inputs.running || Clock.inPoll) return;
    // A run that ends inside a poll (a timeout, a signal, a replay leaving
    // its demo) leaves inPoll set; the next start clears it.
    Clock.inPoll = true;
    // What the display shows here is a finished picture: the program looks
    // away from drawing to ask for keys or to wait.
    PaceNotePoll(Clock.machineNs);
    Host* host = Clock.inputs.host;
    AdvanceMachineTime(PollCostNs);
    if (!Clock.inputs.realTime) {
        if (host) host->Service();
    } else {
        uint64_t wall = WallClockNs();
        if (Clock.pacer.AheadNs(Clock.machineNs, wall) >= PayAheadNs) {
            WaitMachineUntil(Clock.machineNs);
        } else if (++Clock.pollsSinceRest >= SpinPollsBeforeRest && Tap().MayRest()) {
            uint32_t rests = Clock.restsInARow;
            WaitMachineUntil(Clock.machineNs +
                             (rests >= RestsBeforeLongRests ? LongRestNs : RestNs));
            Clock.restsInARow = rests + 1;
        }
        wall = WallClockNs();
        if (host && wall - Clock.lastServiceWallNs >= ServiceIntervalNs) {
            Clock.lastServiceWallNs = wall;
            host->Service();
        }
    }
    CheckSignals();
    if (Clock.machineNs >= Clock.inputs.timeoutNs) TimedOut();
    Tap().PollPointReached();
    if (QueuedKeyBytes() > 0) Clock.restsInARow = 0;  // the player is there: short rests again
    DeliverKeyBytes();
    Clock.inPoll = false;
    NoteQuietStretch();
}

}  // namespace

void Delay(uint16_t ms) {
    PollPoint();
    if (ms == 0) return;
    WaitMachineUntil(Clock.machineNs + uint64_t{ms} * 1'000'000);
}

void DisplayWritten(uint32_t bytes) {
    BumpDisplayGeneration();
    if (Clock.inputs.frameCostNs == 0 || bytes == 0) return;
    // Costs are kept exact over many small writes: the remainder of each
    // division carries into the next.
    uint64_t total = Clock.inputs.frameCostNs * bytes + Clock.costRemainder;
    uint64_t cost = total / 64000;
    Clock.costRemainder = total % 64000;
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
