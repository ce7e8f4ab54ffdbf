// SPDX-License-Identifier: MIT
// The VGA as the game drives it: the DAC behind its ports, the retrace
// status on the machine clock, the BIOS mode sets and palettes, and the
// picture the host is given.
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/video/rom_font.h"
#include "support/platform_machine.h"

namespace {

using Vga = PlatformMachine;

const uint8_t* DacEntry(int i) {
    return DacTable() + i * 3;
}

TEST_F(Vga, DacKeepsTheLowSixBitsOfEveryValueAndReadsThemBack) {
    Start();
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        uint8_t index = static_cast<uint8_t>(v);
        PortOut(0x3C8, index);
        PortOut(0x3C9, static_cast<uint8_t>(v));
        PortOut(0x3C9, static_cast<uint8_t>(255 - v));
        PortOut(0x3C9, static_cast<uint8_t>(v ^ 0x55));
        PortOut(0x3C7, index);
        EXPECT_EQ(PortIn(0x3C9), v & 0x3F);
        EXPECT_EQ(PortIn(0x3C9), (255 - v) & 0x3F);
        EXPECT_EQ(PortIn(0x3C9), (v ^ 0x55) & 0x3F);
        EXPECT_EQ(DacEntry(v)[0], v & 0x3F);
    }
}

TEST_F(Vga, DacAdvancesThroughTheTripleAndOnToTheNextEntryAfterBlue) {
    Start();
    PortOut(0x3C8, 254);
    for (uint8_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9}) PortOut(0x3C9, v);  // 254, 255, then 0
    EXPECT_EQ((std::array<uint8_t, 3>{DacEntry(254)[0], DacEntry(254)[1], DacEntry(254)[2]}),
              (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(DacEntry(255)[2], 6);
    EXPECT_EQ(DacEntry(0)[0], 7);
    EXPECT_EQ(DacEntry(0)[2], 9);
    // A new index starts a new triple, even in the middle of one.
    PortOut(0x3C8, 10);
    PortOut(0x3C9, 11);
    PortOut(0x3C8, 20);
    PortOut(0x3C9, 21);
    EXPECT_EQ(DacEntry(10)[0], 11);
    EXPECT_EQ(DacEntry(20)[0], 21);
    PortOut(0x3C7, 255);
    PortIn(0x3C9);
    PortIn(0x3C9);
    PortIn(0x3C9);
    EXPECT_EQ(PortIn(0x3C9), 7);  // entry 0's red
}

TEST_F(Vga, DacWritesModeSetsAndDisplayWritesChangeTheGeneration) {
    Start();
    uint64_t g = DisplayGeneration();
    PortOut(0x3C8, 1);
    PortOut(0x3C9, 5);
    EXPECT_GT(DisplayGeneration(), g);
    g = DisplayGeneration();
    DisplayWritten(1);
    EXPECT_GT(DisplayGeneration(), g);
    g = DisplayGeneration();
    Registers r;
    r.ax = 0x0013;
    Interrupt(0x10, r);
    EXPECT_GT(DisplayGeneration(), g);
    g = DisplayGeneration();
    PortIn(0x3DA);
    PortOut(0x3C7, 1);
    PortIn(0x3C9);
    EXPECT_EQ(DisplayGeneration(), g);
}

// ---------------------------------------------------------------------------
// Vertical retrace at 70.086 Hz.

TEST(Retrace, FramesFollowTheClockWithoutDrift) {
    EXPECT_TRUE(RetraceActiveAt(0));
    EXPECT_EQ(NextRetraceStartNs(0), 0u);
    EXPECT_EQ(NextRetraceStartNs(1), 14'268'185u);  // 10^9 / 70.086, rounded up
    // 70086 frames are exactly 1000 seconds, with no drift on the way.
    EXPECT_EQ(NextRetraceStartNs(999'999'999'999), 1'000'000'000'000u);
    EXPECT_EQ(NextRetraceStartNs(1'000'000'000'001), 1'000'000'000'000u + 14'268'185u);
    EXPECT_EQ(NextRetraceStartNs(500'000'000'000), 500'000'000'000u);  // frame 35043
    uint64_t start = NextRetraceStartNs(5'000'000'000 + 7);
    EXPECT_FALSE(RetraceActiveAt(start - 1));
    EXPECT_TRUE(RetraceActiveAt(start));
    EXPECT_TRUE(RetraceActiveAt(start + RetracePulseNs - 1));
    EXPECT_FALSE(RetraceActiveAt(start + RetracePulseNs + 1));
}

// The game's wait: while bit 3 is 1, then while it is 0.
uint64_t WaitRetraceByPorts() {
    while (PortIn(0x3DA) & 8) {
    }
    while (!(PortIn(0x3DA) & 8)) {
    }
    return MachineTimeNs();
}

TEST_F(Vga, AWaitStartedInsideARetraceEndsAtTheStartOfTheNextOne) {
    Start();
    uint64_t first = NextRetraceStartNs(MachineTimeNs() + 1);
    AdvanceMachineTime(first + 10'000 - MachineTimeNs());  // 10 us into a retrace
    ASSERT_TRUE(PortIn(0x3DA) & 8);
    uint64_t seen = WaitRetraceByPorts();
    uint64_t next = NextRetraceStartNs(first + 1);
    // Each status read costs a microsecond of machine time, so the wait
    // notices the edge within one read of it.
    EXPECT_GE(seen, next);
    EXPECT_LT(seen, next + 2 * RetraceReadCostNs);
    // Started outside a retrace, it ends at the next start.
    AdvanceMachineTime(3'000'000);
    uint64_t after = NextRetraceStartNs(MachineTimeNs());
    seen = WaitRetraceByPorts();
    EXPECT_GE(seen, after);
    EXPECT_LT(seen, after + 2 * RetraceReadCostNs);
}

// ---------------------------------------------------------------------------
// Mode sets and their palettes.

void SetMode(uint8_t mode) {
    Registers r;
    r.ax = mode;
    Interrupt(0x10, r);
}

TEST_F(Vga, GraphicsModeClearsDisplayMemoryAndLoadsThePowerOnPalette) {
    Start();
    std::memset(MemoryAt(VgaSegment, 0), 0x77, 64000);
    SetMode(0x13);
    EXPECT_EQ(CurrentVideoMode(), VideoMode::Graphics);
    std::vector<uint8_t> zero(64000, 0);
    EXPECT_EQ(std::memcmp(MemoryAt(VgaSegment, 0), zero.data(), zero.size()), 0);
    struct Case {
        int index;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {0, 0, 0, 0},     {1, 0, 0, 42},    {6, 42, 21, 0},   {7, 42, 42, 42},  {8, 21, 21, 21},
        {15, 63, 63, 63}, {16, 0, 0, 0},    {23, 24, 24, 24}, {31, 63, 63, 63}, {32, 0, 0, 63},
        {36, 63, 0, 63},  {40, 63, 0, 0},   {44, 63, 63, 0},  {48, 0, 63, 0},   {52, 0, 63, 63},
        {55, 0, 16, 63},  {56, 31, 31, 63}, {104, 0, 0, 28},  {176, 0, 0, 16},  {247, 11, 12, 16},
        {248, 0, 0, 0},   {255, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(DacEntry(c.index)[0], c.r);
        EXPECT_EQ(DacEntry(c.index)[1], c.g);
        EXPECT_EQ(DacEntry(c.index)[2], c.b);
    }
}

TEST_F(Vga, TextModeClearsTheScreenAndGivesTheSixteenColoursThroughTheAttributeMapping) {
    Start();
    SetMode(0x13);
    MemoryAt(TextScreenSegment, 0)[0] = 'X';
    SetMode(0x03);
    EXPECT_EQ(CurrentVideoMode(), VideoMode::Text);
    EXPECT_EQ(MemoryAt(TextScreenSegment, 0)[0], ' ');
    EXPECT_EQ(MemoryAt(TextScreenSegment, 0)[1], 0x07);
    const uint8_t expected[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    };
    for (int colour = 0; colour < 16; ++colour) {
        SCOPED_TRACE(colour);
        const uint8_t* e = DacEntry(TextColourDacIndex(static_cast<uint8_t>(colour)));
        EXPECT_EQ(std::memcmp(e, expected[colour], 3), 0);
    }
    EXPECT_EQ(TextColourDacIndex(6), 20);
    EXPECT_EQ(TextColourDacIndex(8), 56);
}

TEST_F(Vga, SetBlockOfColourRegistersTakesBxCxAndEsDx) {
    Start();
    FarPointer table = StaticData(9);
    uint8_t* t = MemoryAt(table);
    for (int i = 0; i < 9; ++i) t[i] = static_cast<uint8_t>(0x40 + i);  // bit 6 is dropped
    Registers r;
    r.ax = 0x1012;
    r.bx = 100;
    r.cx = 3;
    r.es = table.segment;
    r.dx = table.offset;
    Interrupt(0x10, r);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(DacTable()[300 + i], i);
    EXPECT_EQ(DacTable()[309], 0);  // entry 103 untouched (power-on text palette)
}

// ---------------------------------------------------------------------------
// What the host is shown.

TEST_F(Vga, ConvertPictureGoesThroughTheDacAtEightBits) {
    std::vector<uint8_t> picture(64000);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7);
    std::array<uint8_t, 768> dac{};
    for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(i % 64);
    std::vector<uint32_t> out(64000);
    ConvertPicture(picture.data(), dac.data(), out.data());
    for (size_t i = 0; i < picture.size(); i += 997) {
        const uint8_t* e = dac.data() + picture[i] * 3;
        uint32_t expected = 0xFF000000u | uint32_t{DacTo8Bit(e[0])} << 16 |
                            uint32_t{DacTo8Bit(e[1])} << 8 | DacTo8Bit(e[2]);
        ASSERT_EQ(out[i], expected) << i;
    }
    EXPECT_EQ(DacTo8Bit(63), 255);
    EXPECT_EQ(DacTo8Bit(32), 130);
    EXPECT_EQ(DacTo8Bit(0), 0);
}

// Every 6-bit DAC value is shown at the nearest 8-bit level or one off it,
// the levels rise with the value, and black and full brightness stay exact.
TEST(DacTo8Bit, EveryValueLandsWithinOneOfItsExactLevelAndTheyRise) {
    int previous = -1;
    for (int v = 0; v < 64; ++v) {
        SCOPED_TRACE(v);
        const int shown = DacTo8Bit(static_cast<uint8_t>(v));
        const int exact = (v * 255 + 31) / 63;
        EXPECT_LE(std::abs(shown - exact), 1);
        EXPECT_GT(shown, previous);
        previous = shown;
    }
    EXPECT_EQ(DacTo8Bit(0), 0);
    EXPECT_EQ(DacTo8Bit(63), 255);
}

TEST_F(Vga, TextScreenRendersNineDotCellsWhereLineCharactersJoinUp) {
    Start();
    uint8_t* text = MemoryAt(TextScreenSegment, 0);
    // Row 0: a line character (C4h, its ninth column repeats the eighth),
    // a letter (ninth column blank) and a block on blue.
    text[0] = 0xC4;
    text[1] = 0x0F;
    text[2] = 0xDB;
    text[3] = 0x1E;
    text[4] = 0xB3;
    text[5] = 0x07;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    RenderScreen(pixels, width, height);
    ASSERT_EQ(width, 720);
    ASSERT_EQ(height, 400);
    const uint32_t white = 0xFFFFFFFF, black = 0xFF000000;
    const uint32_t yellow = 0xFFFFFF55, blue = 0xFF0000AA;
    for (int line = 0; line < 16; ++line) {
        SCOPED_TRACE(line);
        uint8_t dash = RomFont8x16Data[0xC4 * 16 + line];
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixels[line * 720 + x], (dash & (0x80 >> x)) ? white : black) << x;
        EXPECT_EQ(pixels[line * 720 + 8], (dash & 1) ? white : black);
        uint8_t block = RomFont8x16Data[0xDB * 16 + line];
        EXPECT_EQ(pixels[line * 720 + 9 + 8], (block & 1) ? yellow : blue);
        // B3h is outside C0h..DFh: its ninth column stays background.
        EXPECT_EQ(pixels[line * 720 + 18 + 8], black);
    }
    // Graphics mode: 320x200 of display memory through the DAC.
    SetMode(0x13);
    MemoryAt(VgaSegment, 0)[321] = 4;
    RenderScreen(pixels, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(pixels[321], 0xFFAA0000u);
}

}  // namespace
