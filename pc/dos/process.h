// SPDX-License-Identifier: MIT
// The program's life as DOS and the run time see it: its start, its exit
// and what is left to say after it.
#pragma once

#include <cstdint>
#include <string>

#include "pc/machine.h"
#include "pc/pc.h"

void ResetProcess(const MachineOptions& options);
// The exception that carries DosExit to RunProgram; nothing else catches it.
struct MachineExit {
    int code;
};
// What MachineStop prints after the host is gone: "Runtime error ..." for
// the console, a MachineAbort message for standard error, and the note on a
// short file beside a disk read error, for standard error before the
// console's report (each may be empty).
void TakePendingReports(std::string& console, std::string& error, std::string& note);
std::string RunErrorText(uint16_t code, const CodeLocation& where);
