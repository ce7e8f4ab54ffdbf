// SPDX-License-Identifier: MIT
// The program's life as DOS and the run time see it: its command line, the
// time of day, the exit procedures, the exit code and the run-time error.
#include <array>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "demo/demo_run.h"
#include "pc/machine_internal.h"

namespace {

std::vector<std::string> Arguments;
std::optional<uint32_t> Seed;

constexpr size_t MaxExitProcedures = 32;
std::array<void (*)(), MaxExitProcedures> ExitProcedures{};
size_t ExitProcedureCount = 0;
int ExitCode = 0;

std::string ConsoleReport;  // "Runtime error ..."
std::string ErrorReport;    // the machine's own stop, for standard error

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
    Arguments = options.gameArguments;
    Seed = options.seed;
    ExitProcedureCount = 0;
    ExitCode = 0;
    ConsoleReport.clear();
    ErrorReport.clear();
}

int DosArgumentCount() {
    return static_cast<int>(Arguments.size());
}

std::string DosArgument(int n) {
    if (n < 1 || n > DosArgumentCount()) return {};
    return Arguments[n - 1];
}

uint32_t DosTimeOfDaySeed() {
    if (Seed) return *Seed;
    // As DOS reports the time (INT 21h function 2Ch): hours and minutes in
    // CX, seconds and hundredths in DX; the run time seeds with CX:DX.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    uint32_t cx = static_cast<uint32_t>(local.tm_hour << 8 | local.tm_min);
    uint32_t dx = static_cast<uint32_t>(local.tm_sec << 8 | (now.tv_nsec / 10'000'000));
    return cx << 16 | dx;
}

void AddExitProcedure(void (*procedure)()) {
    for (size_t i = 0; i < ExitProcedureCount; ++i)
        if (ExitProcedures[i] == procedure) return;  // each runs once
    if (ExitProcedureCount == MaxExitProcedures) RunError(HeapOverflowError);
    ExitProcedures[ExitProcedureCount++] = procedure;
}

[[noreturn]] void DosExit(uint8_t code) {
    ExitCode = code;
    // Last added first. A procedure is taken off the list before it runs, so
    // one that ends the program itself (DosExit again) does not run twice;
    // the others still run and the later code stands.
    while (ExitProcedureCount > 0) {
        void (*procedure)() = ExitProcedures[--ExitProcedureCount];
        procedure();
    }
    throw MachineExit{ExitCode};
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
    ConsoleReport = RunErrorText(code, where);
    DosExit(static_cast<uint8_t>(code));
}

[[noreturn]] void MachineAbort(int code, const std::string& message) {
    DemoNoteMachineStop();
    ErrorReport = message;
    throw MachineExit{code};
}

void PrintPendingReports() {
    if (!ConsoleReport.empty()) ConsoleWriteLine(ConsoleReport);
    if (!ErrorReport.empty()) {
        FinishConsole();
        std::fprintf(stderr, "%s\n", ErrorReport.c_str());
    }
    ConsoleReport.clear();
    ErrorReport.clear();
}
