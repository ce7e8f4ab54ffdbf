// SPDX-License-Identifier: MIT
// The video BIOS's character shapes, code page 437, built into the program:
// 256 glyphs of 16 rows and 256 of 8 rows, one byte per row, bit 7 leftmost.
#pragma once

#include <cstdint>

extern const uint8_t RomFont8x16Data[256 * 16];
extern const uint8_t RomFont8x8Data[256 * 8];
