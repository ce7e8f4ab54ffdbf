// SPDX-License-Identifier: MIT
// Keeping the game's pace in the window: machine time on absolute wall-clock
// deadlines, presents on a fixed beat of the display's refresh, and the
// pacing report's figures. All on made-up clock readings: nothing here waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "host/common/present_beat.h"
#include "pc/bus/pacer.h"
#include "pc/pace_report.h"
#include "support/platform_machine.h"

namespace {

constexpr uint64_t Ms = 1'000'000;

// ---------------------------------------------------------------------------
// The pacer.

TEST(RealTimePacer, OvershootIsAbsorbedByTheNextWait) {
    RealTimePacer pacer;
    pacer.Start(1000 * Ms);
    // A frame of 14 ms whose sleep overshot by 3 ms: the next frame's
    // deadline does not move, so its wait is 3 ms shorter.
    EXPECT_EQ(pacer.DueWallNs(14 * Ms), 1014 * Ms);
    EXPECT_FALSE(pacer.Reached(14 * Ms, 1017 * Ms));
    EXPECT_EQ(pacer.DueWallNs(28 * Ms), 1028 * Ms);
    EXPECT_EQ(pacer.AheadNs(28 * Ms, 1017 * Ms), 11 * Ms);
    // A host that took the whole of a wait and more (a slow present) is
    // made good by the waits after it: behind, the machine does not wait.
    EXPECT_FALSE(pacer.Reached(42 * Ms, 1050 * Ms));
    EXPECT_EQ(pacer.AheadNs(56 * Ms, 1050 * Ms), 6 * Ms);
    EXPECT_EQ(pacer.Reanchors(), 0u);
}

TEST(RealTimePacer, ReanchorsWhenTheWallClockIsLaterThanTheBound) {
    struct Case {
        uint64_t lateNs;
        bool reanchors;
    };
    const Case cases[] = {
        {0, false},
        {RealTimePacer::DefaultBoundNs, false},  // the bound itself is still made good
        {RealTimePacer::DefaultBoundNs + 1, true},
        {5'000 * Ms, true},  // a suspended laptop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lateNs);
        RealTimePacer pacer;
        pacer.Start(0);
        uint64_t wall = 100 * Ms + c.lateNs;
        EXPECT_EQ(pacer.Reached(100 * Ms, wall), c.reanchors);
        EXPECT_EQ(pacer.Reanchors(), c.reanchors ? 1u : 0u);
        // Laid anew, machine time runs on from now instead of racing to
        // catch up: the next wait is its whole length.
        uint64_t due = pacer.DueWallNs(104 * Ms);
        EXPECT_EQ(due, c.reanchors ? wall + 4 * Ms : 104 * Ms);
    }
}

TEST(RealTimePacer, AMachineAheadIsNotLate) {
    RealTimePacer pacer;
    pacer.Start(50 * Ms, 10 * Ms);  // machine time 10 ms at wall 50 ms
    EXPECT_EQ(pacer.DueWallNs(10 * Ms), 50 * Ms);
    EXPECT_FALSE(pacer.Reached(30 * Ms, 55 * Ms));  // woke early: no harm
    EXPECT_EQ(pacer.AheadNs(30 * Ms, 55 * Ms), 15 * Ms);
    EXPECT_EQ(pacer.AheadNs(10 * Ms, 55 * Ms), 0u);
}

TEST(RealTimePacer, AHoldMovesEveryDeadlineOnByItsLength) {
    RealTimePacer pacer;
    pacer.Start(0);
    EXPECT_EQ(pacer.DueWallNs(10 * Ms), 10 * Ms);
    // Paused for a second at machine time 10 ms: the game goes on where it
    // stopped, neither late nor racing, and no stall is counted.
    pacer.Held(1000 * Ms);
    EXPECT_EQ(pacer.DueWallNs(10 * Ms), 1010 * Ms);
    EXPECT_FALSE(pacer.Reached(10 * Ms, 1011 * Ms));
    EXPECT_EQ(pacer.AheadNs(24 * Ms, 1011 * Ms), 13 * Ms);
    EXPECT_EQ(pacer.Reanchors(), 0u);
}

// ---------------------------------------------------------------------------
// The present beat: 60 Hz from wall time 0 in these tests.

constexpr uint64_t Period = 16'666'667;

PresentBeat Beat60() {
    PresentBeat beat;
    beat.Start(0, Period);
    return beat;
}

TEST(PresentBeat, PresentsLandOnAFixedBeatWhateverTheyCost) {
    PresentBeat beat = Beat60();
    // Presents of varying cost, each started when it is due: every one is
    // for the next beat of the grid, none drifts by its own length.
    const uint64_t costs[] = {1 * Ms, 3 * Ms, 500'000, 2 * Ms, 4 * Ms, 1 * Ms};
    uint64_t now = 0;
    for (size_t i = 0; i < std::size(costs); ++i) {
        SCOPED_TRACE(i);
        uint64_t beatNs = (i + 1) * Period;
        EXPECT_EQ(beat.BeatFor(now), beatNs);
        uint64_t start = beat.StartFor(now);
        EXPECT_LE(start, beatNs);
        EXPECT_GE(start + beat.CostNs(), beatNs);  // ahead of the beat by its expected cost
        EXPECT_FALSE(beat.Due(start - 1));
        EXPECT_TRUE(beat.Due(start));
        beat.Presented(start, start + costs[i], false);
        now = start + costs[i];
    }
}

TEST(PresentBeat, ExpectedCostIsTheLongestOfTheRecentPresents) {
    PresentBeat beat = Beat60();
    beat.Presented(Period - 1 * Ms, Period + 2 * Ms, false);  // 3 ms
    uint64_t now = Period + 2 * Ms;
    for (size_t i = 0; i < PresentBeat::CostHistory - 1; ++i) {
        uint64_t start = beat.StartFor(now);
        beat.Presented(start, start + 1 * Ms, false);
        now = start + 1 * Ms;
    }
    EXPECT_EQ(beat.CostNs(), 3 * Ms);
    uint64_t start = beat.StartFor(now);
    beat.Presented(start, start + 1 * Ms, false);  // the 3 ms one has left the history
    EXPECT_EQ(beat.CostNs(), 1 * Ms);
    EXPECT_TRUE(beat.Covered(0, 1 * Ms));
    EXPECT_FALSE(beat.Covered(0, 1 * Ms - 1));
}

TEST(PresentBeat, ALatePresentKeepsItsBeatUpToAQuarterOfARefresh) {
    struct Case {
        uint64_t lateNs;
        uint64_t beatNs;
    };
    const Case cases[] = {
        {0, Period},
        {Period / 4, Period},          // still this beat
        {Period / 4 + 1, 2 * Period},  // given up: the next one
        {3 * Period, 4 * Period},      // several given up, never bunched
        {3 * Period + Period / 4 + 1, 5 * Period},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lateNs);
        PresentBeat beat = Beat60();
        EXPECT_EQ(beat.BeatFor(Period + c.lateNs), c.beatNs);
        beat.Presented(Period + c.lateNs, Period + c.lateNs + 1 * Ms, false);
        EXPECT_EQ(beat.BeatFor(Period + c.lateNs + 1 * Ms), c.beatNs + Period);
    }
}

TEST(PresentBeat, WithVsyncTheGridFollowsTheRefreshThePresentWaitedFor) {
    PresentBeat beat = Beat60();
    // The display's refresh came 5 ms after the grid's beat.
    beat.Presented(Period - 2 * Ms, Period + 5 * Ms, true);
    EXPECT_EQ(beat.BeatFor(Period + 6 * Ms), 2 * Period + 5 * Ms);
    EXPECT_LT(beat.CostNs(), Period / 4);  // the wait for the refresh is no cost
}

// ---------------------------------------------------------------------------
// The report's figures.

// (In microseconds, the report's resolution.)
TEST(PaceReport, SeriesAreSummarisedByNearestRank) {
    constexpr uint64_t Us = 1000;
    std::vector<uint64_t> hundred;
    for (uint64_t v = 100; v >= 1; --v) hundred.push_back(v * Us);
    SeriesSummary s = Summarize(hundred);
    EXPECT_EQ(s.count, 100u);
    EXPECT_EQ(s.p1, 1 * Us);
    EXPECT_EQ(s.median, 50 * Us);
    EXPECT_EQ(s.p99, 99 * Us);
    EXPECT_EQ(s.max, 100 * Us);
    SeriesSummary one = Summarize({7 * Us});
    EXPECT_EQ(one.p1, 7 * Us);
    EXPECT_EQ(one.median, 7 * Us);
    EXPECT_EQ(one.p99, 7 * Us);
    EXPECT_EQ(Summarize({}).count, 0u);
}

// A long run keeps its figures in bounded room: a million intervals spread
// from a microsecond to a second (log-uniform, as a run's stalls and frames
// are) fill no more buckets than the histogram has for that range, and
// every percentile is within half a microsecond and 1/16384 of the exact
// nearest-rank value.
TEST(PaceReport, AHistogramStaysWithinItsResolutionAndItsRoom) {
    PaceHistogram h;
    std::vector<uint64_t> values;
    uint64_t state = 88172645463325252u;  // xorshift64
    for (int i = 0; i < 1'000'000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double exponent = 3.0 + 6.0 * static_cast<double>(state % 1'000'000) / 1e6;
        auto v = static_cast<uint64_t>(std::pow(10.0, exponent));
        values.push_back(v);
        h.Add(v);
    }
    // 1..10^6 us: a bucket for each microsecond up to 2^14, then six powers
    // of two of 8192 buckets.
    EXPECT_LE(h.Buckets(), 16384u + 6u * 8192u);
    std::sort(values.begin(), values.end());
    SeriesSummary s = h.Summary();
    auto exact = [&](unsigned percent) { return values[(values.size() * percent + 99) / 100 - 1]; };
    EXPECT_EQ(s.count, values.size());
    EXPECT_EQ(s.max, values.back());
    for (auto [percent, got] : {std::pair{1u, s.p1}, {50u, s.median}, {99u, s.p99}}) {
        uint64_t want = exact(percent);
        uint64_t error = got > want ? got - want : want - got;
        EXPECT_LE(error, want / 16384 + 500) << "p" << percent << ": " << got << " for " << want;
    }
    // Equal intervals (the machine's) are exact at any size; merging keeps them.
    PaceHistogram machine, other;
    for (int i = 0; i < 1000; ++i) machine.Add(14'005'000);
    other.Add(14'005'000);
    machine.Merge(other);
    EXPECT_EQ(machine.Summary().median, 14'005'000u);
    EXPECT_EQ(machine.Summary().count, 1001u);
    EXPECT_EQ(machine.Buckets(), 1u);
}

// A value of a stage's line of the report, or "" when it is not there.
std::string Field(const std::string& report, const std::string& stage, const std::string& name) {
    size_t line = report.find("stage=" + stage + " ");
    if (line == std::string::npos) return "";
    size_t end = report.find('\n', line);
    size_t at = report.find(" " + name + "=", line);
    if (at == std::string::npos || at > end) return "";
    at += name.size() + 2;
    return report.substr(at, report.find_first_of(" \n", at) - at);
}

TEST(PaceReport, FramesArePicturesFinishedAtPollsWithIntervalsWithinAStage) {
    PaceRecorder r;
    r.Reset(true, 0, 0, 0);
    r.Stage(GameStage::Play, 0, 0, 0);
    // Three frames 14 ms apart on the machine, 13 and 15 ms on the wall; the
    // polls between them with the same picture are no frames.
    r.Poll(1, 1 * Ms, 1 * Ms);
    r.Poll(1, 5 * Ms, 5 * Ms);
    r.Poll(2, 14 * Ms, 15 * Ms);
    r.Poll(3, 29 * Ms, 29 * Ms);
    r.Stage(GameStage::DeathFlash, 30 * Ms, 30 * Ms, 0);
    r.Poll(4, 35 * Ms, 35 * Ms);  // the first of a stage has no interval
    r.Finish(40 * Ms, 40 * Ms, 0);
    std::string report = r.Report("test");
    EXPECT_EQ(Field(report, "play", "frames"), "3") << report;
    EXPECT_EQ(Field(report, "play", "wall_p1_ms"), "13.000") << report;
    EXPECT_EQ(Field(report, "play", "wall_max_ms"), "15.000") << report;
    EXPECT_EQ(Field(report, "play", "machine_median_ms"), "14.000") << report;
    EXPECT_EQ(Field(report, "play", "time_wall_ms"), "30.000") << report;
    EXPECT_EQ(Field(report, "death-flash", "frames"), "1") << report;
    EXPECT_EQ(Field(report, "death-flash", "wall_median_ms"), "") << report;
    EXPECT_EQ(Field(report, "all", "frames"), "4") << report;
}

TEST(PaceReport, CountsFramesNeverShownAndKeyToPictureLatency) {
    PaceRecorder r;
    r.Reset(true, 0, 0, 0);
    r.Stage(GameStage::Play, 0, 0, 0);
    r.KeyPressed(2 * Ms);
    r.KeyDelivered();             // reaches the handler at a poll...
    r.Poll(1, 3 * Ms, 3 * Ms);    // ...this picture was finished before it
    r.Poll(2, 17 * Ms, 17 * Ms);  // the first picture after it: never shown,
    r.Poll(3, 31 * Ms, 31 * Ms);  // a newer one came first
    r.Presented(33 * Ms);         // 31 ms after the key
    r.Poll(4, 45 * Ms, 45 * Ms);
    r.ShownUnchanged();  // the same pixels as on the screen: shown
    r.Poll(5, 59 * Ms, 59 * Ms);
    r.Finish(60 * Ms, 60 * Ms, 0);
    std::string report = r.Report("test");
    EXPECT_EQ(Field(report, "play", "never_shown"), "2") << report;  // frames 1 and 2
    EXPECT_EQ(Field(report, "play", "presents"), "1") << report;
    EXPECT_EQ(Field(report, "play", "keys"), "1") << report;
    EXPECT_EQ(Field(report, "play", "key_median_ms"), "31.000") << report;
    EXPECT_EQ(Field(report, "play", "frame_to_present_max_ms"), "2.000") << report;  // frame 3
}

TEST(PaceReport, APauseIsCountedApartFromTheStageTheFramesAndTheKeys) {
    PaceRecorder r;
    r.Reset(true, 0, 0, 0);
    r.Stage(GameStage::Play, 0, 0, 0);
    r.Poll(1, 14 * Ms, 14 * Ms);
    r.Presented(15 * Ms);
    r.KeyPressed(20 * Ms);
    r.Paused(1000 * Ms);  // from 20 ms to 1020 ms on the wall, the key waiting
    r.KeyDelivered();
    r.Poll(2, 1028 * Ms, 28 * Ms);
    r.Presented(1030 * Ms);
    r.Finish(1040 * Ms, 40 * Ms, 0);
    std::string report = r.Report("test");
    EXPECT_EQ(Field(report, "play", "pauses"), "1") << report;
    EXPECT_EQ(Field(report, "play", "paused_ms"), "1000.000") << report;
    EXPECT_EQ(Field(report, "play", "time_wall_ms"), "40.000") << report;
    EXPECT_EQ(Field(report, "play", "wall_max_ms"), "14.000") << report;
    EXPECT_EQ(Field(report, "play", "present_max_ms"), "15.000") << report;
    EXPECT_EQ(Field(report, "play", "key_max_ms"), "10.000") << report;
    EXPECT_EQ(Field(report, "all", "paused_ms"), "1000.000") << report;
}

TEST(PaceReport, AHeadlessRunHasFramesButNoPresents) {
    PaceRecorder r;
    r.Reset(false, 0, 0, 0);
    r.Poll(1, 1 * Ms, 1 * Ms);
    r.Poll(2, 2 * Ms, 11 * Ms);
    r.Reanchor();
    r.Finish(3 * Ms, 20 * Ms, 0);
    std::string report = r.Report("headless");
    EXPECT_EQ(Field(report, "other", "machine_median_ms"), "10.000") << report;
    EXPECT_EQ(Field(report, "other", "reanchors"), "1") << report;
    EXPECT_EQ(Field(report, "other", "presents"), "") << report;
    EXPECT_EQ(report.find("never_shown"), std::string::npos) << report;
    EXPECT_NE(r.SummaryLine().find("1 re-anchors"), std::string::npos) << r.SummaryLine();
}

// ---------------------------------------------------------------------------
// The clock in real time, with a host that records the deadlines it is asked
// to wait for and returns at once.

class DeadlineHost final : public Host {
  public:
    bool RealTime() const override { return true; }
    void Service() override {}
    void WaitUntil(uint64_t untilNs) override { deadlines.push_back(untilNs); }
    void Shutdown() override {}
    static inline std::vector<uint64_t> deadlines;
};

using RealTimeClock = PlatformMachine;

TEST_F(RealTimeClock, WaitsEndAtDeadlinesOfTheModelsMachineTime) {
    DeadlineHost::deadlines.clear();
    MachineOptions o;
    MachineStart(o, std::make_unique<DeadlineHost>());
    uint64_t t = MachineTimeNs();
    Delay(4);
    Delay(4);
    // Machine time is the model's, as headless, however little wall time
    // passed: two polls and two waits of 4 ms.
    EXPECT_EQ(MachineTimeNs() - t, 2 * (4 * Ms + PollCostNs));
    // The host returned at once, so the second Delay's poll also found the
    // machine ahead and asked for the wall clock to catch up; either way the
    // last deadline lies exactly 4 ms and a poll after the first.
    ASSERT_GE(DeadlineHost::deadlines.size(), 2u);
    EXPECT_EQ(DeadlineHost::deadlines.back() - DeadlineHost::deadlines.front(),
              4 * Ms + PollCostNs);
    // Writing a whole picture costs the frame cost; the wall clock is asked
    // to catch up at the next poll point.
    DeadlineHost::deadlines.clear();
    DisplayWritten(64000);
    EXPECT_TRUE(DeadlineHost::deadlines.empty());
    PollPoint();
    ASSERT_EQ(DeadlineHost::deadlines.size(), 1u);
    EXPECT_EQ(MachineTimeNs() - t, 2 * (4 * Ms + PollCostNs) + 10 * Ms + PollCostNs);
    MachineStop();
}

// A host that pauses the game (holds the machine for a second) inside the
// first wait it is given.
class PausingHost final : public Host {
  public:
    bool RealTime() const override { return true; }
    void Service() override {}
    void WaitUntil(uint64_t untilNs) override {
        deadlines.push_back(untilNs);
        if (deadlines.size() == 1) MachineHeldFor(1000 * Ms);
    }
    void Shutdown() override {}
    static inline std::vector<uint64_t> deadlines;
};

TEST_F(RealTimeClock, APauseInsideAWaitMovesItsDeadlineOnAndStopsMachineTime) {
    PausingHost::deadlines.clear();
    MachineOptions o;
    MachineStart(o, std::make_unique<PausingHost>());
    uint64_t t = MachineTimeNs();
    Delay(4);
    // The wait is asked for again, a second later; machine time is as if
    // nothing had happened.
    ASSERT_EQ(PausingHost::deadlines.size(), 2u);
    EXPECT_EQ(PausingHost::deadlines[1] - PausingHost::deadlines[0], 1000 * Ms);
    EXPECT_EQ(MachineTimeNs() - t, 4 * Ms + PollCostNs);
    // The next wait ends 4 ms and a poll after the one the pause moved.
    Delay(4);
    ASSERT_GE(PausingHost::deadlines.size(), 3u);
    EXPECT_EQ(PausingHost::deadlines.back() - PausingHost::deadlines[1], 4 * Ms + PollCostNs);
    MachineStop();
}

}  // namespace
