// SPDX-License-Identifier: MIT
// The program's life as DOS and the run time see it: its command line, the
// time of day, the exit procedures, the exit code and the run-time error.
#include "pc/dos/process.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos/folder.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/tap.h"

namespace {

constexpr size_t MaxExitProcedures = 32;

struct ProcessState {
    std::vector<std::string> arguments;
    std::optional<uint32_t> seed;
    std::array<void (*)(), MaxExitProcedures> exitProcedures{};
    size_t exitProcedureCount = 0;
    int exitCode = 0;
    std::string consoleReport;  // "Runtime error ..."
    std::string errorReport;    // the machine's own stop, for standard error
    std::string readNote;       // beside a disk read error: the file that was short
    std::string dataDir;        // where the data files are, for that note
    bool replay = false;        // ... or whether a demo serves them
};
ProcessState Process;

// A stable 16-bit name for a source file: FNV-1a of its base name.
uint16_t SourceSegment(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    uint32_t h = 2166136261u;
    for (const char* p = base; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
    return static_cast<uint16_t>((h ^ (h >> 16)) & 0x0FFF);
}

}  // namespace

void ResetProcess(const MachineOptions& options) {
    Process = ProcessState{};
    Process.arguments = options.gameArguments;
    Process.seed = options.seed;
    Process.dataDir = options.dataDir;
    Process.replay = options.replay;
}

int DosArgumentCount() {
    return static_cast<int>(Process.arguments.size());
}

std::string DosArgument(int n) {
    if (n < 1 || n > DosArgumentCount()) return {};
    return Process.arguments[n - 1];
}

uint32_t DosTimeOfDaySeed() {
    return Process.seed ? *Process.seed : TimeOfDaySeed();
}

uint32_t TimeOfDaySeed() {
    // As DOS reports the time (INT 21h function 2Ch): hours and minutes in
    // CX, seconds and hundredths in DX; the run time seeds with CX:DX.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
#ifdef _WIN32
    localtime_s(&local, &now.tv_sec);
#else
    localtime_r(&now.tv_sec, &local);
#endif
    uint32_t cx = static_cast<uint32_t>(local.tm_hour << 8 | local.tm_min);
    uint32_t dx = static_cast<uint32_t>(local.tm_sec << 8 | (now.tv_nsec / 10'000'000));
    return cx << 16 | dx;
}

void AddExitProcedure(void (*procedure)()) {
    for (size_t i = 0; i < Process.exitProcedureCount; ++i)
        if (Process.exitProcedures[i] == procedure) return;  // each runs once
    if (Process.exitProcedureCount == MaxExitProcedures) RunError(HeapOverflowError);
    Process.exitProcedures[Process.exitProcedureCount++] = procedure;
}

[[noreturn]] void DosExit(uint8_t code) {
    Process.exitCode = code;
    // Last added first. A procedure is taken off the list before it runs, so
    // one that ends the program itself (DosExit again) does not run twice;
    // the others still run and the later code stands.
    while (Process.exitProcedureCount > 0) {
        void (*procedure)() = Process.exitProcedures[--Process.exitProcedureCount];
        procedure();
    }
    throw MachineExit{Process.exitCode};
}

std::string RunErrorText(uint16_t code, const CodeLocation& where) {
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %u at %04X:%04X.", unsigned{code},
                  unsigned{SourceSegment(where.file)}, unsigned{where.line & 0xFFFF});
    return text;
}

[[noreturn]] void RunError(uint16_t code, CodeLocation where) {
    // The report waits until the keyboard (exit procedures) and the window
    // (the host's shutdown) are given back, and then goes to the console.
    Process.consoleReport = RunErrorText(code, where);
    // A data file cut short (an empty high-score file, say) is "found" at
    // start-up and only fails here, with a number alone: the player is told
    // which file to look at.
    if (ShortRead read = LastShortRead(); code == DiskReadError && !read.name.empty()) {
        std::string file =
            Process.replay ? read.name + " of the demo" : Process.dataDir + "/" + read.name;
        Process.readNote = "zelkaroo: " + file + " is " + std::to_string(read.size) +
                           " bytes long, where the game reads " + std::to_string(read.asked);
    }
    DosExit(static_cast<uint8_t>(code));
}

[[noreturn]] void MachineAbort(int code, const std::string& message) {
    Tap().MachineAborted();
    Process.errorReport = message;
    throw MachineExit{code};
}

void TakePendingReports(std::string& console, std::string& error, std::string& note) {
    console = std::move(Process.consoleReport);
    error = std::move(Process.errorReport);
    note = std::move(Process.readNote);
    Process.consoleReport.clear();
    Process.errorReport.clear();
    Process.readNote.clear();
}
