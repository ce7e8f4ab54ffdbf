// SPDX-License-Identifier: MIT
// The playfield picture (built once per run) and the game's palette.
#pragma once

#include <cstdint>

void SetGamePalette();
// Draws the backdrop into DrawBuffer, which must be cleared to colour 0.
void BuildBackdrop();
void BrightenRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t amount);
