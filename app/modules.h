// SPDX-License-Identifier: MIT
// The game's own modules (Linux): zelkaroo-window.so and zelkaroo-submit.so
// beside the program (a build folder) or in its library folder
// (/usr/lib/games/zelkaroo for /usr/games/zelkaroo), each loaded only when its
// part is wanted: a run that opens no window and sends nothing never loads
// SDL, libcurl or the libraries they stand on. A module finds the rest of
// the game in the program, which exports it.
#pragma once

#include <memory>
#include <string>

#include "host/common/host_options.h"
#include "pc/machine.h"

// The entry `entry` of the module `file` (loaded and kept to the end), or
// nullptr with why not in `why` (one line).
void* GameModuleEntry(const char* file, const char* entry, std::string& why);

// The window, or nullptr with `why` when its module cannot be loaded (and
// `why` empty when the window said itself why it did not open).
std::unique_ptr<Host> LoadWindowHost(const HostOptions& options, std::string& why);
