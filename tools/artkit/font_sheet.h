// SPDX-License-Identifier: MIT
// The game's font file (256 glyphs of 8 x 16, one byte per row, bit 7 the
// leftmost pixel, glyph c at bytes 16c .. 16c + 15) and the two sheets it is
// edited in: a text sheet and a PNG sheet.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "indexed_image.h"

inline constexpr int GlyphRows = 16;
inline constexpr int GlyphCount = 256;
using FontBytes = std::array<uint8_t, GlyphRows * GlyphCount>;

// Text sheet: for each glyph a line "glyph 0xNN" (anything may follow), then
// its 16 rows of 8 characters, '#' a set pixel and '.' a clear one. Lines
// starting with ';' and empty lines are ignored. Every glyph 0x00..0xFF
// appears exactly once, in any order.
bool ParseFontText(const std::string& text, FontBytes& font, std::string& error);
std::string FontToText(const FontBytes& font);

// PNG sheet: 16 x 16 cells, glyph c in column c % 16 and row c / 16; a
// pixel is set when it is light (red + green + blue at least 3 * 128).
// With `grid`, cells are parted by one-pixel lines (a 145 x 273 sheet
// instead of 128 x 256); `scale` multiplies everything.
IndexedImage FontToSheet(const FontBytes& font, bool grid, int scale);
bool SheetToFont(const RgbImage& sheet, FontBytes& font, std::string& error);

// Code page 437 character c as UTF-8 (for the names in the text sheet).
std::string Cp437Name(uint8_t c);
