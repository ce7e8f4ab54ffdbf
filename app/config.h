// SPDX-License-Identifier: MIT
// The config file: what a player keeps from one run to the next, written by
// hand in the INI form and read with inih.
//
//   # a comment (also ; at the start of a line, or after a space)
//   [window]
//   fullscreen = no
//   scaler = sharp
//
// Sections and keys are those --print-config writes. This module reads the
// file into its lines; app/options.cpp checks each one against the option it
// stands for and applies it under the command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ConfigLine {
    std::string section;  // as written, "" before the first section
    std::string key;
    std::string value;  // trimmed; "" when nothing follows the =
    int line = 0;
};

struct ConfigText {
    std::vector<ConfigLine> lines;
    // One "FILE:LINE: why" for each line that is not a comment, a section
    // header or KEY = VALUE (the rest of the file is still read).
    std::vector<std::string> problems;
};

// Lines longer than this are refused (and skipped).
inline constexpr size_t MaxConfigLine = 190;

ConfigText ParseConfigText(std::string_view text, const std::string& fileName);

// Reads `path`. False when the file cannot be opened (`why` says why; a
// missing file sets `missing`).
bool ReadConfigFile(const std::string& path, ConfigText& out, bool& missing, std::string& why);

// $XDG_CONFIG_HOME/zelkaroo/zelkaroo.conf, where XDG_CONFIG_HOME defaults to
// ~/.config; "" when neither it nor HOME is set.
std::string DefaultConfigPath();
