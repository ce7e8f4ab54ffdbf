// SPDX-License-Identifier: MIT
// The port's command line as one CLI11 App, made from the option table
// (app/option_table.h): every option with its help text, type and default,
// and the footer. --help prints it, and the build makes the man page and the
// shell completions from the same App, so none of them can drift from the
// others.
#pragma once

#include <memory>
#include <optional>

#include "app/option_table.h"

// CLI11 is compiled in one translation unit of the app (options.cpp); the
// rest of the program sees only these two calls.
namespace CLI {
class App;
}

// The App, bound to `settings` (for the documents made from it; parsing
// through it leaves the option table's values unstored). One at a time.
std::unique_ptr<CLI::App> MakeOptionsApp(Settings& settings);

// Parses the command line and the config file under it. Returns nullopt to
// go on, or the exit code to end with: 0 after --help, --version or
// --print-config, 64 for bad input (after one line naming the problem and
// "see zelkaroo --help" on standard error). A bad line of the config file is
// reported and skipped; the run goes on with the rest.
std::optional<int> ParseSettings(int argc, char** argv, Settings& settings);
