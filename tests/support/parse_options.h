// SPDX-License-Identifier: MIT
// A player's command line parsed as main() parses it: the program's name
// first, then the words; what the parser prints is captured, not shown.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/option_table.h"
#include "app/options.h"
#include "pc/machine.h"

struct ParsedOptions {
    std::optional<int> code;  // set when the program is to end with it
    Settings options;
    std::string out, err;
};

inline ParsedOptions ParseCommandLine(std::vector<std::string> words) {
    words.insert(words.begin(), "zelkaroo");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    ParsedOptions p;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    p.code = ParseSettings(static_cast<int>(argv.size()), argv.data(), p.options);
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}
