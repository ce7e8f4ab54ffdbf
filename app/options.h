// SPDX-License-Identifier: MIT
// The port's command line as one CLI11 App: every option with its help text,
// type and default, and the footer. --help prints it, and the build makes the
// man page and the shell completions from the same App, so none of them can
// drift from the others.
#pragma once

#include <memory>
#include <optional>

#include "pc/machine.h"

// CLI11 is compiled in one translation unit of the app (options.cpp with
// option_checks.cpp); the rest of the program sees only these two calls.
namespace CLI {
class App;
}

// The App, bound to `options` (parsing fills them in). One at a time: the
// App also binds the few values that are checked after parsing.
std::unique_ptr<CLI::App> MakeOptionsApp(MachineOptions& options);

// Parses the command line and the config file under it. Returns nullopt to
// go on, or the exit code to end with: 0 after --help, --version or
// --print-config, 64 for bad input (after one line naming the problem and
// "see zelkaroo --help" on standard error). A bad line of the config file is
// reported and skipped; the run goes on with the rest.
std::optional<int> ParseMachineOptions(int argc, char** argv, MachineOptions& options);
