// SPDX-License-Identifier: MIT
// The VGA and its BIOS: the two modes the game uses (80x25 colour text and
// 320x200 in 256 colours), the DAC colour table with the adapter's power-on
// palettes, INT 10h, and the picture the host shows.
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pc/bus/memory.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/video/console.h"
#include "pc/video/video.h"

namespace {

struct VideoState {
    VideoMode mode = VideoMode::Text;
    std::array<uint8_t, 768> dac{};
};
VideoState Video;
// Counts every change of the display. It only ever grows (a new run does
// not reset it), so two different pictures never share a number.
uint64_t Generation = 0;
void (*DisplayChanged)() = nullptr;

// The attribute controller's power-on mapping of the 16 text colours onto
// DAC entries: the EGA's colour numbers, brown at 20 and the bright ones at
// 56..63. The VGA keeps the EGA's 64 colours in DAC entries 0..63.
constexpr uint8_t TextColourToDac[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// EGA colour number (bits: 0 blue, 1 green, 2 red at 2/3 intensity; 3, 4, 5
// the same at 1/3) to 6-bit red, green, blue.
void EgaColour(int n, uint8_t* rgb) {
    rgb[0] = static_cast<uint8_t>(((n >> 2) & 1) * 42 + ((n >> 5) & 1) * 21);
    rgb[1] = static_cast<uint8_t>(((n >> 1) & 1) * 42 + ((n >> 4) & 1) * 21);
    rgb[2] = static_cast<uint8_t>((n & 1) * 42 + ((n >> 3) & 1) * 21);
}

// The 256-colour mode's power-on palette: the 16 text colours, a grey ramp,
// then nine rings of 24 hues (three brightnesses, each at full, medium and
// low saturation), then eight blacks.
void LoadGraphicsPalette(uint8_t* dac) {
    for (int k = 0; k < 16; ++k) EgaColour(TextColourToDac[k], dac + k * 3);
    constexpr uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int k = 0; k < 16; ++k) std::memset(dac + (16 + k) * 3, greys[k], 3);
    // Intensity levels of each ring, from the hue's weakest to its full value.
    constexpr uint8_t levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    // Around the wheel from blue: blue, magenta, red, yellow, green, cyan.
    // Each hue gives the level number (0..4) of red, green and blue.
    constexpr uint8_t wheel[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
    };
    for (int ring = 0; ring < 9; ++ring) {
        for (int hue = 0; hue < 24; ++hue) {
            uint8_t* e = dac + (32 + ring * 24 + hue) * 3;
            for (int c = 0; c < 3; ++c) e[c] = levels[ring][wheel[hue][c]];
        }
    }
    std::memset(dac + 248 * 3, 0, 8 * 3);
}

void LoadTextPalette(uint8_t* dac) {
    std::memset(dac, 0, 768);
    for (int n = 0; n < 64; ++n) EgaColour(n, dac + n * 3);
}

// A DAC entry as the host shows it: 0xFFRRGGBB, each 6-bit value widened.
uint32_t HostColour(const uint8_t* entry) {
    return 0xFF000000u | uint32_t{DacTo8Bit(entry[0] & 0x3F)} << 16 |
           uint32_t{DacTo8Bit(entry[1] & 0x3F)} << 8 | DacTo8Bit(entry[2] & 0x3F);
}

// The cell's ninth column: blank, except that the line-drawing characters
// C0h..DFh repeat their eighth so that frames join up, as on a VGA.
bool NinthColumnRepeats(uint8_t c) {
    return c >= 0xC0 && c <= 0xDF;
}

void RenderText(std::vector<uint32_t>& pixels, bool showCursor) {
    uint32_t colours[16];
    for (int k = 0; k < 16; ++k) colours[k] = HostColour(Video.dac.data() + TextColourToDac[k] * 3);
    const uint8_t* font = MemoryAt(VideoRomSegment, RomFont8x16Offset);
    const uint8_t* screen = MemoryAt(TextScreenSegment, 0);
    int cursorColumn = 0, cursorRow = 0;
    TextCursorPosition(cursorColumn, cursorRow);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            uint8_t c = screen[(row * 80 + column) * 2];
            uint8_t attribute = screen[(row * 80 + column) * 2 + 1];
            // Bit 7 asks for blinking, which a still picture leaves out; the
            // background then has eight colours, as on the BIOS's default.
            uint32_t fg = colours[attribute & 0x0F];
            uint32_t bg = colours[(attribute >> 4) & 0x07];
            bool cursorHere = showCursor && column == cursorColumn && row == cursorRow;
            for (int line = 0; line < 16; ++line) {
                bool cursorLine = cursorHere && (line == 13 || line == 14);
                uint8_t bits = cursorLine ? 0xFF : font[c * 16 + line];
                uint32_t* out = pixels.data() + (row * 16 + line) * 720 + column * 9;
                for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
                bool ninth = cursorLine || (NinthColumnRepeats(c) && (bits & 1));
                out[8] = ninth ? fg : bg;
            }
        }
    }
}

}  // namespace

uint8_t TextColourDacIndex(uint8_t colour) {
    return TextColourToDac[colour & 0x0F];
}

uint8_t* DacEntries() {
    return Video.dac.data();
}
const uint8_t* DacTable() {
    return Video.dac.data();
}
VideoMode CurrentVideoMode() {
    return Video.mode;
}
uint64_t DisplayGeneration() {
    return Generation;
}
void BumpDisplayGeneration() {
    ++Generation;
    if (DisplayChanged) DisplayChanged();
}

void OnDisplayChange(void (*hook)()) {
    DisplayChanged = hook;
}

void LoadDefaultPalette(VideoMode mode) {
    if (mode == VideoMode::Graphics) {
        LoadGraphicsPalette(Video.dac.data());
    } else {
        LoadTextPalette(Video.dac.data());
    }
    BumpDisplayGeneration();
}

void SetTextCursor(int column, int row) {
    uint8_t* p = MemoryAt(BiosDataSegment, BdaCursorPosition);
    p[0] = static_cast<uint8_t>(column);
    p[1] = static_cast<uint8_t>(row);
    BumpDisplayGeneration();
}

void TextCursorPosition(int& column, int& row) {
    const uint8_t* p = MemoryAt(BiosDataSegment, BdaCursorPosition);
    column = p[0];
    row = p[1];
}

void SetVideoMode(uint8_t mode, bool clear) {
    if (mode == 0x13) {
        Video.mode = VideoMode::Graphics;
        if (clear) std::memset(MemoryAt(VgaSegment, 0), 0, 0x10000);
        *MemoryAt(BiosDataSegment, BdaCharHeight) = 8;
    } else if (mode == 0x03) {
        Video.mode = VideoMode::Text;
        if (clear) {
            uint8_t* text = MemoryAt(TextScreenSegment, 0);
            for (int i = 0; i < 0x8000; i += 2) {
                text[i] = ' ';
                text[i + 1] = 0x07;
            }
            ConsoleMirrorLineBreakForClear();
        }
        *MemoryAt(BiosDataSegment, BdaCharHeight) = 16;
    } else {
        return;  // no other mode is built into this adapter
    }
    *MemoryAt(BiosDataSegment, BdaVideoMode) = mode;
    WriteWord(BiosDataSegment, BdaColumns, mode == 0x03 ? 80 : 40);
    *MemoryAt(BiosDataSegment, BdaRowsMinusOne) = 24;
    SetTextCursor(0, 0);
    LoadDefaultPalette(Video.mode);
}

void ResetVideo() {
    Video = VideoState{};
    SetVideoMode(0x03, true);
}

namespace {

void SetDacBlock(const Registers& r) {
    const uint8_t* source = MemoryAt(r.es, r.dx);
    for (uint32_t k = 0; k < r.cx; ++k) {
        uint32_t entry = (uint32_t{r.bx} + k) & 0xFF;
        for (int c = 0; c < 3; ++c) Video.dac[entry * 3 + c] = source[k * 3 + c] & 0x3F;
    }
    BumpDisplayGeneration();
}

void ReadDacBlock(const Registers& r) {
    uint8_t* target = MemoryAt(r.es, r.dx);
    for (uint32_t k = 0; k < r.cx; ++k) {
        uint32_t entry = (uint32_t{r.bx} + k) & 0xFF;
        for (int c = 0; c < 3; ++c) target[k * 3 + c] = Video.dac[entry * 3 + c];
    }
}

void FontInformation(Registers& r) {
    FarPointer p;
    switch (r.bh()) {
        case 0:
            p = GetVector(0x1F);
            break;
        case 1:
            p = GetVector(0x43);
            break;
        case 3:
            p = FarPointer{RomFont8x8Offset, VideoRomSegment};
            break;
        case 4:
            p = FarPointer{RomFont8x8Offset + 0x400, VideoRomSegment};
            break;
        case 6:
            p = FarPointer{RomFont8x16Offset, VideoRomSegment};
            break;
        default:
            return;  // no 8x14 or 9-dot tables in this ROM
    }
    r.es = p.segment;
    r.bp = p.offset;
    r.cx = *MemoryAt(BiosDataSegment, BdaCharHeight);
    r.dx = static_cast<uint16_t>((r.dx & 0xFF00) | 24);
}

}  // namespace

void VideoInterrupt(Registers& r) {
    switch (r.ah()) {
        case 0x00:
            SetVideoMode(r.al() & 0x7F, (r.al() & 0x80) == 0);
            break;
        case 0x02:
            SetTextCursor(r.dx & 0xFF, r.dx >> 8);
            break;
        case 0x03: {
            int column = 0, row = 0;
            TextCursorPosition(column, row);
            r.dx = static_cast<uint16_t>(row << 8 | column);
            r.cx = 0x0D0E;
            break;
        }
        case 0x0F:
            r.ax = static_cast<uint16_t>(ReadWord(BiosDataSegment, BdaColumns) << 8 |
                                         *MemoryAt(BiosDataSegment, BdaVideoMode));
            r.bx &= 0x00FF;
            break;
        case 0x10:
            if (r.al() == 0x10) {
                uint8_t* e = Video.dac.data() + (r.bx & 0xFF) * 3;
                e[0] = (r.dx >> 8) & 0x3F;
                e[1] = (r.cx >> 8) & 0x3F;
                e[2] = r.cx & 0x3F;
                BumpDisplayGeneration();
            } else if (r.al() == 0x12) {
                SetDacBlock(r);
            } else if (r.al() == 0x15) {
                const uint8_t* e = Video.dac.data() + (r.bx & 0xFF) * 3;
                r.dx = static_cast<uint16_t>((r.dx & 0x00FF) | e[0] << 8);
                r.cx = static_cast<uint16_t>(e[1] << 8 | e[2]);
            } else if (r.al() == 0x17) {
                ReadDacBlock(r);
            }
            break;
        case 0x11:
            if (r.al() == 0x30) FontInformation(r);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// What the host shows.

void ConvertPicture(const uint8_t* picture, const uint8_t* dac, uint32_t* out) {
    uint32_t lookup[256];
    for (int i = 0; i < 256; ++i) lookup[i] = HostColour(dac + i * 3);
    // Eight pixels a round: one 8-byte load of indices, eight table loads,
    // and (with SSE2) two 16-byte stores instead of eight small ones; the
    // stores are what limits a plain loop.
    for (int i = 0; i < 64000; i += 8) {
#if defined(__SSE2__)
        uint64_t w;  // x86: little-endian, picture[i] in the low byte
        std::memcpy(&w, picture + i, 8);
        auto at = [&](int shift) {
            return _mm_cvtsi32_si128(static_cast<int>(lookup[(w >> shift) & 0xFF]));
        };
        __m128i low = _mm_unpacklo_epi64(_mm_unpacklo_epi32(at(0), at(8)),
                                         _mm_unpacklo_epi32(at(16), at(24)));
        __m128i high = _mm_unpacklo_epi64(_mm_unpacklo_epi32(at(32), at(40)),
                                          _mm_unpacklo_epi32(at(48), at(56)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), high);
#else
        for (int k = 0; k < 8; ++k) out[i + k] = lookup[picture[i + k]];
#endif
    }
}

void RenderScreen(std::vector<uint32_t>& pixels, int& width, int& height, bool showCursor) {
    if (Video.mode == VideoMode::Graphics) {
        width = 320;
        height = 200;
        pixels.resize(64000);
        ConvertPicture(MemoryAt(VgaSegment, 0), Video.dac.data(), pixels.data());
        return;
    }
    width = 720;
    height = 400;
    pixels.resize(720 * 400);
    RenderText(pixels, showCursor);
}
