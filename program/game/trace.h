// SPDX-License-Identifier: MIT
// The play record of --trace: one CSV line per frame of play, so that a
// player's strange game can be reported and the motion rules checked from
// outside the program. Nothing is written when --trace was not given.
//
// The main sequence calls TraceGameStart once per game, right after the game
// setup has placed the first pill (that game's frame 0), and TraceFrame at the
// end of step 12 of every frame (after SteerWorm), with the state as it
// stands then.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view TraceHeader =
    "game,frame,WormX_hex,WormX,WormY_hex,WormY,Confusion_hex,Confusion,Heading_hex,Heading,"
    "WormLength,TargetLength,PillX,PillY,PillKind,Crashed,Left,Right";

// Opens the file on the first call of the run (writing the header), counts
// the games from 1 and writes the new game's frame 0 (both arrows 0).
void TraceGameStart();
// The module's variables as the program is loaded (every run starts so).
void TraceLoad();
// Writes the next frame's line; Left and Right are what SteerWorm read.
void TraceFrame();

// The line of the current game state, without the line end. A _hex column is
// a Real48's six bytes in memory order (the exponent byte first) as 12 hex
// digits, or Heading's 32-bit pattern as 8; the others are decimal with
// enough digits to read the value back exactly.
std::string FormatTraceLine(uint32_t game, uint32_t frame, bool left, bool right);
