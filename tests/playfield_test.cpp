// SPDX-License-Identifier: MIT
// The playfield: the game palette and the backdrop built once per run.
#include "program/game/playfield.h"

#include <vector>

#include "support/play_machine.h"

namespace {

using Colour = std::array<uint8_t, 3>;

// The tests share the emulated machine's draw buffer, its DAC and one random generator, so a test
// that compares noise has to seed that generator right before the code it measures.
class Playfield : public PlayMachine {};

// Filling all 256 entries with the marker 7, 8, 9 first lets the last loop prove that 144 to 254
// were not written.
TEST_F(Playfield, GamePaletteSetsItsRangesAndLeavesTheRest) {
    for (int i = 0; i < 256; ++i) SetDacEntry(static_cast<uint8_t>(i), 7, 8, 9);
    SetGamePalette();
    struct Case {
        int index;
        Colour colour;
    };
    const Case named[] = {{0, {0, 0, 0}},      {31, {0, 0, 62}},    {32, {0, 0, 63}},
                          {63, {31, 31, 63}},  {64, {63, 0, 0}},    {79, {63, 60, 0}},
                          {80, {63, 63, 0}},   {95, {63, 3, 0}},    {96, {63, 0, 0}},
                          {111, {63, 60, 0}},  {112, {63, 63, 0}},  {127, {63, 3, 0}},
                          {128, {31, 31, 31}}, {135, {59, 59, 59}}, {136, {31, 0, 0}},
                          {143, {59, 0, 0}},   {255, {63, 31, 31}}};
    for (const Case& c : named) EXPECT_EQ(Dac(c.index), c.colour) << c.index;
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(Dac(k), (Colour{0, 0, static_cast<uint8_t>(2 * k)})) << k;
        EXPECT_EQ(Dac(32 + k), (Colour{static_cast<uint8_t>(k), static_cast<uint8_t>(k), 63})) << k;
    }
    // Entries 64 to 95 run from red to yellow and back, and 96 to 127 repeat them. Only the rising
    // half is checked by formula; the falling half rests on its end points in the table, 80 and
    // 95, and on matching its copy.
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(Dac(64 + k), Dac(96 + k));
        EXPECT_EQ(Dac(80 + k), Dac(112 + k));
        EXPECT_EQ(Dac(64 + k), (Colour{63, static_cast<uint8_t>(4 * k), 0}));
    }
    for (int i = 144; i <= 254; ++i) EXPECT_EQ(Dac(i), (Colour{7, 8, 9})) << i;
}

TEST_F(Playfield, BrightenRectAddsInEightBitsAndCapsAt63) {
    struct Case {
        const char* label;
        uint8_t before, amount, after;
    };
    // The sum is cut to 8 bits before the cap of 63 applies: 250 + 48 = 298 becomes 42, which is
    // under the cap and stays.
    const Case cases[] = {
        {"floor 10 in a wall", 10, 48, 58},    {"floor 20 in a wall caps", 20, 48, 63},
        {"floor 15 reaches 63", 15, 48, 63},   {"chequer on floor", 5, 8, 13},
        {"chequer on a wall caps", 60, 8, 63}, {"the sum wraps in 8 bits first", 250, 48, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        At(DrawBuffer, 50, 60) = c.before;
        BrightenRect(50, 60, 50, 60, c.amount);
        EXPECT_EQ(At(DrawBuffer, 50, 60), c.after);
    }
    ClearBuffer(DrawBuffer, 0);
    BrightenRect(20, 20, 40, 40, 8);  // inclusive corners: 21 x 21
    BrightenRect(40, 40, 60, 60, 8);
    BrightenRect(30, 30, 29, 35, 8);  // empty
    BrightenRect(30, 30, 35, 29, 8);  // empty
    int lifted = 0;
    for (int i = 0; i < 64000; ++i) lifted += Pixels(DrawBuffer)[i] != 0;
    EXPECT_EQ(lifted, 2 * 21 * 21 - 1);
    EXPECT_EQ(At(DrawBuffer, 40, 40), 16);  // the shared corner, raised twice
    EXPECT_EQ(At(DrawBuffer, 20, 20), 8);
    EXPECT_EQ(At(DrawBuffer, 60, 60), 8);
    EXPECT_EQ(At(DrawBuffer, 41, 39), 0);
}

// The backdrop as the game's rules build it, step by step on plain bytes.
std::vector<uint8_t> ModelBackdrop(uint32_t seed, FontKind kind) {
    std::vector<uint8_t> p(64000, 0);
    auto at = [&](int x, int y) -> uint8_t& { return p[y * 320 + x]; };
    // Adds in int, so unlike BrightenRect it cannot wrap. The two agree here because no pixel
    // exceeds 63 before a call, and 63 + 48 = 111 fits in 8 bits.
    auto brighten = [&](int x1, int y1, int x2, int y2, int amount) {
        for (int x = x1; x <= x2; ++x) {
            for (int y = y1; y <= y2; ++y)
                at(x, y) = static_cast<uint8_t>(std::min(63, at(x, y) + amount));
        }
    };
    // DrawText writes to a segment, so the picture goes through a scratch block and back. Just
    // 64000 bytes return, which drops any glyph row below row 199.
    auto title = [&](uint16_t y) {
        const BufferSegment scratch = HeapAllocate(PictureBytes);
        std::memcpy(BufferBytes(scratch), p.data(), 64000);
        SetTextPos(115, y);
        SetColorRamp(0);
        DrawText("ZELKAROO V.1.3", kind, scratch);
        std::memcpy(p.data(), BufferBytes(scratch), 64000);
        DosFree(scratch);
    };
    // The loop order is part of the result: numbers are dealt down each column before moving
    // right, so swapping x and y would give other pixels. The outermost rows and columns get none.
    RandomSeed(seed);
    for (int x = 1; x <= 318; ++x) {
        for (int y = 1; y <= 198; ++y) at(x, y) = static_cast<uint8_t>(Random(32));
    }
    brighten(0, 0, 319, 19, 48);
    brighten(0, 179, 319, 199, 48);
    brighten(10, 20, 19, 178, 48);
    brighten(299, 20, 309, 178, 48);
    // Cells are 21 pixels wide on a 20-pixel pitch, so diagonal neighbours share a corner that is
    // raised twice. The last cell, i = 13 and j = 7, spans x 280 to 300 and y 160 to 180, lapping
    // over the right wall and the lower band.
    for (int i = 0; i <= 13; ++i) {
        for (int j = 0; j <= 7; ++j) {
            if ((i + j) % 2 == 0) brighten(20 + 20 * i, 20 + 20 * j, 40 + 20 * i, 40 + 20 * j, 8);
        }
    }
    // Drawn before the blur, this copy becomes the soft shadow; the one drawn afterwards, two rows
    // higher, stays sharp.
    title(185);
    // The pixel itself is left out of its average, and the shift rounds down: 48, 48, 50 and 51
    // sum to 197 and give 49.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 1; y <= 198; ++y) {
            for (int x = 1; x <= 318; ++x) {
                // In place: (x - 1, y) and (x, y - 1) are this pass's values.
                at(x, y) = static_cast<uint8_t>(
                    (at(x, y + 1) + at(x, y - 1) + at(x + 1, y) + at(x - 1, y)) >> 2);
            }
        }
    }
    title(183);
    return p;
}

TEST_F(Playfield, BackdropIsBuiltInTheGamesOrder) {
    const std::vector<uint8_t> expected = ModelBackdrop(31337, 2);
    RandomSeed(31337);
    ClearBuffer(DrawBuffer, 0);
    BuildBackdrop();
    const std::vector<uint8_t> built(Pixels(DrawBuffer), Pixels(DrawBuffer) + 64000);
    int differ = 0;
    for (int i = 0; i < 64000; ++i) differ += built[i] != expected[i];
    EXPECT_EQ(differ, 0);
}

TEST_F(Playfield, BackdropNoiseIsTheOnlyDraw) {
    RandomSeed(8);
    // Uses up the 62964 noise draws, so that next is the number right after them; one draw more or
    // fewer in BuildBackdrop would shift it.
    for (int i = 0; i < 318 * 198; ++i) Random(32);
    const uint32_t next = Random(1u << 30);
    RandomSeed(8);
    BuildBackdrop();
    EXPECT_EQ(Random(1u << 30), next);
}

TEST_F(Playfield, BackdropFrameAndBandsHaveFixedPixels) {
    BuildBackdrop();
    struct Case {
        int x, y;
        uint8_t colour;
    };
    // Columns 0 and 319 between the bands are never noised, brightened or
    // averaged; the bands' outer rows and columns are only brightened.
    const Case cases[] = {{0, 100, 0},  {319, 100, 0},  {0, 10, 48},  {319, 10, 48},
                          {0, 0, 48},   {319, 199, 48}, {160, 0, 48}, {0, 190, 48},
                          {5, 199, 48}, {0, 20, 0},     {0, 178, 0},  {0, 179, 48}};
    for (const Case& c : cases) EXPECT_EQ(At(DrawBuffer, c.x, c.y), c.colour) << c.x << "," << c.y;
    // Walls and bands stay wall colours after the blur; the floor stays floor.
    for (int y = 25; y < 175; ++y) {
        // The blur lets darker floor in from the sides, so walls are held to 32, the first of the
        // pale blues, and not to their initial 48.
        ASSERT_GE(At(DrawBuffer, 15, y), 32) << y;
        ASSERT_GE(At(DrawBuffer, 304, y), 32) << y;
    }
}

// With the font file both title copies use it; a solid font makes the sharp
// title a black block at y 183..198 and its shadow's last glyph row (y 200)
// is dropped, not written past the picture.
TEST_F(Playfield, TitleUsesTheFontFileWhenThereIsOne) {
    // Set up before the model runs, because its title goes through DrawText as well.
    FontBlock = HeapAllocate(4096);
    std::memset(MemoryAt(FontBlock), 0xFF, 4096);
    UseFontFile = true;
    const std::vector<uint8_t> expected = ModelBackdrop(99, 4);
    // The row after the picture, where the shadow's last line would land: it starts at 185 and is
    // 16 rows high.
    const std::vector<uint8_t> after(BufferBytes(DrawBuffer) + 64000,
                                     BufferBytes(DrawBuffer) + 64320);
    RandomSeed(99);
    ClearBuffer(DrawBuffer, 0);
    BuildBackdrop();
    EXPECT_EQ(std::memcmp(Pixels(DrawBuffer), expected.data(), 64000), 0);
    for (int x = 115; x < 115 + 14 * 8; ++x) {
        for (int y = 183; y <= 198; ++y) ASSERT_EQ(At(DrawBuffer, x, y), 0) << x << "," << y;
        EXPECT_EQ(At(DrawBuffer, x, 199), 0);  // the shadow's row 14, never averaged
    }
    EXPECT_EQ(At(DrawBuffer, 114, 199), 48);
    EXPECT_EQ(At(DrawBuffer, 227, 199), 48);
    EXPECT_EQ(
        std::vector<uint8_t>(BufferBytes(DrawBuffer) + 64000, BufferBytes(DrawBuffer) + 64320),
        after);
}

}  // namespace
