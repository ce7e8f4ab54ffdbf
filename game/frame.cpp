// Composing a frame of play in DrawBuffer: the score strip and its glow, the
// tail erase, the body, the collision test, the way the frame reaches the
// screen (straight, or bent through WaveBuffer), and the red death flash.
//
// Only what changes is redrawn. Walls and body are told apart by colour
// index alone: 32..63 on the backdrop is a wall, 64..95 in the frame is the
// body, 96..106 the harmless neck, 128..143 the pill.
#include "game/frame.h"

#include <cstdio>
#include <cstring>

#include "game/game.h"
#include "game/real48.h"
#include "game/startup.h"
#include "game/worm.h"
#include "text/text.h"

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

}  // namespace

void DrawScore() {
    CopyBytes(BackdropBuffer, DrawBuffer, 0, ScoreStripBytes);
    const int score = WormLength - StartLength;
    char text[8];
    std::snprintf(text, sizeof text, "%04d", score < 0 ? 0 : score);
    const auto length = static_cast<uint16_t>(std::strlen(text));
    // ColorRamp is all 0 during play (the game setup set it): black digits
    // on the top wall.
    SetTextPos(static_cast<uint16_t>(300 - 6 * length), 5);
    DrawText(text, GameFontKind(), DrawBuffer);
    ScoreGlow();
}

// In place, x outer: the left and upper neighbours are already the new
// values, the right and lower ones still the old. Rebuilt every frame from
// the restored strip, so the halo never accumulates.
void ScoreGlow() {
    uint8_t* frame = BufferBytes(DrawBuffer);
    for (int x = 275; x <= 318; ++x) {
        for (int y = 4; y <= 21; ++y) {
            const int p = y * Width + x;
            const uint16_t s = static_cast<uint16_t>(frame[p - 1] + frame[p + 1] +
                                                     frame[p - Width] + frame[p + Width]);
            uint8_t v = static_cast<uint8_t>(s / 4);
            if (v != 0) --v;
            frame[p] = v;
        }
    }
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
// and the body covers the pill.
void DrawBody() {
    uint8_t* frame = BufferBytes(DrawBuffer);
    for (int k = 0; k < WormLength; ++k) {
        const int p = PixelOffset(Trail[k].x, Trail[k].y);
        const uint8_t colour = BodyColour(k);
        frame[p] = colour;
        frame[p - Width] = colour;
        frame[p - 1] = colour;
        frame[p + 1] = colour;
        frame[p + Width] = colour;
    }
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
        if (s >= 0) {
            std::memcpy(to + s, from, static_cast<size_t>(Width - s));
        } else {
            std::memcpy(to, from - s, static_cast<size_t>(Width + s));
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
