// SPDX-License-Identifier: MIT
// The host key table inside the window backend: SDL's positional scancodes as
// the make codes of a PC keyboard (scan code set 1).
#pragma once

#include <SDL.h>

#include <cstdint>

// The make code of a key and whether the keyboard sends E0h before it; false
// for keys the PC keyboard has no single code for (Pause, media keys).
bool Set1CodeForScancode(SDL_Scancode scancode, uint8_t& make, bool& extended);
