// SPDX-License-Identifier: MIT
// zelkaroo_fontconv's command line, apart from the program so that the build
// can write its man page from it (tools/docgen).
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

inline constexpr const char* FontconvProgram = "zelkaroo_fontconv";

struct FontconvArguments {
    std::string in, out;
    bool grid = false;
    int scale = 1;
};

// The App with its commands to-font, to-png and to-text, bound to `a`.
std::unique_ptr<CLI::App> MakeFontconvApp(FontconvArguments& a);
