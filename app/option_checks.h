// SPDX-License-Identifier: MIT
// The checks of the port's options: CLI11 validators (their names show the
// allowed values in --help, their messages say why a value is refused), and
// the checks of options together. Every message is "WHAT: why" for the
// "zelkaroo: " prefix.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "pc/machine.h"

// The smallest window: one 320x240 screen.
inline constexpr int FrameMinWidth = 320, FrameMinHeight = 240;

// A whole number in decimal digits from `low` to `high`: no sign (which
// would wrap around in an unsigned field), no exponent, no hex.
CLI::Validator Whole(uint64_t low, uint64_t high);
// Milliseconds in decimal digits with an optional fraction.
CLI::Validator Milliseconds(double low, double high);
CLI::Validator OneOf(std::initializer_list<const char*> words);
// WxH with each side within the bounds.
CLI::Validator Size(int minWidth, int minHeight, int maxWidth, int maxHeight);
// X,Y on the desktop (either may be negative: left of or above the primary).
CLI::Validator Position();
// --mem: what fits below the display memory.
extern const CLI::Validator MemoryKiB;
// An existing folder.
extern const CLI::Validator Folder;
// A folder, or a name where nothing is yet: the first file saved there makes
// it (the screenshots' folder, which a printed config names before any
// screenshot was taken).
extern const CLI::Validator FolderToMake;

// --farewell: key, off, or seconds (a whole number or with up to three
// decimals, at most an hour; 0 is off).
CLI::Validator FarewellHold();

bool ParseSize(const std::string& text, int& width, int& height);
// --farewell's word as MachineOptions::farewellMs (FarewellUntilKey, 0 for
// off, or milliseconds).
bool ParseFarewell(const std::string& text, int& ms);
bool ParsePosition(const std::string& text, int& x, int& y);

// Options of the command line that contradict each other; "" when all is well.
// May adjust `cli` (a replay has no time-out unless asked for one).
std::string CheckCommandLine(const CLI::App& app, MachineOptions& cli);
// The settings in effect (file and command line) that cannot work together.
std::string CheckSettings(const MachineOptions& options);
