// SPDX-License-Identifier: MIT
// The game's own keyboard interrupt handler and the table of held keys.
//
// KeyHandler sits on interrupt vector 9 and keeps one byte per set-1 scan
// code: 1 while the key is held, 0 when it is not. The rest of the game only
// polls this table; there is no queue of key presses.
#pragma once

#include <cstdint>

// Indexed by set-1 make code; written only by KeyHandler.
extern volatile uint8_t KeyState[128];

// The held test: the one way game code reads KeyState. It is a poll point:
// waiting key bytes reach the handler first, then the entry is loaded anew.
bool KeyHeld(uint8_t scanCode);

// The module's variables as the program is loaded (every run starts so).
void KeyboardLoad();

// Start-up step: empties the BIOS type-ahead buffer, clears KeyState, saves
// vector 9 and puts KeyHandler on it.
void InstallKeyHandler();
// Farewell: empties the type-ahead buffer and puts the saved vector back.
// Every way out of the program does this once (an exit procedure covers the
// stops that do not pass the farewell).
void RemoveKeyHandler();
bool KeyHandlerInstalled();

// The interrupt service routine (public for tests).
void KeyHandler();

// Scan codes the game reads.
namespace Scan {
inline constexpr uint8_t Esc = 1, Digit1 = 2, Digit9 = 10, Digit0 = 11, Minus = 12, Backspace = 14,
                         Q = 16, Y = 21, P = 25, Enter = 28, A = 30, L = 38, Z = 44, X = 45, N = 49,
                         M = 50, Comma = 51, Period = 52, Slash = 53, Alt = 56, Space = 57, Up = 72,
                         Left = 75, Right = 77;
}
