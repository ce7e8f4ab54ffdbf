// SPDX-License-Identifier: MIT
// SIGINT and SIGTERM: the machine holds Alt+X, so the game leaves the way it
// always does, through its farewell. If it has not ended 3 s later (or a
// second signal comes), the machine stops it cleanly at its next poll point;
// a program that no longer polls at all is ended by an alarm.
#include "pc/signals.h"

#include <unistd.h>

#include <csignal>

#include "pc/exit_codes.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

volatile std::sig_atomic_t SignalNumber = 0;
volatile std::sig_atomic_t SignalCount = 0;
int SignalsSeen = 0;
uint64_t SignalDeadlineNs = 0;
constexpr uint64_t SignalGraceNs = 3'000'000'000;
constexpr unsigned AlarmSeconds = 6;

extern "C" void OnAlarm(int) {
    static const char message[] = "zelkaroo: the program did not stop after the signal\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(ExitSignalBase + SignalNumber);
}

extern "C" void OnSignal(int number) {
    SignalNumber = number;
    SignalCount = SignalCount + 1;
    if (SignalCount == 1) alarm(AlarmSeconds);
}

}  // namespace

void CatchSignals() {
    SignalNumber = 0;
    SignalCount = 0;
    SignalsSeen = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = OnAlarm;
    sigaction(SIGALRM, &action, nullptr);
}

void ReleaseSignals() {
    alarm(0);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGALRM, SIG_DFL);
}

void CheckSignals() {
    int count = SignalCount;
    if (count == SignalsSeen) {
        if (SignalsSeen > 0 && WallClockNs() >= SignalDeadlineNs)
            MachineAbort(ExitSignalBase + SignalNumber, "zelkaroo: stopped by a signal");
        return;
    }
    if (SignalsSeen == 0) {
        SignalsSeen = count;
        SignalDeadlineNs = WallClockNs() + SignalGraceNs;
        RequestQuit();
        if (count == 1) return;
    }
    MachineAbort(ExitSignalBase + SignalNumber, "zelkaroo: stopped by a signal");
}
