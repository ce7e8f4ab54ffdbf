// SPDX-License-Identifier: MIT
// The bitmap text renderer, its colour ramp, its style switches and the font
// file, on a headless machine. Most cases draw from glyphs the test puts in
// a font block of its own, so every expected pixel is known.
#include "program/text/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "program/vga/vga.h"

namespace {

namespace fs = std::filesystem;

// Drawing cases here paint with 15, 42 or 100 to 115, so a byte still at 0xEE (238) was not drawn
// on. A new ramp used for drawing must avoid this value, or the background checks stop telling
// drawn from untouched.
constexpr uint8_t Background = 0xEE;
// Glyphs of the test's fonts.
constexpr uint8_t Blank = 0, Full = 1, LeftColumn = 2, Pattern = 3;

// The product is cut to 8 bits, so neighbouring rows differ: row 0 is 0x5A, row 1 is 0x5A ^ 0x25 =
// 0x7F, row 7 is 0x59. Row 5 is empty on purpose, so that a row with no set bits is checked as
// well.
uint8_t PatternRow(int r) {
    return r == 5 ? 0 : static_cast<uint8_t>(0x5A ^ (r * 37));
}

// Lays out a font as 256 glyphs of `height` bytes, one byte a row with bit 7 leftmost, so glyph c
// starts at c * height: in a 16-row font Pattern begins at byte 48. The caller must own 256 *
// height bytes at the segment, 4096 or 2048 here.
void FillGlyphs(uint16_t segment, int height) {
    // Clearing the whole font first is what makes Blank, and the characters the tests give no
    // shape, draw nothing.
    std::memset(MemoryAt(segment, 0), 0, 256u * height);
    for (int r = 0; r < height; ++r) {
        *MemoryAt(segment, static_cast<uint16_t>(Full * height + r)) = 0xFF;
        *MemoryAt(segment, static_cast<uint16_t>(LeftColumn * height + r)) = 0x80;
        *MemoryAt(segment, static_cast<uint16_t>(Pattern * height + r)) = PatternRow(r);
    }
}

// Byte k is (k * 7 + 3) mod 256, so a loaded font can be checked by formula; 7 is odd, so no value
// repeats within 256 bytes and a shifted read shows up.
void WriteFile(const fs::path& path, size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    for (size_t k = 0; k < bytes; ++k) out.put(static_cast<char>(k * 7 + 3));
}

// Holds one started machine, a scratch data folder, a 16-row font and an off-screen canvas for
// each test. The cursor, styles, ramp and font pointers are globals of the text module, not
// members, so both SetUp and TearDown have to reset them.
class TextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dirTemplate[] = "/tmp/zelkaroo-text-XXXXXX";
        // mkdtemp writes the new name over the X's, so the template must be a writable array; it
        // holds the real path afterwards.
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        dataDir = dirTemplate;
        MachineOptions options;
        options.frameCostMs = 0;
        // LoadFont is given bare file names, which the machine looks up in this folder.
        options.dataDir = dataDir.string();
        std::string error;
        auto host = CreateHeadlessHost(HostOptions{}, error);
        ASSERT_TRUE(host) << error;
        MachineStart(options, std::move(host));

        FontBlock = 0;
        InitText();
        SetColorRamp(15);
        // 256 glyphs of 16 rows, one byte a row.
        testFont16 = HeapAllocate(4096);
        FillGlyphs(testFont16, 16);
        FontBlock = testFont16;
        canvas = HeapAllocate(PictureBytes);
        // Offsets within a segment are 16 bits, so filling all 64 KB lets a test see a write that
        // lands behind the picture.
        std::memset(MemoryAt(canvas, 0), Background, 0x10000);  // the block and past it
    }
    void TearDown() override {
        // Leave the module as a fresh run has it for whoever runs next.
        InitText();
        // InitText leaves the ramp alone, so it needs its own reset.
        SetColorRamp(15);
        // The segment number must not outlast the machine whose memory it names.
        FontBlock = 0;
        MachineStop();
        fs::remove_all(dataDir);
    }

    // No bounds check: x = 320 reads column 0 of the next row, and the offset wraps at 64 KB.
    uint8_t At(uint32_t x, uint32_t y) const {
        return *MemoryAt(canvas, static_cast<uint16_t>(y * 320 + x));
    }
    // Copies the full 64 KB, not just the picture, so comparing two copies also catches writes
    // past the last row.
    std::vector<uint8_t> Segment() const {
        std::vector<uint8_t> bytes(0x10000);
        for (uint32_t k = 0; k < bytes.size(); ++k)
            bytes[k] = *MemoryAt(canvas, static_cast<uint16_t>(k));
        return bytes;
    }
    // Ramp entry k is 100 + k, so a pixel's colour names its ramp entry.
    static void NumberedRamp() {
        for (int k = 0; k < 16; ++k) ColorRamp[k] = static_cast<uint8_t>(100 + k);
    }
    // An 8-row font of the test's glyphs, put where kind 1 looks.
    static void UseTestFont8() {
        // 256 glyphs of 8 rows. Call this after InitText, which sets the ROM font pointers itself.
        const uint16_t block = HeapAllocate(2048);
        FillGlyphs(block, 8);
        RomFont8x8 = FarPointer{0, block};
    }
    // Sets the cursor before each text, because DrawText moves it down a line.
    void Draw(uint16_t x, uint16_t y, std::string_view text, FontKind kind) {
        SetTextPos(x, y);
        DrawText(text, kind, canvas);
    }

    fs::path dataDir;
    uint16_t testFont16 = 0;
    BufferSegment canvas = 0;
};

TEST_F(TextTest, EmptyTextDrawsNothingAndLeavesTheCursor) {
    const auto before = Segment();
    Draw(10, 20, "", 2);
    EXPECT_EQ(TextCursor.x, 10);
    EXPECT_EQ(TextCursor.y, 20);
    EXPECT_EQ(Segment(), before);
}

// Only y moves; x stays at the start of the text. Kind 3 steps 8 rows although it draws nothing,
// while kinds 0 and 5 do not step: from y = 40, kind 2 ends at 56 and kind 5 at 40.
TEST_F(TextTest, EachTextMovesTheCursorDownOneLineOfItsKind) {
    struct Case {
        FontKind kind;
        uint16_t advance;
    };
    for (const Case c :
         {Case{1, 8}, Case{2, 16}, Case{3, 8}, Case{4, 16}, Case{0, 0}, Case{5, 0}}) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
        Draw(24, 40, "AB", c.kind);
        EXPECT_EQ(TextCursor.x, 24);
        EXPECT_EQ(TextCursor.y, 40 + c.advance);
    }
}

TEST_F(TextTest, KindsThatDrawNothingLeaveThePictureAlone) {
    const auto before = Segment();
    for (FontKind kind : {0, 3, 5, 255}) {
        SCOPED_TRACE(testing::Message() << "kind " << int(kind));
        // Glyphs with lit pixels, so that a kind which did draw would be noticed.
        Draw(0, 0, "\x01\x01\x03", kind);
        EXPECT_EQ(Segment(), before);
    }
}

TEST_F(TextTest, ConsecutiveLinesAre16RowsApartAtTheSameX) {
    // Set once only: the second text relies on the cursor the first one leaves. The lines cover
    // rows 30 to 45 and 46 to 61, so row 62 must be untouched.
    SetTextPos(30, 30);
    DrawText("\x01", 4, canvas);
    DrawText("\x02", 4, canvas);
    EXPECT_EQ(At(37, 45), 15) << "last row of the first line";
    EXPECT_EQ(At(30, 46), 15) << "first row of the second";
    EXPECT_EQ(At(31, 46), Background);
    EXPECT_EQ(At(30, 62), Background);
}

TEST_F(TextTest, OnlySetBitsAreDrawnEachRowInItsRampEntry) {
    NumberedRamp();
    Draw(50, 60, "\x03\x02", 4);
    for (int r = 0; r < 16; ++r) {
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << i);
            // Column i is bit 7 - i. Row 0 is 0x5A, binary 01011010, so columns 1, 3, 4 and 6 get
            // colour 100.
            const bool set = PatternRow(r) & (0x80 >> i);
            EXPECT_EQ(At(50 + i, 60 + r), set ? 100 + r : Background);
            EXPECT_EQ(At(58 + i, 60 + r), i == 0 ? 100 + r : Background) << "second cell";
        }
    }
}

TEST_F(TextTest, OneColourRampPaintsEveryGlyphPixelInIt) {
    SetColorRamp(42);
    Draw(0, 0, "\x01", 4);
    for (int r = 0; r < 16; ++r) {
        for (int i = 0; i < 8; ++i) EXPECT_EQ(At(i, r), 42);
    }
}

// Kinds 1 and 2 read the shapes the video BIOS reports for BH = 3 and 6.
TEST_F(TextTest, RomKindsDrawTheVideoBiosShapes) {
    struct Case {
        FontKind kind;
        uint8_t bh;
        int height;
        int rampStep;
    };
    // An 8-row glyph takes every second ramp entry, so its rows run from 100 to 114; a 16-row
    // glyph takes them one by one, 100 to 115.
    NumberedRamp();
    for (const Case c : {Case{1, 3, 8, 2}, Case{2, 6, 16, 1}}) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
        std::memset(MemoryAt(canvas, 0), Background, PictureBytes);
        Registers reg;
        // Video BIOS call 11h, subfunction 30h: BH picks the font and its address comes back in
        // ES:BP.
        reg.ax = 0x1130;
        reg.bx = static_cast<uint16_t>(c.bh << 8);
        Interrupt(0x10, reg);
        // The offset comes first in a FarPointer. 'A' is 65, so its shape starts 520 bytes into
        // the 8-row font and 1040 into the 16-row one.
        const FarPointer glyphA{static_cast<uint16_t>(reg.bp + 'A' * c.height), reg.es};
        int lit = 0;
        Draw(100, 100, "A", c.kind);
        for (int r = 0; r < c.height; ++r) {
            const uint8_t bits =
                *MemoryAt(glyphA.segment, static_cast<uint16_t>(glyphA.offset + r));
            for (int i = 0; i < 8; ++i) {
                const bool set = bits & (0x80 >> i);
                lit += set;
                EXPECT_EQ(At(100 + i, 100 + r), set ? 100 + c.rampStep * r : Background)
                    << "row " << r << " column " << i;
            }
        }
        // Without this, a font of empty glyphs would pass the comparison above.
        EXPECT_GT(lit, 10) << "the BIOS shape of A is not blank";
    }
}

TEST_F(TextTest, SlantShiftsEachRowByHalfItsDistanceFromTheBottom) {
    // The shift is (height - 1 - row) / 2, rounded down: row 0 of 16 gives 15 / 2 = 7, row 13
    // gives 1, and the last two rows give 0.
    const int shifts16[16] = {7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0};
    const int shifts8[8] = {3, 3, 2, 2, 1, 1, 0, 0};
    UseTestFont8();
    for (uint8_t value : {1, 2, 0x80, 0xFF}) {  // any non-zero value
        SCOPED_TRACE(testing::Message() << "slant value " << int(value));
        for (FontKind kind : {1, 4}) {
            const int height = kind == 1 ? 8 : 16;
            std::memset(MemoryAt(canvas, 0), Background, PictureBytes);
            SetTextStyle(Slant, value);
            Draw(20, 20, "\x02", kind);
            for (int r = 0; r < height; ++r) {
                const int s = height == 16 ? shifts16[r] : shifts8[r];
                // One column either side of the cell is checked too, so a doubled or misplaced
                // pixel fails.
                for (int dx = -1; dx <= 8; ++dx) {
                    EXPECT_EQ(At(20 + dx, 20 + r), dx == s ? 15 : Background)
                        << "kind " << int(kind) << " row " << r << " dx " << dx;
                }
            }
        }
    }
}

TEST_F(TextTest, BoldUnderlineAndStrikeReactOnlyToTheValueOne) {
    Draw(0, 0, "\x03", 4);
    const auto plain = Segment();
    for (uint8_t style : {Bold, Underline, StrikeThrough}) {
        for (uint8_t value : {2, 3, 0xFF}) {
            SCOPED_TRACE(testing::Message() << "style " << int(style) << " value " << int(value));
            std::memset(MemoryAt(canvas, 0), Background, PictureBytes);
            SetTextStyle(style, value);
            Draw(0, 0, "\x03", 4);
            EXPECT_EQ(Segment(), plain);
            // Switched off again so that the next style is tried alone.
            SetTextStyle(style, 0);
        }
    }
}

TEST_F(TextTest, BoldDrawsEveryPixelAgainOneColumnRight) {
    SetTextStyle(Bold, 1);
    Draw(0, 0, "\x02", 4);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(At(0, r), 15);
        EXPECT_EQ(At(1, r), 15);
        EXPECT_EQ(At(2, r), Background);
    }
}

TEST_F(TextTest, LinesRunUnderTheWholeCellEvenUnderASpace) {
    struct Case {
        const char* label;
        uint8_t style;
        FontKind kind;
        int row;
        int rampEntry;
    };
    // Lines take the ramp entry of their own row number, even in 8-row kinds where glyph rows take
    // twice theirs: the 8-row underline on row 7 is 107, not 114.
    const Case cases[] = {
        {"underline, 16 rows", Underline, 4, 15, 15},
        {"underline, 8 rows", Underline, 1, 7, 7},
        {"strike, 16 rows", StrikeThrough, 4, 7, 7},
        {"strike, 8 rows", StrikeThrough, 1, 4, 4},
    };
    UseTestFont8();
    NumberedRamp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::memset(MemoryAt(canvas, 0), Background, PictureBytes);
        SetTextStyle(c.style, 1);
        SetTextStyle(Slant, 1);  // neither slanted
        SetTextStyle(Bold, 1);   // nor widened
        // Built with an explicit length, since Blank is character 0 and a C string would end there
        // and draw nothing.
        Draw(40, 40, std::string(1, static_cast<char>(Blank)), c.kind);
        // Slant and Bold may stay on, but this line style would add a second line to the next
        // case.
        SetTextStyle(c.style, 0);
        for (int r = -1; r <= 16; ++r) {
            for (int dx = -1; dx <= 9; ++dx) {
                const bool line = r == c.row && dx >= 0 && dx < 8;
                EXPECT_EQ(At(40 + dx, 40 + r), line ? 100 + c.rampEntry : Background)
                    << "row " << r << " dx " << dx;
            }
        }
    }
}

// In 8-row kinds the glyph rows use the even ramp entries but the lines use
// entries 7 and 4, and each column's lines come after its rows: the line
// wins inside the cell, while the bold pixel past the cell keeps the row's.
TEST_F(TextTest, LinesOverwriteTheColumnsJustDrawn) {
    UseTestFont8();
    NumberedRamp();
    SetTextStyle(Bold, 1);
    SetTextStyle(Underline, 1);
    SetTextStyle(StrikeThrough, 1);
    Draw(0, 0, "\x01", 1);
    for (int r = 0; r < 8; ++r) {
        // Row 7 would be 114 and row 4 would be 108 from the glyph alone; the underline and strike
        // replace them with 107 and 104.
        const int inside = r == 7 ? 107 : r == 4 ? 104 : 100 + 2 * r;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(At(i, r), inside) << "row " << r << " column " << i;
        EXPECT_EQ(At(8, r), 100 + 2 * r) << "row " << r << " bold pixel past the cell";
    }
}

TEST_F(TextTest, PixelsPastTheBottomRowOrTheRightEdgeAreDropped) {
    const auto check = [&](const char* label, uint16_t x, uint16_t y, std::string_view text,
                           bool slantBold) {
        SCOPED_TRACE(label);
        // Clears past the picture too, because the stray count below reads up to the end of the
        // segment.
        std::memset(MemoryAt(canvas, 0), Background, 0x10000);
        SetTextStyle(Slant, slantBold);
        SetTextStyle(Bold, slantBold);
        SetTextStyle(Underline, 1);
        Draw(x, y, text, 4);
        const auto bytes = Segment();
        int strays = 0;
        for (uint32_t k = PictureBytes; k < 0x10000; ++k) strays += bytes[k] != Background;
        EXPECT_EQ(strays, 0) << "bytes written past the picture";
        return bytes;
    };
    // The title line at y = 185: glyph rows 0..14 show, row 15 would be 200.
    auto bytes = check("bottom", 0, 185, "\x01", false);
    // Row 14 of the glyph lands on 185 + 14 = 199. The underline belongs to row 15, so it is
    // dropped with it.
    EXPECT_EQ(bytes[199 * 320 + 7], 15);
    // A cell at x = 313 shows its columns 0..6 and nothing wraps into the
    // next row's column 0.
    bytes = check("right edge", 313, 20, "\x01", false);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(bytes[(20 + r) * 320 + 319], 15);
        // Column 0 of row 21 + r is the address x = 320 of row 20 + r would have, where the cell's
        // last column would wrap to.
        EXPECT_EQ(bytes[(21 + r) * 320 + 0], Background) << "row " << r;
    }
    bytes = check("right edge, slanted and bold", 305, 20, "\x01\x01", true);
    // The slant and Bold push the second cell as far as x = 313 + 7 + 7 + 1 = 328. The 17th pass
    // looks at row 36, where overflow from the last glyph row would land.
    for (int r = 0; r < 17; ++r) EXPECT_EQ(bytes[(20 + r) * 320 + 0], Background);
    // The 40-character prompt at x = 1 touches column 320 with Bold.
    bytes = check("long prompt", 1, 184, std::string(40, '\x01'), true);
    for (int r = 184; r < 200; ++r) EXPECT_EQ(bytes[r * 320 + 319], 15);
    // A cell wholly outside the picture draws nothing at all.
    bytes = check("outside", 320, 199, "\x01", true);
    // Offset 199 * 320 + 320 is the first byte after the last row, so the whole segment is
    // counted, not just the picture.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), Background), 0x10000);
}

TEST_F(TextTest, TextOnTheScreenChangesThePictureAndOffScreenDoesNot) {
    SetGraphicsMode();
    // Read after the mode is set, so that only drawing can change it.
    uint64_t before = DisplayGeneration();
    Draw(0, 0, "\x01", 4);
    EXPECT_EQ(DisplayGeneration(), before);
    SetTextPos(0, 0);
    DrawText("\x01", 4, VgaScreen);
    EXPECT_NE(DisplayGeneration(), before);
    EXPECT_EQ(*MemoryAt(VgaSegment, 0), 15);
}

TEST_F(TextTest, InitTextResetsCursorAndStylesButKeepsTheRamp) {
    SetTextPos(100, 50);
    for (uint8_t s = 0; s < 4; ++s) SetTextStyle(s, 1);
    // Entry 1 becomes 33, which differs from the 15 SetUp leaves, so a ramp reset by InitText
    // would show.
    MakeColorRamp(31, 63);
    InitText();
    EXPECT_EQ(TextCursor.x, 0);
    EXPECT_EQ(TextCursor.y, 0);
    for (uint8_t s = 0; s < 4; ++s) EXPECT_EQ(TextStyle[s], 0);
    EXPECT_EQ(ColorRamp[1], 33);
    EXPECT_TRUE(RomFont8x16.segment != 0 || RomFont8x16.offset != 0);
    EXPECT_NE(RomFont8x16, RomFont8x8);
}

TEST(MakeColorRamp, SixteenStepsStopOneShortRoundedHalfToEven) {
    struct Case {
        uint8_t from, to;
        uint8_t ramp[16];
    };
    // Entry k is from + k * (to - from) / 16, so `to` itself is not reached. Halves go to the even
    // neighbour: from 0 to 8, entry 1 is 0.5 and gives 0, entry 3 is 1.5 and gives 2, entry 5 is
    // 2.5 and gives 2.
    const Case cases[] = {
        {31, 63, {31, 33, 35, 37, 39, 41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 61}},
        {0, 8, {0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 6, 6, 6, 7, 8}},
        {8, 0, {8, 8, 7, 6, 6, 6, 5, 4, 4, 4, 3, 2, 2, 2, 1, 0}},
        {63, 31, {63, 61, 59, 57, 55, 53, 51, 49, 47, 45, 43, 41, 39, 37, 35, 33}},
        {5, 5, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
        {0, 255, {0, 16, 32, 48, 64, 80, 96, 112, 128, 143, 159, 175, 191, 207, 223, 239}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << int(c.from) << " to " << int(c.to));
        MakeColorRamp(c.from, c.to);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(ColorRamp[k], c.ramp[k]) << "entry " << k;
    }
}

TEST_F(TextTest, LoadFontReadsTheFirst4096BytesOfTheFile) {
    struct Case {
        const char* label;
        size_t bytes;  // 0: no file
        bool result;
    };
    const Case cases[] = {
        {"exact", 4096, true},  {"longer", 5000, true}, {"short", 100, false},
        {"one byte", 1, false}, {"missing", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = "font" + std::to_string(c.bytes) + ".003";
        if (c.bytes) WriteFile(dataDir / name, c.bytes);
        // Forgets the fixture's font, so a non-zero value afterwards can only come from LoadFont.
        FontBlock = 0;
        const uint32_t free = DosFreeMemory();

        EXPECT_EQ(LoadFont(name), c.result);

        ASSERT_NE(FontBlock, 0) << "the block is taken whatever happens";
        // At least, not exactly: the allocator may take more than was asked for.
        EXPECT_GE(free - DosFreeMemory(), 4096u);
        // A short file fails the load, yet the bytes it had are in the block: 100 are compared for
        // "short", none for "missing", 4096 for "longer".
        const size_t filled = std::min<size_t>(c.bytes, 4096);
        for (size_t k = 0; k < filled; ++k) {
            ASSERT_EQ(*MemoryAt(FontBlock, static_cast<uint16_t>(k)),
                      static_cast<uint8_t>(k * 7 + 3))
                << "byte " << k;
        }
        // Needed after a failed load too, as the block was taken all the same; the free memory
        // must return to its exact earlier figure.
        FreeFont();
        EXPECT_EQ(FontBlock, 0);
        EXPECT_EQ(DosFreeMemory(), free);
    }
}

TEST_F(TextTest, KindFourDrawsTheLoadedFont) {
    std::ofstream out(dataDir / "zelkaroo.003", std::ios::binary);
    std::vector<char> font(4096, 0);
    // 'Z' is 90, so its row 3 is byte 1443. 0x81 lights only columns 0 and 7, which the numbered
    // ramp paints 103.
    for (int r = 0; r < 16; ++r) font['Z' * 16 + r] = static_cast<char>(r == 3 ? 0x81 : 0);
    out.write(font.data(), static_cast<std::streamsize>(font.size()));
    // Closed before loading, so that buffered bytes are in the file when LoadFont reads it.
    out.close();
    FontBlock = 0;
    ASSERT_TRUE(LoadFont("zelkaroo.003"));
    NumberedRamp();
    Draw(0, 0, "Z", 4);
    for (int r = 0; r < 16; ++r) {
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(At(i, r), r == 3 && (i == 0 || i == 7) ? 103 : Background);
        }
    }
    FreeFont();
}

}  // namespace
