// SPDX-License-Identifier: MIT
// The built-in character shapes of the video BIOS (code page 437): the blank
// codes are blank, every other code draws something, and the block elements
// pin the layout of the table (rows top down, bit 7 the leftmost dot).
#include "pc/video/rom_font.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct FontCase {
    const char* name;
    const uint8_t* data;
    int rows;
};

constexpr FontCase Fonts[] = {
    {"8x16", RomFont8x16Data, 16},
    {"8x8", RomFont8x8Data, 8},
};

const uint8_t* Glyph(const FontCase& font, int code) {
    return font.data + code * font.rows;
}

TEST(RomFont, OnlyNulSpaceAndNoBreakSpaceAreBlank) {
    for (const auto& font : Fonts) {
        for (int code = 0; code < 256; ++code) {
            SCOPED_TRACE(testing::Message() << font.name << " code " << code);
            int ink = 0;
            for (int r = 0; r < font.rows; ++r) ink |= Glyph(font, code)[r];
            bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
            EXPECT_EQ(ink == 0, blank);
        }
    }
}

TEST(RomFont, BlockElementsFillTheirPartOfTheCell) {
    for (const auto& font : Fonts) {
        SCOPED_TRACE(font.name);
        int last = font.rows - 1;
        for (int r = 0; r < font.rows; ++r) {
            SCOPED_TRACE(testing::Message() << "row " << r);
            EXPECT_EQ(Glyph(font, 0xDB)[r], 0xFF);  // full block
            EXPECT_EQ(Glyph(font, 0xDD)[r], 0xF0);  // left half
            EXPECT_EQ(Glyph(font, 0xDE)[r], 0x0F);  // right half
        }
        // The half blocks meet near the middle (the VGA shapes leave the upper
        // one a row short); what matters is which end each one fills.
        EXPECT_EQ(Glyph(font, 0xDF)[0], 0xFF);  // upper half
        EXPECT_EQ(Glyph(font, 0xDF)[last], 0x00);
        EXPECT_EQ(Glyph(font, 0xDC)[0], 0x00);  // lower half
        EXPECT_EQ(Glyph(font, 0xDC)[last], 0xFF);
    }
}

TEST(RomFont, EveryCodeHasAShapeOfItsOwn) {
    // A table shifted by a code, or a look-alike standing in for a missing
    // character, shows as two codes with the same shape.
    for (const auto& font : Fonts) {
        for (int a = 1; a < 255; ++a) {
            for (int b = a + 1; b < 255; ++b) {
                if (a == 0x20 || b == 0x20) continue;
                bool same = true;
                for (int r = 0; r < font.rows && same; ++r)
                    same = Glyph(font, a)[r] == Glyph(font, b)[r];
                EXPECT_FALSE(same) << font.name << ": codes " << a << " and " << b;
            }
        }
    }
}

}  // namespace
