// SPDX-License-Identifier: MIT
// The 320x200 256-colour picture, off-screen buffers and pixel operations,
// the DAC colour table, the vertical retrace and the fades.
//
// A picture is 64000 bytes, one colour index per pixel, rows top to bottom;
// pixel (x, y) is byte y * 320 + x. A buffer is named by the segment at which
// its 64000 bytes begin. Nothing here clips: callers keep x in 0..319 and y
// in 0..199.
#pragma once

#include <cstdint>

using BufferSegment = uint16_t;

inline constexpr BufferSegment VgaScreen = 0xA000;
inline constexpr uint32_t PictureBytes = 64000;

extern uint16_t RowOffset[200];
extern BufferSegment DrawBuffer;

// The module's variables as the program is loaded (every run starts so).
void VgaLoad();
void InitGraphics();
void SetGraphicsMode();
void SetTextMode();
void AllocDrawBuffer();
void FreeDrawBuffer();

void ClearBuffer(BufferSegment buffer, uint8_t colour);
void CopyBuffer(BufferSegment source, BufferSegment destination);
void PutPixel(uint16_t x, uint16_t y, uint8_t colour, BufferSegment buffer);
uint8_t GetPixel(uint16_t x, uint16_t y, BufferSegment buffer);
void FillSpan(uint16_t x1, uint16_t x2, uint16_t y, uint8_t colour, BufferSegment buffer);
// Host pointer to the first byte of a buffer.
uint8_t* BufferBytes(BufferSegment buffer);
// Copies `count` bytes at byte `offset` of source to the same place of
// destination (the game's partial restores from the backdrop).
void CopyBytes(BufferSegment source, BufferSegment destination, uint16_t offset, uint16_t count);

void WaitRetrace();

// --- Colour table and fades ------------------------------------------------
extern uint8_t SavedPalette[768];

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void GetDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
void SavePalette();
void BlackPalette();
void FadeIn(uint8_t delay);
void FadeOut(uint8_t delay);
