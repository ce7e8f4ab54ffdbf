// SPDX-License-Identifier: MIT
// The program-wide settings and the game's off-screen buffers: plain
// variables kept for the whole run, set by the start-up checks and the main
// sequence and read everywhere.
#pragma once

#include <cstdint>

#include "program/vga/vga.h"

// The speed level, 0..9 (shown as 1..10); every run starts at StartGameSpeed.
extern uint8_t GameSpeed;
inline constexpr uint8_t StartGameSpeed = 2;
extern bool WaveMode;
extern bool UseFontFile;
extern bool SkipTitleImage;
extern int16_t WaveTable[64];
extern BufferSegment BackdropBuffer;
extern BufferSegment WaveBuffer;
