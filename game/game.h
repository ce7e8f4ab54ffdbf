// SPDX-License-Identifier: MIT
// The program's main sequence: start-up, the title, the loop of games, the
// frame loop and the prompts. It owns the game-wide settings.
#pragma once

#include <cstdint>

#include "vga/vga.h"

extern uint8_t GameSpeed;
extern bool WaveMode;
extern int16_t WaveTable[64];
extern BufferSegment BackdropBuffer;
extern BufferSegment WaveBuffer;

// Alt (56) and X (45) both held: the player quits.
bool AltXHeld();
void ReadSpeedKeys();
// The whole program, from the start-up steps to the farewell.
void ZelkarooMain();
