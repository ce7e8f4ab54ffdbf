// SPDX-License-Identifier: MIT
// Bitmap text drawn pixel by pixel into a 320x200 buffer, from the video
// BIOS's character shapes or from the font file, with a colour per glyph row
// and four style switches. Only a glyph's set pixels are drawn; pixels that
// would fall outside the picture are dropped.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/pc.h"
#include "program/vga/vga.h"

// 1: ROM 8x8, 2: ROM 8x16, 3: an 8-row loaded font, 4: the font file (8x16).
using FontKind = uint8_t;

struct TextPosition {
    uint16_t x = 0;
    uint16_t y = 0;
};

extern TextPosition TextCursor;
extern uint8_t ColorRamp[16];
// Style switches: 0 Slant (any non-zero), 1 Bold, 2 Underline, 3 StrikeThrough (value 1).
extern uint8_t TextStyle[4];
extern FarPointer RomFont8x16;
extern FarPointer RomFont8x8;
// The loaded font's 4096 bytes (segment 0 when none is loaded).
extern uint16_t FontBlock;
extern uint16_t TextRowOffset[200];

inline constexpr uint8_t Slant = 0, Bold = 1, Underline = 2, StrikeThrough = 3;

// The module's variables as the program is loaded (every run starts so).
void TextLoad();
void InitText();
void SetTextPos(uint16_t x, uint16_t y);
void SetTextStyle(uint8_t index, uint8_t value);
void SetColorRamp(uint8_t colour);
void MakeColorRamp(uint8_t from, uint8_t to);
// Draws the text (at most 255 characters, code page 437 bytes) at TextCursor,
// then moves the cursor one line down.
void DrawText(std::string_view text, FontKind kind, BufferSegment buffer);
bool LoadFont(std::string_view fileName);
void FreeFont();
