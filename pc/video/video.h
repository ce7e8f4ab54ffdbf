// SPDX-License-Identifier: MIT
// The VGA and its BIOS: modes, the DAC, the text cursor, INT 10h.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "pc/pc.h"

void ResetVideo();  // mode 3, text palette, cleared screen
void SetVideoMode(uint8_t mode, bool clear);
void BumpDisplayGeneration();
// Called at each change of the display, when set (the pacing report sets it
// while it collects, so that a change ends a quiet stretch of polls). A hook
// rather than a call, so that the display knows nothing of the clock above it.
void OnDisplayChange(void (*hook)());
uint8_t* DacEntries();  // the live 768-byte table
// Default palettes of the adapter, as a mode set loads them.
void LoadDefaultPalette(VideoMode mode);
// Index into the DAC of text attribute colour 0..15 (the attribute
// controller's power-on mapping: 0-5, 20, 7, 56-63).
uint8_t TextColourDacIndex(uint8_t colour);
// INT 10h, the video BIOS.
void VideoInterrupt(Registers& r);
// Where the BIOS keeps the text cursor (also the console's cursor).
void SetTextCursor(int column, int row);
