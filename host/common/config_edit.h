// SPDX-License-Identifier: MIT
// Writing a few keys back into the player's config file (the window's place
// at the end of a run) without touching anything else in it: the other
// lines, the comments and the order stay as the player left them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using ConfigKeys = std::vector<std::pair<std::string, std::string>>;

// `text` with each KEY of `keys` set in [section]: its line (every line of
// that key in the section) gets the new value and keeps a comment after it;
// a key without a line is added at the end of the section, a missing section
// at the end of the text. Names are matched in any letter case.
std::string SetConfigKeys(std::string_view text, std::string_view section, const ConfigKeys& keys);

// The same on a file, which is created (with its folders) when missing, and
// replaced whole so that a crash cannot leave half of it.
bool WriteConfigKeys(const std::string& path, std::string_view section, const ConfigKeys& keys,
                     std::string& why);
