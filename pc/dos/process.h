// SPDX-License-Identifier: MIT
// The program's life as DOS and the run time see it: its start, its exit
// and what is left to say after it.
#pragma once

#include <cstdint>
#include <string>

#include "pc/machine.h"
#include "pc/pc.h"

void ResetProcess(const MachineOptions& options);
// Ends the run at once with `code`: RunProgram returns it. Built with C++
// exceptions (the desktop), the exception MachineExit unwinds to
// RunProgram, and nothing else catches it. The page's build has none: there
// the run ends with a jump back to RunProgram, and what the frames in
// between held is left as it is (memory only; the next start sets the
// machine up anew).
[[noreturn]] void EndRun(int code);
struct MachineExit {
    int code;
};
// Runs the program until EndRun; answers its code.
int RunUntilEnd(ProgramEntry program);
// What MachineStop prints after the host is gone: "Runtime error ..." for
// the console, a MachineAbort message for standard error, and the note on a
// short file beside a disk read error, for standard error before the
// console's report (each may be empty).
void TakePendingReports(std::string& console, std::string& error, std::string& note);
std::string RunErrorText(uint16_t code, const CodeLocation& where);
