// SPDX-License-Identifier: MIT
#include "program/game/settings.h"

// Defines the run-wide settings and buffers with their starting values.
uint8_t GameSpeed = StartGameSpeed;
bool WaveMode = false;
bool UseFontFile = false;
bool SkipTitleImage = false;
int16_t WaveTable[64];
// Eaten pills are erased by copying from here.
BufferSegment BackdropBuffer = 0;
BufferSegment WaveBuffer = 0;
