// SPDX-License-Identifier: MIT
// zelkaroo_pcxconv's command line, apart from the program so that the build
// can write its man page from it (tools/docgen).
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

inline constexpr const char* PcxconvProgram = "zelkaroo_pcxconv";

struct PcxconvArguments {
    std::string in, out;
    bool quantise = false, anySize = false;
};

// The App with its two commands, to-pcx and to-png, bound to `a`.
std::unique_ptr<CLI::App> MakePcxconvApp(PcxconvArguments& a);
