// SPDX-License-Identifier: MIT
// Composing a frame of play in DrawBuffer: the score strip and its glow, the
// tail erase, the body, the collision test, the way the frame reaches the
// screen (straight, or bent through WaveBuffer), and the red death flash.
//
// Only what changes is redrawn. Walls and body are told apart by colour
// index alone: 32..63 on the backdrop is a wall, 64..95 in the frame is the
// body, 96..106 the harmless neck, 128..143 the pill.
#include "program/game/frame.h"

#include <cstring>
#include <string_view>

#include "numeric/real48.h"
#include "program/game/game.h"
#include "program/game/startup.h"
#include "program/game/worm.h"
#include "program/text/text.h"

bool Crashed = false;
uint8_t WavePhase = 0;

namespace {

constexpr uint16_t ScoreStripBytes = 8000;  // rows 0..24
constexpr int StartLength = 20;
constexpr int Width = 320;

// Offset of a pixel inside a buffer, y * 320 + x as the game's 16-bit
// arithmetic forms it (the value of RowOffset[y] + x, without reading past
// the table for a row that cannot occur). Positions of the worm stay well
// inside the walls, so the plus of five pixels around one never leaves the
// buffer.
inline int PixelOffset(int x, int y) {
    return static_cast<uint16_t>(y * Width + x);
}

inline uint8_t BodyColour(int k) {
    return static_cast<uint8_t>(64 + (k % 32) + (k <= 10 ? 32 : 0));
}

// The glow's area and the ring of pixels around it that it reads.
constexpr int GlowLeft = 275, GlowRight = 318, GlowTop = 4, GlowBottom = 21;
constexpr int GlowColumns = GlowRight - GlowLeft + 1, GlowRows = GlowBottom - GlowTop + 1;
constexpr int RingColumns = GlowColumns + 2, RingRows = GlowRows + 2;

// The glow is a pure function of the pixels it reads, and those are the same
// in every frame in which the score did not change: the last input and
// result are kept, so such a frame only copies the result back.
struct GlowMemo {
    bool valid = false;
    uint8_t input[RingRows][RingColumns];
    uint8_t output[GlowRows][GlowColumns];
};
GlowMemo LastGlow;

// Every pixel waits for the one above it and the one to its left, so taken
// strictly column by column the pass is one long chain. Any order that keeps
// those two before each pixel gives the very same picture: this one goes
// diagonal by diagonal, and the pixels of one diagonal do not wait for each
// other.
void GlowPass(uint8_t* corner) {
    for (int d = 0; d < GlowColumns + GlowRows - 1; ++d) {
        const int first = d < GlowColumns ? 0 : d - GlowColumns + 1;
        const int last = d < GlowRows ? d : GlowRows - 1;
        for (int i = first; i <= last; ++i) {
            uint8_t* p = corner + i * Width + (d - i);
            const unsigned s = (p[-1] + p[1] + p[-Width] + p[Width]) & 0xFFFF;
            unsigned v = s / 4;
            v -= v != 0;
            *p = static_cast<uint8_t>(v);
        }
    }
}

}  // namespace

void FrameLoad() {
    Crashed = false;
    WavePhase = 0;
    LastGlow.valid = false;
}

void DrawScore() {
    CopyBytes(BackdropBuffer, DrawBuffer, 0, ScoreStripBytes);
    // The digits of WormLength - 20 (0 while the worm is still shorter),
    // padded with zeros to four characters.
    int score = WormLength - StartLength;
    if (score < 0) score = 0;
    char digits[8];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + score % 10);
        score /= 10;
    } while (score > 0);
    while (length < 4) digits[length++] = '0';
    char text[8];
    for (int k = 0; k < length; ++k) text[k] = digits[length - 1 - k];
    // ColorRamp is all 0 during play (the game setup set it): black digits
    // on the top wall, at (276, 5) for the four characters.
    SetTextPos(static_cast<uint16_t>(300 - 6 * length), 5);
    DrawText(std::string_view(text, static_cast<size_t>(length)), GameFontKind(), DrawBuffer);
    ScoreGlow();
}

// In place, x outer: the left and upper neighbours are already the new
// values, the right and lower ones still the old. Rebuilt every frame from
// the restored strip, so the halo never accumulates.
void ScoreGlow() {
    uint8_t* corner = BufferBytes(DrawBuffer) + GlowTop * Width + GlowLeft;
    const uint8_t* ring = corner - Width - 1;
    bool same = LastGlow.valid;
    for (int r = 0; r < RingRows && same; ++r) {
        same = std::memcmp(LastGlow.input[r], ring + r * Width, RingColumns) == 0;
    }
    if (same) {
        for (int r = 0; r < GlowRows; ++r)
            std::memcpy(corner + r * Width, LastGlow.output[r], GlowColumns);
        return;
    }
    for (int r = 0; r < RingRows; ++r)
        std::memcpy(LastGlow.input[r], ring + r * Width, RingColumns);
    GlowPass(corner);
    for (int r = 0; r < GlowRows; ++r)
        std::memcpy(LastGlow.output[r], corner + r * Width, GlowColumns);
    LastGlow.valid = true;
}

// The point just behind this frame's body: the last frame's last point when
// the length did not change. While the worm grows it is the same point each
// frame, already removed. Runs after the pill is drawn, so it can cut a hole
// into the pill for one frame, as it always did.
void TailErase() {
    const TrailPoint tail = Trail[WormLength];
    const int p = PixelOffset(tail.x, tail.y);
    const uint8_t* backdrop = BufferBytes(BackdropBuffer);
    uint8_t* frame = BufferBytes(DrawBuffer);
    for (int d : {0, -1, 1, -Width, Width}) frame[p + d] = backdrop[p + d];
}

// Newest point first, so where pluses overlap the older point stays on top,
// and the body covers the pill. This is the one part of a frame that grows
// with the worm (up to 1498 points), so it is written for speed: the middle
// row of a plus goes out as one 4-byte store whose fourth byte is the pixel
// right of the plus, read just before and written back unchanged. The bytes
// that result are exactly those of five single writes, point by point.
void DrawBody() {
    uint8_t* frame = BufferBytes(DrawBuffer);
    const uint8_t* trail = reinterpret_cast<const uint8_t*>(Trail);
    auto plus = [frame, trail](int k, uint32_t colour) {
        const uint8_t* point = trail + sizeof(TrailPoint) * k;
        const int x = LoadLe16(point);
        uint8_t* p = frame + PixelOffset(x, point[2]);
        const uint32_t row = (colour * 0x010101u) | (uint32_t{p[2]} << 24);
        p[-Width] = static_cast<uint8_t>(colour);
        std::memcpy(p - 1, &row, 4);
        p[Width] = static_cast<uint8_t>(colour);
    };
    const int length = WormLength;
    int k = 0;
    for (; k < length && k <= 10; ++k) plus(k, BodyColour(k));
    for (; k < length; ++k) plus(k, 64 + (k & 31));
}

// The head's rounded position, not drawn yet: two byte reads replace any
// geometry. The body beyond the neck kills; a wall kills even under the
// body; the pill never does.
void CheckCollision() {
    const int p = PixelOffset(RoundToInt(WormX.Value()), RoundToInt(WormY.Value()));
    const uint8_t drawn = BufferBytes(DrawBuffer)[p];
    const uint8_t ground = BufferBytes(BackdropBuffer)[p];
    if (drawn >= 64 && drawn <= 95) Crashed = true;
    if (ground >= 32 && ground <= 63) Crashed = true;
}

// Wave mode bends each row sideways by the table entry of its phase; the
// pixels a shift uncovers keep what WaveBuffer held from earlier frames.
// The phase runs on from game to game and is never reset.
void ShowFrame() {
    if (!WaveMode) {
        CopyBuffer(DrawBuffer, VgaScreen);
        return;
    }
    const uint8_t* frame = BufferBytes(DrawBuffer);
    uint8_t* wave = BufferBytes(WaveBuffer);
    for (int r = 0; r < 200; ++r) {
        const int s = WaveTable[(WavePhase + r) % 64];
        const uint8_t* from = frame + r * Width;
        uint8_t* to = wave + r * Width;
        if (s >= Width || s <= -Width) continue;
        // The library's block move, called rather than inlined: for these
        // 300-odd bytes of varying length an inlined string move is slower.
        if (s >= 0) {
            std::memmove(to + s, from, static_cast<size_t>(Width - s));
        } else {
            std::memmove(to, from - s, static_cast<size_t>(Width + s));
        }
    }
    WavePhase = static_cast<uint8_t>((WavePhase + 1) % 64);
    CopyBuffer(WaveBuffer, VgaScreen);
}

// The last frame stays on the screen; only the worm's colours change: first
// toward pure red one step per pass, then from red down to black.
void DeathFlash() {
    for (int pass = 0; pass < 64; ++pass) {
        for (int i = 64; i <= 127; ++i) {
            uint8_t red, green, blue;
            GetDacEntry(static_cast<uint8_t>(i), red, green, blue);
            if (red < 63) ++red;
            if (green > 0) --green;
            if (blue > 0) --blue;
            SetDacEntry(static_cast<uint8_t>(i), red, green, blue);
        }
        Delay(5);
    }
    for (int j = 0; j < 64; ++j) {
        for (int i = 64; i <= 127; ++i)
            SetDacEntry(static_cast<uint8_t>(i), static_cast<uint8_t>(63 - j), 0, 0);
        Delay(5);
    }
}
