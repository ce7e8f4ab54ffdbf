// SPDX-License-Identifier: MIT
// The checks of the port's options: the checks of one value (their ranges
// show the allowed values in --help, their messages say why a value is
// refused), and the checks of options together. Every message is
// "WHAT: why" for the "zelkaroo: " prefix.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "app/option_table.h"

// The smallest window: one 320x240 screen.
inline constexpr int FrameMinWidth = 320, FrameMinHeight = 240;

// A whole number in decimal digits from `low` to `high`: no sign (which
// would wrap around in an unsigned field), no exponent, no hex.
ValueCheck Whole(uint64_t low, uint64_t high);
// Milliseconds in decimal digits with an optional fraction.
ValueCheck Milliseconds(double low, double high);
ValueCheck OneOf(std::initializer_list<const char*> words);
// WxH with each side within the bounds.
ValueCheck Size(int minWidth, int minHeight, int maxWidth, int maxHeight);
// X,Y on the desktop (either may be negative: left of or above the primary).
ValueCheck Position();
// --mem: what fits below the display memory.
ValueCheck MemoryKiB();
// An existing folder.
ValueCheck Folder();
// A folder, or a name where nothing is yet: the first file saved there makes
// it (the screenshots' folder, which a printed config names before any
// screenshot was taken).
ValueCheck FolderToMake();

// --farewell: key, off, or seconds (a whole number or with up to three
// decimals, at most an hour; 0 is off).
ValueCheck FarewellTime();

bool ParseSize(const std::string& text, int& width, int& height);
// --farewell's word as HostOptions::farewellMs (FarewellUntilKey, 0 for off,
// or milliseconds); false for a word it is not.
bool ParseFarewell(const std::string& text, int& ms);
bool ParsePosition(const std::string& text, int& x, int& y);

// Whether the command line gave the option of that name.
using GivenOption = std::function<bool(const std::string& name)>;

// Options of the command line that contradict each other; "" when all is well.
std::string CheckCommandLine(const GivenOption& given, const Settings& cli);
// The settings in effect (file and command line) that cannot work together.
std::string CheckSettings(const Settings& settings);
