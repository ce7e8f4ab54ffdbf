// SPDX-License-Identifier: MIT
// The playfield: the game's palette and the backdrop picture, built once per
// run. Floor and walls are told apart only by colour index (floor 0..31,
// walls and bands 32..63), so picture and palette are made together.
#include "program/game/playfield.h"

#include "pc/pc.h"
#include "program/game/startup.h"
#include "program/text/text.h"
#include "program/vga/vga.h"

namespace {

constexpr char TitleText[] = "ZELKAROO V.1.3";
constexpr uint8_t WallLift = 48, ChequerLift = 8, Brightest = 63;
constexpr int Width = 320, Height = 200;

void Noise() {
    for (uint16_t x = 1; x <= 318; ++x) {
        for (uint16_t y = 1; y <= 198; ++y)
            PutPixel(x, y, static_cast<uint8_t>(Random(32)), DrawBuffer);
    }
}

void BandsAndWalls() {
    BrightenRect(0, 0, 319, 19, WallLift);      // top band
    BrightenRect(0, 179, 319, 199, WallLift);   // bottom band
    BrightenRect(10, 20, 19, 178, WallLift);    // left wall, 10 columns
    BrightenRect(299, 20, 309, 178, WallLift);  // right wall: 11 columns, as it always was
}

// 21 x 21 squares on a 20-pixel grid: neighbours on a diagonal share their
// corner pixel, which is raised twice.
void Chequer() {
    for (uint16_t i = 0; i <= 13; ++i) {
        for (uint16_t j = 0; j <= 7; ++j) {
            if ((i + j) % 2 != 0) continue;
            BrightenRect(static_cast<uint16_t>(20 + 20 * i), static_cast<uint16_t>(20 + 20 * j),
                         static_cast<uint16_t>(40 + 20 * i), static_cast<uint16_t>(40 + 20 * j),
                         ChequerLift);
        }
    }
}

void Title(uint16_t y) {
    SetTextPos(115, y);
    SetColorRamp(0);
    DrawText(TitleText, GameFontKind(), DrawBuffer);
}

// One pass of the four-neighbour average, in place: the left and upper
// neighbours already hold this pass's values, the right and lower ones not
// yet. That smear toward the lower right is part of the picture's look. The
// outer frame is read but never written.
void AveragePass() {
    uint8_t* picture = BufferBytes(DrawBuffer);
    for (int y = 1; y <= Height - 2; ++y) {
        for (int x = 1; x <= Width - 2; ++x) {
            const int p = y * Width + x;
            const uint16_t s = static_cast<uint16_t>(picture[p + Width] + picture[p - Width] +
                                                     picture[p + 1] + picture[p - 1]);
            picture[p] = static_cast<uint8_t>(s >> 2);
        }
    }
}

}  // namespace

void SetGamePalette() {
    for (uint8_t k = 0; k < 32; ++k) {
        SetDacEntry(k, 0, 0, static_cast<uint8_t>(2 * k));    // floor
        SetDacEntry(static_cast<uint8_t>(32 + k), k, k, 63);  // walls
    }
    for (uint8_t k = 0; k < 16; ++k) {
        const auto up = static_cast<uint8_t>(4 * k), down = static_cast<uint8_t>(63 - 4 * k);
        SetDacEntry(static_cast<uint8_t>(64 + k), 63, up, 0);    // body: red to yellow ...
        SetDacEntry(static_cast<uint8_t>(80 + k), 63, down, 0);  // ... and back
    }
    for (uint8_t k = 0; k < 16; ++k) {
        const auto up = static_cast<uint8_t>(4 * k), down = static_cast<uint8_t>(63 - 4 * k);
        SetDacEntry(static_cast<uint8_t>(96 + k), 63, up, 0);  // the neck's copy
        SetDacEntry(static_cast<uint8_t>(112 + k), 63, down, 0);
    }
    for (uint8_t k = 0; k < 8; ++k) {
        const auto v = static_cast<uint8_t>(31 + 4 * k);
        SetDacEntry(static_cast<uint8_t>(128 + k), v, v, v);  // pill, until its kind recolours it
        SetDacEntry(static_cast<uint8_t>(136 + k), v, 0, 0);
    }
    SetDacEntry(255, 63, 31, 31);
}

void BuildBackdrop() {
    Noise();
    BandsAndWalls();
    Chequer();
    Title(185);  // the shadow, blurred by the passes below
    for (int pass = 0; pass < 3; ++pass) AveragePass();
    Title(183);  // the sharp title, two rows above its shadow
}

// Inclusive corners, x outer. The sum is formed in 8 bits, then capped at
// the brightest wall colour.
void BrightenRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t amount) {
    for (uint32_t x = x1; x <= x2; ++x) {
        for (uint32_t y = y1; y <= y2; ++y) {
            const auto sx = static_cast<uint16_t>(x), sy = static_cast<uint16_t>(y);
            const auto sum = static_cast<uint8_t>(GetPixel(sx, sy, DrawBuffer) + amount);
            PutPixel(sx, sy, sum > Brightest ? Brightest : sum, DrawBuffer);
        }
    }
}
