// SPDX-License-Identifier: MIT
// The keys of the config file, each standing for an option of the command
// line (so one set of checks serves both), and the [keys] and [pad] lines
// that remap the keyboard and the pads.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/option_table.h"
#include "host/common/config_file.h"

struct ConfigWords {
    // The file's settings as command-line words, to go before the real ones.
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> keyBindings, padBindings;
    // "FILE:LINE: why" of each line left out.
    std::vector<std::string> problems;
    bool readable = false;  // the file was read (or is not there yet)
    bool notAFile = false;  // --config named a folder, a pipe or a device
};

// Checks words of the command line; "" when they parse, else "WHAT: why".
using WordCheck = std::function<std::string(const std::vector<std::string>&)>;

ConfigWords ConfigToWords(const ConfigText& text, const std::string& fileName,
                          const WordCheck& check);

// The settings in effect as a config file, every key with a comment.
std::string PrintConfig(const Settings& settings);
