// SPDX-License-Identifier: MIT
// Bitmap text: glyphs drawn a pixel at a time into a 320x200 buffer, each
// glyph row in its own colour of the ramp, with four style switches.
//
// This module has its own pixel write and row table instead of the VGA
// module's, so it can drop what falls outside the picture: two of the game's
// texts reach one pixel past the bottom row or the right edge.
#include "program/text/text.h"

#include <array>
#include <bit>
#include <cstring>

TextPosition TextCursor;
uint8_t ColorRamp[16] = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
uint8_t TextStyle[4];
FarPointer RomFont8x16;
FarPointer RomFont8x8;
uint16_t FontBlock = 0;
uint16_t TextRowOffset[200];

namespace {

constexpr uint16_t FontBlockBytes = 4096;

FarPointer RomFontPointer(uint8_t which) {
    Registers r;
    r.ax = 0x1130;
    r.bx = static_cast<uint16_t>(which << 8);
    Interrupt(0x10, r);
    return FarPointer{r.bp, r.es};
}

// Where glyph c of a kind begins, and its height; false for a kind that
// draws nothing. Kind 3 would read 8-row glyphs from a second loaded font,
// but nothing in the game ever loads one or draws with it, so it draws
// nothing here (the cursor still moves 8 rows, as for any 8-row kind).
// Kind 4 before a font is loaded has no glyphs either.
bool GlyphSource(FontKind kind, uint8_t c, FarPointer& glyph, int& height) {
    switch (kind) {
        case 1:
            glyph = RomFont8x8;
            height = 8;
            break;
        case 2:
            glyph = RomFont8x16;
            height = 16;
            break;
        case 4:
            if (FontBlock == 0) return false;
            glyph = FarPointer{0, FontBlock};
            height = 16;
            break;
        default:
            return false;
    }
    glyph.offset = static_cast<uint16_t>(glyph.offset + c * height);
    return true;
}

// A glyph row's 8 bits as 8 bytes in memory order, 0xFF where a bit is set
// (the top bit is the leftmost pixel).
constexpr std::array<uint64_t, 256> GlyphRowMasks() {
    std::array<uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int i = 0; i < 8; ++i) {
            if (!(bits & (0x80 >> i))) continue;
            const int byte = std::endian::native == std::endian::little ? i : 7 - i;
            masks[bits] |= uint64_t{0xFF} << (8 * byte);
        }
    }
    return masks;
}
constexpr std::array<uint64_t, 256> GlyphRowMask = GlyphRowMasks();

// The text module's pixel write. Columns past 319 and rows past 199 are
// dropped, never wrapped into the next row. Returns the pixels written.
// `picture` is the buffer's first byte: every kept pixel lies within its
// 64000 bytes, so the segment is resolved once per glyph, not per pixel.
uint32_t TextPixel(uint32_t x, uint32_t y, uint8_t colour, uint8_t* picture) {
    if (x > 319 || y > 199) return 0;
    picture[TextRowOffset[y] + x] = colour;
    return 1;
}

// One glyph cell, for DrawText; answers the pixels written. Coordinates are
// taken wide so that a cell running off the right edge is dropped there
// instead of wrapping round to column 0.
uint32_t DrawGlyph(uint32_t x, uint32_t y, uint8_t c, FontKind kind, BufferSegment buffer) {
    FarPointer glyph;
    int height = 0;
    if (!GlyphSource(kind, c, glyph, height)) return 0;

    uint8_t* const picture = MemoryAt(buffer, 0);
    uint8_t rows[16];
    const uint8_t* const shapes = MemoryAt(glyph);
    for (int r = 0; r < height; ++r) rows[r] = shapes[r];
    const bool slant = TextStyle[Slant] != 0;
    const bool bold = TextStyle[Bold] == 1;
    const bool underline = TextStyle[Underline] == 1;
    const bool strike = TextStyle[StrikeThrough] == 1;
    // An 8-row glyph takes every second ramp entry for its rows, but its
    // lines use entries 7 and 4 directly.
    const int rampStep = height == 8 ? 2 : 1;
    const int strikeRow = height == 8 ? 4 : 7;

    uint32_t written = 0;
    if (!slant && !bold && !underline && !strike) {
        // Plain text (the score): each pixel is written at most once, so the
        // order of the writes cannot show and whole rows go at a time; a row
        // of the cell that lies inside the picture is one masked 8-byte
        // store.
        for (int r = 0; r < height && y + r <= 199; ++r) {
            uint8_t* row = picture + TextRowOffset[y + r];
            const uint8_t colour = ColorRamp[r * rampStep];
            if (x + 7 <= 319) {
                const uint64_t mask = GlyphRowMask[rows[r]];
                uint64_t bytes = 0;
                std::memcpy(&bytes, row + x, 8);
                bytes = (bytes & ~mask) | (mask & (colour * 0x0101010101010101ull));
                std::memcpy(row + x, &bytes, 8);
                written += static_cast<uint32_t>(std::popcount(rows[r]));
                continue;
            }
            for (int i = 0; i < 8 && x + i <= 319; ++i) {
                if (rows[r] & (0x80 >> i)) {
                    row[x + i] = colour;
                    ++written;
                }
            }
        }
        return written;
    }
    // Column by column, top to bottom, the line pixels after each column: a
    // later write wins where pixels meet, as on the original.
    for (int i = 0; i < 8; ++i) {
        const uint8_t mask = static_cast<uint8_t>(0x80 >> i);
        for (int r = 0; r < height; ++r) {
            if (!(rows[r] & mask)) continue;
            const uint8_t colour = ColorRamp[r * rampStep];
            const uint32_t shift = slant ? static_cast<uint32_t>((height - 1 - r) / 2) : 0;
            const uint32_t px = x + i + shift;
            const uint32_t py = y + r;
            written += TextPixel(px, py, colour, picture);
            if (bold) written += TextPixel(px + 1, py, colour, picture);
        }
        if (underline) {
            written += TextPixel(x + i, y + height - 1, ColorRamp[height - 1], picture);
        }
        if (strike) {
            written += TextPixel(x + i, y + strikeRow, ColorRamp[strikeRow], picture);
        }
    }
    return written;
}

void Announce(BufferSegment buffer, uint32_t pixels) {
    if (buffer == VgaScreen && pixels != 0) DisplayWritten(pixels);
}

// sixteenths / 16 to the nearest integer, a value exactly half-way going to
// the even neighbour.
int RoundSixteenths(int sixteenths) {
    const int below = sixteenths >= 0 ? sixteenths / 16 : -((15 - sixteenths) / 16);
    const int fraction = sixteenths - 16 * below;  // 0..15
    if (fraction > 8) return below + 1;
    if (fraction < 8) return below;
    return below % 2 == 0 ? below : below + 1;
}

}  // namespace

void TextLoad() {
    TextCursor = TextPosition{};
    for (uint8_t& c : ColorRamp) c = 15;
    for (uint8_t& s : TextStyle) s = 0;
    RomFont8x16 = RomFont8x8 = FarPointer{};
    FontBlock = 0;
    for (uint16_t& o : TextRowOffset) o = 0;
}

void InitText() {
    RomFont8x16 = RomFontPointer(6);
    RomFont8x8 = RomFontPointer(3);
    TextCursor = TextPosition{0, 0};
    for (uint8_t& s : TextStyle) s = 0;
    for (uint16_t y = 0; y < 200; ++y) TextRowOffset[y] = static_cast<uint16_t>(y * 320);
}

void SetTextPos(uint16_t x, uint16_t y) {
    TextCursor = TextPosition{x, y};
}

void SetTextStyle(uint8_t index, uint8_t value) {
    if (index < 4) TextStyle[index] = value;
}

void SetColorRamp(uint8_t colour) {
    for (uint8_t& entry : ColorRamp) entry = colour;
}

// 16 steps from `from` towards `to`, stopping one step short of `to`. The
// step is a whole number of sixteenths, so every entry is exact before the
// rounding: counted here in sixteenths.
void MakeColorRamp(uint8_t from, uint8_t to) {
    const int step = static_cast<int>(to) - static_cast<int>(from);
    for (int k = 0; k < 16; ++k) {
        ColorRamp[k] = static_cast<uint8_t>(RoundSixteenths(16 * from + step * k));
    }
}

void DrawText(std::string_view text, FontKind kind, BufferSegment buffer) {
    if (text.empty()) return;
    if (text.size() > 255) text = text.substr(0, 255);  // a string holds at most 255
    uint32_t written = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        const uint32_t x = TextCursor.x + 8 * static_cast<uint32_t>(k);
        written += DrawGlyph(x, TextCursor.y, static_cast<uint8_t>(text[k]), kind, buffer);
    }
    Announce(buffer, written);
    if (kind == 1 || kind == 3) TextCursor.y = static_cast<uint16_t>(TextCursor.y + 8);
    if (kind == 2 || kind == 4) TextCursor.y = static_cast<uint16_t>(TextCursor.y + 16);
}

// The block stays taken whatever happens to the file. When the file cannot
// be opened there is no handle, so there is nothing to read or close: the
// result is simply false.
bool LoadFont(std::string_view fileName) {
    if (FontBlock == 0) FontBlock = HeapAllocate(FontBlockBytes);
    DosHandle handle = 0;
    if (DosOpen(fileName, DosAccess::Read, handle) != 0) return false;
    uint32_t got = 0;
    const bool read = DosRead(handle, MemoryAt(FontBlock, 0), FontBlockBytes, got) == 0;
    const bool closed = DosClose(handle) == 0;
    return read && closed && got == FontBlockBytes;
}

void FreeFont() {
    if (FontBlock == 0) return;
    DosFree(FontBlock);
    FontBlock = 0;
}
