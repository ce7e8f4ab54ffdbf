// SPDX-License-Identifier: MIT
// SIGINT, SIGTERM and SIGHUP (the terminal the game was started from has
// closed): the machine holds Alt+X, so the game leaves the way it always
// does, through its farewell. If it has not ended 3 s later (or a second
// signal comes), the machine stops it cleanly at its next poll point; a
// program that no longer polls at all is ended by an alarm. SIGQUIT keeps its
// meaning (an immediate end with a core dump), but the terminal gets its
// colours back first. SIGPIPE is ignored: a closed standard output only
// stops the console's copy there (pc/video/console.cpp).
#include "pc/signals.h"

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#endif
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "pc/exit_codes.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/video/terminal_colours.h"

volatile std::sig_atomic_t SignalCount = 0;

namespace {

volatile std::sig_atomic_t SignalNumber = 0;
int SignalsSeen = 0;
uint64_t SignalDeadlineNs = 0;
constexpr uint64_t SignalGraceNs = 3'000'000'000;
constexpr unsigned AlarmSeconds = 6;

// The signals of one run belong to it: once they are no longer caught, a
// later machine in the same process (a test, a replay) starts without them.
void ForgetSignals() {
    SignalNumber = 0;
    SignalCount = 0;
    SignalsSeen = 0;
}

#ifdef _WIN32
// Windows has no such signals: Ctrl+C, Ctrl+Break and the console window's
// close button come to a console control handler on a thread of its own,
// and the alarm is a thread that waits out the grace time.
std::atomic<bool> AlarmArmed{false};

void AlarmAfterGrace() {
    std::this_thread::sleep_for(std::chrono::seconds(AlarmSeconds));
    if (!AlarmArmed) return;
    static const char message[] = "zelkaroo: the program did not stop after the signal\n";
    std::fwrite(message, 1, sizeof message - 1, stderr);
    std::fflush(stderr);
    _exit(ExitSignalBase + SignalNumber);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    SignalNumber = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    SignalCount = SignalCount + 1;
    if (SignalCount == 1) {
        AlarmArmed = true;
        std::thread(AlarmAfterGrace).detach();
    }
    // The close button ends the process when the handler returns: the game
    // has its grace time to say goodbye first.
    if (event == CTRL_CLOSE_EVENT) std::this_thread::sleep_for(std::chrono::seconds(AlarmSeconds));
    return TRUE;
}

}  // namespace

void CatchSignals() {
    ForgetSignals();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void ReleaseSignals() {
    AlarmArmed = false;
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    ForgetSignals();
}

// A Windows process without a console still has its standard handles (or
// writes to them fail harmlessly).
void OpenStandardStreams() {}

// Windows has no file-size limit of a process.
void IgnoreFileSizeSignal() {}
#else
constexpr int LeavingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnAlarm(int) {
    RestoreTerminalFromSignal();
    static const char message[] = "zelkaroo: the program did not stop after the signal\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(ExitSignalBase + SignalNumber);
}

extern "C" void OnQuitSignal(int number) {
    RestoreTerminalFromSignal();
    std::signal(number, SIG_DFL);
    raise(number);
}

extern "C" void OnSignal(int number) {
    SignalNumber = number;
    SignalCount = SignalCount + 1;
    if (SignalCount == 1) alarm(AlarmSeconds);
}

}  // namespace

void CatchSignals() {
    ForgetSignals();
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int number : LeavingSignals) sigaction(number, &action, nullptr);
    action.sa_handler = OnAlarm;
    sigaction(SIGALRM, &action, nullptr);
    action.sa_handler = OnQuitSignal;
    sigaction(SIGQUIT, &action, nullptr);
    // Never given back: the run time's last flush of standard output at the
    // exit must not end the process either.
    std::signal(SIGPIPE, SIG_IGN);
}

void ReleaseSignals() {
    alarm(0);
    for (int number : LeavingSignals) std::signal(number, SIG_DFL);
    std::signal(SIGALRM, SIG_DFL);
    std::signal(SIGQUIT, SIG_DFL);
    ForgetSignals();
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void OpenStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}
#endif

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
