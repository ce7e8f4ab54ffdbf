// The port's command line, parsed into the machine's options.
#pragma once

#include <optional>

#include "pc/machine.h"

// Returns nullopt to go on, or the exit code to end with: 0 after --help or
// --version, 64 for bad input (after one line naming the problem and the
// usage on standard error).
std::optional<int> ParseMachineOptions(int argc, char** argv, MachineOptions& options);
