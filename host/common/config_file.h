// SPDX-License-Identifier: MIT
// The config file's format: what a player keeps from one run to the next,
// written by hand in the INI form, read with inih, and a few keys written
// back into it (the window's place at the end of a run) without touching
// anything else.
//
//   # a comment (also ; at the start of a line, or after a space)
//   [window]
//   fullscreen = no
//   scaler = sharp
//
// Sections and keys are those --print-config writes. This module reads the
// file into its lines; app/config_keys.h checks each one against the option
// it stands for, and app/options.cpp applies it under the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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

// Lines longer than this are refused (and skipped): room for the longest
// path a system takes, with its key.
inline constexpr size_t MaxConfigLine = 8192;
// A file larger than this is no settings file.
inline constexpr uint64_t MaxConfigFile = 1 << 20;

ConfigText ParseConfigText(std::string_view text, const std::string& fileName);

// Reads `path`, a regular file (or a link to one) or /dev/null, the empty
// file. Anything else (a folder, a named pipe, a device) is not opened.
// Unless it was read, `why` says why not.
enum class ConfigFile : uint8_t { Read, Missing, NotAFile, Unreadable };
ConfigFile ReadConfigFile(const std::string& path, ConfigText& out, std::string& why);

using ConfigKeys = std::vector<std::pair<std::string, std::string>>;

// `text` with each KEY of `keys` set in [section]: its line (every line of
// that key in the section) gets the new value and keeps a comment after it;
// a key without a line is added at the end of the section, a missing section
// at the end of the text. Names are matched in any letter case.
std::string SetConfigKeys(std::string_view text, std::string_view section, const ConfigKeys& keys);

// The same on a file, which is created (with its folders) when missing, and
// replaced whole so that a crash cannot leave half of it. A config file that
// is a symbolic link stays one: the file it leads to is replaced, with its
// permissions. A path that is no regular file is refused.
bool WriteConfigKeys(const std::string& path, std::string_view section, const ConfigKeys& keys,
                     std::string& why);
