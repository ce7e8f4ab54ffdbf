// The player's backend: an SDL2 window, keyboard and sound in real time.
// This header names no SDL type; only platform/sdl/*.cpp include SDL.
#pragma once

#include <memory>

#include "platform/machine.h"

std::unique_ptr<Host> CreateWindowHost(const MachineOptions& options);

// The host key table: set-1 make code (and whether E0h comes first) of an
// SDL key, by SDL's scancode name ("Left", "Keypad 4", ...); false for a key
// the PC keyboard has no code for. For tests of the table.
bool Set1CodeForKeyName(const char* sdlScancodeName, uint8_t& make, bool& extended);
