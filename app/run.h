// SPDX-License-Identifier: MIT
// The whole run: options, then the host, then the demo plug, then the machine.
#pragma once

#include <memory>
#include <string>

#include "host/common/host_options.h"
#include "pc/machine.h"

// Opens the player's window; nullptr when none can be opened, with why in
// `why` unless the backend has said so itself.
using WindowHostFactory = std::unique_ptr<Host> (*)(const HostOptions&, std::string& why);

// Parses the options, chooses the backend (headless, or the window from
// `window`; nullptr: a build without one), plugs in the demo being recorded
// or replayed, runs the program on the machine and gives everything back;
// returns the exit code.
int RunMachine(int argc, char** argv, ProgramEntry program, WindowHostFactory window);
