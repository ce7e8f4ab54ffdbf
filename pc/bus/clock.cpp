// The machine clock and the poll points.
//
// Headless, time is virtual: it moves only when the machine says so (a poll,
// a Delay, the cost of writing display memory, a read of the retrace
// status), so a run is exactly repeatable and goes as fast as the host can.
// In the window the clock is the wall clock, and the same costs are paid by
// waiting, so the game keeps the pace of a period PC.
#include "pc/bus/clock.h"

#include <chrono>
#include <thread>

#include "pc/machine_internal.h"

namespace {

Host* ClockHost = nullptr;
const bool* Running = nullptr;
bool RealTime = false;
uint64_t VirtualNs = 0;
uint64_t WallStartNs = 0;
uint64_t FrameCostNs = 0;
uint64_t CostRemainder = 0;
uint64_t DebtUntilNs = 0;  // real time: display writes not yet paid for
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
// Real time: small display writes are paid for together, once they add up.
constexpr uint64_t DebtPayThresholdNs = 1'000'000;

struct PollGuard {
    PollGuard() { InPoll = true; }
    ~PollGuard() { InPoll = false; }
};

}  // namespace

uint64_t WallClockNs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

void ResetClock(const ClockInputs& inputs) {
    ClockHost = inputs.host;
    Running = inputs.running;
    RealTime = inputs.realTime;
    VirtualNs = 0;
    WallStartNs = WallClockNs();
    FrameCostNs = inputs.frameCostNs;
    CostRemainder = 0;
    DebtUntilNs = 0;
    TimeoutNs = inputs.timeoutNs;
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
    return RealTime ? WallClockNs() - WallStartNs : VirtualNs;
}

uint64_t PollPointCount() {
    return Polls;
}

void WaitMachineUntil(uint64_t untilNs) {
    PollsSinceRest = 0;
    RestsInARow = 0;
    Host* host = ClockHost;
    if (!RealTime) {
        if (untilNs <= VirtualNs) return;
        if (host) host->WaitUntil(untilNs);
        VirtualNs = untilNs;
        return;
    }
    if (untilNs <= MachineTimeNs()) return;
    if (host) {
        host->WaitUntil(untilNs);
    } else {
        std::this_thread::sleep_for(std::chrono::nanoseconds(untilNs - MachineTimeNs()));
    }
}

void AdvanceMachineTime(uint64_t ns) {
    if (!RealTime) WaitMachineUntil(VirtualNs + ns);
}

void PollPoint() {
    ++Polls;
    if (!Running || !*Running || InPoll) return;
    PollGuard guard;
    Host* host = ClockHost;
    if (!RealTime) {
        AdvanceMachineTime(PollCostNs);
        if (host) host->Service();
    } else {
        uint64_t now = MachineTimeNs();
        if (DebtUntilNs > now) {
            WaitMachineUntil(DebtUntilNs);
        } else if (++PollsSinceRest >= SpinPollsBeforeRest && Tap().MayRest()) {
            uint32_t rests = RestsInARow;
            WaitMachineUntil(now + (rests >= RestsBeforeLongRests ? LongRestNs : RestNs));
            RestsInARow = rests + 1;
        }
        uint64_t wall = WallClockNs();
        if (host && wall - LastServiceWallNs >= ServiceIntervalNs) {
            LastServiceWallNs = wall;
            host->Service();
        }
    }
    CheckSignals();
    if (MachineTimeNs() >= TimeoutNs) {
        MachineAbort(124, "zelkaroo: timed out after " + std::to_string(TimeoutNs / 1'000'000) +
                              " ms of machine time");
    }
    Tap().PollPointReached();
    if (QueuedKeyBytes() > 0) RestsInARow = 0;  // the player is there: short rests again
    DeliverKeyBytes();
}

void Delay(uint16_t ms) {
    PollPoint();
    if (ms == 0) return;
    uint64_t from = MachineTimeNs();
    if (RealTime && DebtUntilNs > from) from = DebtUntilNs;
    WaitMachineUntil(from + uint64_t{ms} * 1'000'000);
}

void DisplayWritten(uint32_t bytes) {
    BumpDisplayGeneration();
    if (FrameCostNs == 0 || bytes == 0) return;
    // Costs are kept exact over many small writes: the remainder of each
    // division carries into the next.
    uint64_t total = FrameCostNs * bytes + CostRemainder;
    uint64_t cost = total / 64000;
    CostRemainder = total % 64000;
    if (!RealTime) {
        AdvanceMachineTime(cost);
        return;
    }
    uint64_t now = MachineTimeNs();
    DebtUntilNs = (DebtUntilNs > now ? DebtUntilNs : now) + cost;
    if (DebtUntilNs > now + DebtPayThresholdNs) WaitMachineUntil(DebtUntilNs);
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
