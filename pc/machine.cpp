// SPDX-License-Identifier: MIT
// Switching the emulated PC on and off, and running a program on it.
#include "pc/machine.h"

#include <unistd.h>

#include <cstdio>

#include "pc/bus/bios_keyboard.h"
#include "pc/bus/clock.h"
#include "pc/bus/heap.h"
#include "pc/bus/interrupts.h"
#include "pc/bus/keys.h"
#include "pc/bus/memory.h"
#include "pc/bus/ports.h"
#include "pc/cd/cdrom.h"
#include "pc/dos/host_folder.h"
#include "pc/dos/process.h"
#include "pc/exit_codes.h"
#include "pc/output_failure.h"
#include "pc/pace_report.h"
#include "pc/pc.h"
#include "pc/results.h"
#include "pc/tap.h"
#include "pc/terminal_text.h"
#include "pc/video/console.h"
#include "pc/video/video.h"

namespace {

struct MachineState {
    MachineOptions options;
    std::unique_ptr<Host> host;
    bool running = false;
};
MachineState Machine;

// The CD drive's sound is rendered on machine time headless; a request that
// changes what it plays first brings the host's recording up to now.
void CatchUpDriveSound() {
    if (MachineRealTime() || !Machine.host) return;
    Machine.host->WaitUntil(MachineTimeNs());
}

// What the program's end left to say: "Runtime error ..." on the console
// (after the host is gone, so it stays on the terminal), a stop of the
// machine's own on standard error.
void PrintReports() {
    std::string console, error, note;
    TakePendingReports(console, error, note);
    if (!note.empty()) {
        FinishConsole();
        std::fprintf(stderr, "%s\n", TerminalSafe(note).c_str());
    }
    if (!console.empty()) ConsoleWriteLine(console);
    if (!error.empty()) {
        FinishConsole();
        std::fprintf(stderr, "%s\n", TerminalSafe(error).c_str());
    }
}

}  // namespace

const MachineOptions& Options() {
    return Machine.options;
}

void MachineStart(const MachineOptions& options, std::unique_ptr<Host> host) {
    if (Machine.running) MachineStop();
    Machine.options = options;
    ClearOutputFailures();
    Machine.host = std::move(host);
    bool realTime = Machine.host && Machine.host->RealTime();
    ResetMemory();
    ResetInterrupts();
    ResetHeap(options.memKiB);
    ResetPorts();
    ResetConsole(TerminalTakesColours(STDOUT_FILENO));
    ResetVideo();
    ResetKeys();
    ResetBiosKeyboard();
    ClockInputs clock;
    clock.host = Machine.host.get();
    clock.running = &Machine.running;
    clock.realTime = realTime;
    clock.frameCostNs = static_cast<uint64_t>(options.frameCostMs * 1e6 + 0.5);
    clock.timeoutNs = realTime || options.timeoutMs > UINT64_MAX / 1'000'000
                          ? UINT64_MAX
                          : options.timeoutMs * 1'000'000;
    ResetClock(clock);
    PaceReportStart(options, realTime);
    ResetResults();
    // A player's window finds the installed title picture and font; headless
    // runs (tests, tools) see the data folder alone and stay reproducible.
    MountFolder(OpenHostFolder(options.dataDir, realTime ? ShippedFilesFolder() : "",
                               CurrentProgramFacts().shippedFiles));
    ResetProcess(options);
    RandomSeed(5489);  // the generator's own start, until the program seeds it
    if (CurrentProgramFacts().load) CurrentProgramFacts().load();
    Machine.running = true;
    std::string error;
    CdClock cdClock{MachineTimeNs, !realTime, CatchUpDriveSound};
    if (!CdExtensionStart(options, cdClock, error))
        std::fprintf(stderr, "zelkaroo: %s\n", TerminalSafe(error).c_str());
    Tap().MachineStarted(options);
    if (Machine.host) Machine.host->AttachAudio(CdDriveAudio());
}

namespace {

// Stops the machine; a host that keeps its last screen (keepScreen and
// Host::KeepLastScreen) is handed back, shut down, instead of going.
std::unique_ptr<Host> StopMachine(bool keepScreen) {
    if (!Machine.running) return nullptr;
    Machine.running = false;
    PaceReportFinish();
    bool keep = keepScreen && Machine.host && Machine.host->KeepLastScreen();
    // The host lets go of the drive's sound before the drive goes away.
    if (Machine.host) Machine.host->Shutdown();
    CdExtensionStop();
    CloseAllFiles();
    PrintReports();
    FinishConsole();
    if (keep) return std::move(Machine.host);
    Machine.host.reset();
    return nullptr;
}

}  // namespace

void MachineStop() {
    StopMachine(false);
}

bool MachineRunning() {
    return Machine.running;
}

void FrameOfPlayShown() {
    Tap().FrameOfPlayShown();
}

int RunProgram(const MachineOptions& options, std::unique_ptr<Host> host, ProgramEntry program,
               std::unique_ptr<Host>* kept) {
    MachineStart(options, std::move(host));
    int code = 0;
    try {
        program();
        DosExit(0);  // the end of the main program is an exit with code 0
    } catch (const MachineExit& exit) {
        code = exit.code;
    }
    // The farewell the player chose to meet (the program's own end with 0):
    // not one the quit chord, the close button or a signal brought, which
    // leave at once.
    bool farewell = code == 0 && !MachineLeaving() && !QuitChordDelivered();
    std::unique_ptr<Host> keptHost = StopMachine(kept && farewell);
    if (kept) *kept = std::move(keptHost);
    if (!TapPlugged() && !Machine.options.finalStatePath.empty())
        WriteFinalState(Machine.options.finalStatePath, code);
    if (!TapPlugged() && !Machine.options.resultsPath.empty())
        WriteResults(Machine.options.resultsPath);
    code = Tap().RunFinished(code);
    return code == 0 && OutputFailed() ? ExitCannotWrite : code;
}
