// SPDX-License-Identifier: MIT
// The machine clock on virtual time: what moves it and by how much, and the
// headless timeout.
#include <csignal>
#include <string>

#include "app/run.h"
#include "host/headless/headless.h"
#include "support/platform_machine.h"

namespace {

using Clock = PlatformMachine;

TEST_F(Clock, DelayWaitsItsMillisecondsAfterAPoll) {
    Start();
    uint64_t t = MachineTimeNs();
    Delay(5);
    EXPECT_EQ(MachineTimeNs() - t, 5'000'000 + PollCostNs);
    t = MachineTimeNs();
    Delay(0);  // waits not at all, but is a poll point
    EXPECT_EQ(MachineTimeNs() - t, PollCostNs);
}

TEST_F(Clock, DisplayWritesCostTheFrameCostPerPictureInProportion) {
    struct Case {
        double frameCostMs;
        uint32_t bytes;
        int times;
        uint64_t ns;
    };
    const Case cases[] = {
        {10, 64000, 1, 10'000'000},                       // a whole picture
        {10, 32000, 1, 5'000'000},                        // half of one
        {10, 1, 64000, 10'000'000},                       // one pixel at a time comes to the same
        {2.5, 64000, 4, 10'000'000}, {0, 64000, 100, 0},  // no cost at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameCostMs);
        MachineOptions o;
        o.frameCostMs = c.frameCostMs;
        Start(o);
        uint64_t t = MachineTimeNs();
        for (int i = 0; i < c.times; ++i) DisplayWritten(c.bytes);
        EXPECT_EQ(MachineTimeNs() - t, c.ns);
        MachineStop();
    }
}

TEST_F(Clock, EveryPollIsCountedAndMovesTimeALittle) {
    Start();
    uint64_t polls = PollPointCount();
    uint64_t t = MachineTimeNs();
    for (int i = 0; i < 1000; ++i) PollPoint();
    EXPECT_EQ(PollPointCount() - polls, 1000u);
    EXPECT_EQ(MachineTimeNs() - t, 1000 * PollCostNs);
}

void SpinForever() {
    for (;;) PollPoint();
}

TEST_F(Clock, AHeadlessRunEndsWithCode124AtItsTimeout) {
    MachineOptions o;
    o.timeoutMs = 50;
    std::string error;
    testing::internal::CaptureStderr();
    int code = RunProgram(o, CreateHeadlessHost(HostOptions{}, error), SpinForever);
    std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 124);
    EXPECT_NE(stderrText.find("timed out after 50 ms"), std::string::npos) << stderrText;
    EXPECT_GE(MachineTimeNs(), 50'000'000u);
    EXPECT_LT(MachineTimeNs(), 50'000'000u + 2 * PollCostNs);
}

// ---------------------------------------------------------------------------
// Signals: the machine holds Alt+X; a program that does not leave is stopped
// 3 s later (at once on a second signal), with 128 + the signal's number.
// POSIX signals, raised in the process: Windows has none to raise (Ctrl+C
// comes to a console control handler there), so these are POSIX's alone.
#ifndef _WIN32

bool sawQuit = false;
void IgnoresTheQuitKeys() {
    std::raise(SIGTERM);
    for (;;) {
        PollPoint();
        sawQuit = sawQuit || QuitRequested();
    }
}
void GetsTwoSignals() {
    std::raise(SIGINT);
    std::raise(SIGINT);
    for (;;) PollPoint();
}

int RunHeadless(ProgramEntry program) {
    std::string words[] = {"zelkaroo", "--headless", "--timeout", "100000000"};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data()};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = RunMachine(4, argv, program, nullptr);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return code;
}

TEST(Signals, AProgramThatDoesNotLeaveIsStoppedAfterTheGraceTime) {
    sawQuit = false;
    uint64_t start = WallClockNs();
    EXPECT_EQ(RunHeadless(IgnoresTheQuitKeys), 128 + SIGTERM);
    EXPECT_TRUE(sawQuit);
    EXPECT_GE(WallClockNs() - start, 3'000'000'000u);
    EXPECT_EQ(RunHeadless(GetsTwoSignals), 128 + SIGINT);
}
#endif

}  // namespace
