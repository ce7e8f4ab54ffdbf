// SPDX-License-Identifier: MIT
// Switching the emulated PC on and off, running a program on it, and the
// whole run from the command line to the exit code.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "demo/demo_run.h"
#include "host/headless/headless.h"
#include "pc/cd/cdrom.h"
#include "pc/dos/host_folder.h"
#include "pc/machine_internal.h"
#include "pc/pace_report.h"

namespace {

std::unique_ptr<Host> CurrentHost;
bool Running = false;

}  // namespace

void MachineStart(const MachineOptions& options, std::unique_ptr<Host> host) {
    if (Running) MachineStop();
    SetCurrentOptions(options);
    CurrentHost = std::move(host);
    bool realTime = CurrentHost && CurrentHost->RealTime();
    ResetMemory();
    ResetHeap(options.memKiB);
    ResetPorts();
    ResetConsole(isatty(STDOUT_FILENO) == 1);
    ResetVideo();
    ResetKeys();
    auto frameCostNs = static_cast<uint64_t>(options.frameCostMs * 1e6 + 0.5);
    uint64_t timeoutNs = realTime || options.timeoutMs > UINT64_MAX / 1'000'000
                             ? UINT64_MAX
                             : options.timeoutMs * 1'000'000;
    ResetClock(realTime, frameCostNs, timeoutNs);
    PaceReportStart(options, realTime);
    // A player's window finds the installed title picture and font; headless
    // runs (tests, tools) see the data folder alone and stay reproducible.
    MountFolder(OpenHostFolder(options.dataDir, realTime ? ZELKAROO_DATA_DIR : "",
                               {"zelkaroo.002", "zelkaroo.003"}));
    ResetProcess(options);
    Running = true;
    std::string error;
    if (!CdExtensionStart(options, error)) std::fprintf(stderr, "zelkaroo: %s\n", error.c_str());
    StartDemoRun(options);
    if (CurrentHost) CurrentHost->AttachAudio(CdDriveAudio());
}

void MachineStop() {
    if (!Running) return;
    Running = false;
    PaceReportFinish();
    // The host lets go of the drive's sound before the drive goes away.
    if (CurrentHost) CurrentHost->Shutdown();
    CdExtensionStop();
    CloseAllFiles();
    PrintPendingReports();
    FinishConsole();
    CurrentHost.reset();
}

bool MachineRunning() {
    return Running;
}

Host* MachineHost() {
    return CurrentHost.get();
}

int RunProgram(const MachineOptions& options, std::unique_ptr<Host> host, ProgramEntry program) {
    MachineStart(options, std::move(host));
    int code = 0;
    try {
        program();
        DosExit(0);  // the end of the main program is an exit with code 0
    } catch (const MachineExit& exit) {
        code = exit.code;
    }
    MachineStop();
    return FinishDemoRun(code);
}

// ---------------------------------------------------------------------------
// SIGINT and SIGTERM: the machine holds Alt+X, so the game leaves the way it
// always does, through its farewell. If it has not ended 3 s later (or a
// second signal comes), the machine stops it cleanly at its next poll point;
// a program that no longer polls at all is ended by an alarm.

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
    _exit(128 + SignalNumber);
}

extern "C" void OnSignal(int number) {
    SignalNumber = number;
    SignalCount = SignalCount + 1;
    if (SignalCount == 1) alarm(AlarmSeconds);
}

void InstallSignalHandlers() {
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

void RemoveSignalHandlers() {
    alarm(0);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGALRM, SIG_DFL);
}

}  // namespace

void CheckSignals() {
    int count = SignalCount;
    if (count == SignalsSeen) {
        if (SignalsSeen > 0 && WallClockNs() >= SignalDeadlineNs)
            MachineAbort(128 + SignalNumber, "zelkaroo: stopped by a signal");
        return;
    }
    if (SignalsSeen == 0) {
        SignalsSeen = count;
        SignalDeadlineNs = WallClockNs() + SignalGraceNs;
        RequestQuit();
        if (count == 1) return;
    }
    MachineAbort(128 + SignalNumber, "zelkaroo: stopped by a signal");
}

int RunMachine(int argc, char** argv, ProgramEntry program, WindowHostFactory window) {
    MachineOptions options;
    if (std::optional<int> code = ParseMachineOptions(argc, argv, options)) return *code;
    std::string demoError;
    int demoCode = 0;
    if (!PrepareDemoRun(options, demoError, demoCode)) {
        std::fprintf(stderr, "%s\n", demoError.c_str());
        return demoCode;
    }
    std::unique_ptr<Host> host;
    if (options.headless) {
        std::string error;
        host = CreateHeadlessHost(options, error);
        if (!host) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 64;
        }
    } else {
        if (window) host = window(options);
        if (!host) {
            std::fprintf(stderr, "zelkaroo: no window could be opened (--headless runs without)\n");
            return 69;
        }
    }
    // After the window backend has started, so that its own handlers (if it
    // set any) do not take these signals over.
    InstallSignalHandlers();
    int code = RunProgram(options, std::move(host), program);
    RemoveSignalHandlers();
    return code;
}
