// SPDX-License-Identifier: MIT
#include "font_sheet.h"

#include <cstdio>
#include <iterator>
#include <sstream>
#include <vector>

#include "pc/video/cp437.h"

namespace {

// Converts the font bytes to and from two editable sheets, one of text and one a picture. Both
// pairs of functions share one layout, byte 16c + r for row r of glyph c and bit 0x80 >> i for
// column i, so what one writes its partner reads back. ParseFontText fills `font` as it goes, and
// an error can leave it partly overwritten; SheetToFont refuses a sheet by its size before it
// touches `font`.
bool IsRow(const std::string& line) {
    if (line.size() != 8) return false;
    for (char c : line) {
        if (c != '#' && c != '.') return false;
    }
    return true;
}

std::string At(int lineNumber) {
    return "line " + std::to_string(lineNumber) + ": ";
}

}  // namespace

std::string Cp437Name(uint8_t c) {
    return Cp437ToUtf8(c);
}

bool ParseFontText(const std::string& text, FontBytes& font, std::string& error) {
    std::vector<bool> seen(GlyphCount, false);
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    int glyph = -1;  // the glyph whose rows come next
    // A full count means no glyph is open, so the first line is read as a header or a comment.
    int row = GlyphRows;
    int headerLine = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // While a glyph is open every line must be one of its rows: empty lines and ';' lines are
        // skipped only between glyphs.
        if (row < GlyphRows) {
            if (!IsRow(line)) {
                error = At(lineNumber) + "row " + std::to_string(row) + " of glyph " +
                        std::to_string(glyph) + " must be 8 characters of '#' and '.'";
                return false;
            }
            uint8_t bits = 0;
            for (int i = 0; i < 8; ++i) {
                // The leftmost character is the top bit: "#......#" gives 0x81.
                if (line[i] == '#') bits |= static_cast<uint8_t>(0x80 >> i);
            }
            font[static_cast<size_t>(glyph * GlyphRows + row)] = bits;
            ++row;
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        unsigned code = 0;
        int used = 0;
        // %n does not count towards sscanf's result, so 1 means a code was read. `used` is the
        // length matched: "glyph 0x4" stops at 9 and is refused, while text after two digits is
        // ignored.
        if (std::sscanf(line.c_str(), "glyph 0x%2x%n", &code, &used) != 1 || used < 10) {
            error = At(lineNumber) + "expected \"glyph 0xNN\", found \"" + line + "\"";
            return false;
        }
        if (seen[code]) {
            error = At(lineNumber) + "glyph " + std::to_string(code) + " appears a second time";
            return false;
        }
        seen[code] = true;
        glyph = static_cast<int>(code);
        row = 0;
        headerLine = lineNumber;
    }
    // The text ended inside a glyph. The message points at that glyph's header, and `row` is the
    // number of rows it did get.
    if (row < GlyphRows) {
        error = At(headerLine) + "glyph " + std::to_string(glyph) + " has only " +
                std::to_string(row) + " of its 16 rows";
        return false;
    }
    for (int c = 0; c < GlyphCount; ++c) {
        if (!seen[c]) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(c));
            error = "glyph " + std::string(hex) + " is missing; the font needs all 256";
            return false;
        }
    }
    return true;
}

std::string FontToText(const FontBytes& font) {
    std::string out =
        "; Zelkaroo font: 256 glyphs of 8 x 16 pixels, code page 437.\n"
        "; '#' is a set pixel, '.' a clear one. Make the game's zelkaroo.003 with\n"
        ";   zelkaroo_fontconv to-font this-file.txt zelkaroo.003\n";
    for (int c = 0; c < GlyphCount; ++c) {
        char header[32];
        std::snprintf(header, sizeof header, "\nglyph 0x%02X  ", c);
        out += header;
        // These three have no visible shape to print. The name is for the reader alone, as
        // ParseFontText ignores it.
        out += (c == 0 || c == 0x20 || c == 0xFF) ? std::string("(blank)")
                                                  : Cp437Name(static_cast<uint8_t>(c));
        out += '\n';
        for (int r = 0; r < GlyphRows; ++r) {
            const uint8_t bits = font[static_cast<size_t>(c * GlyphRows + r)];
            for (int i = 0; i < 8; ++i) out += (bits & (0x80 >> i)) ? '#' : '.';
            out += '\n';
        }
    }
    return out;
}

IndexedImage FontToSheet(const FontBytes& font, bool grid, int scale) {
    const int cellW = grid ? 9 : 8;
    const int cellH = grid ? 17 : 16;
    const int border = grid ? 1 : 0;
    IndexedImage sheet;
    // With the grid each cell carries one line and the border closes the far side: 16 * 9 + 1 =
    // 145 wide and 16 * 17 + 1 = 273 high at scale 1, the size SheetToFont looks for.
    sheet.width = (16 * cellW + border) * scale;
    sheet.height = (16 * cellH + border) * scale;
    sheet.colours = grid ? 3 : 2;
    // 0 clear (black), 1 set (white), 2 the grid (a dark blue that reads as clear).
    const uint8_t palette[9] = {0, 0, 0, 255, 255, 255, 40, 60, 120};
    std::copy(palette, palette + 9, sheet.palette.begin());
    // The sheet starts as all grid colour; the loops below overwrite every glyph pixel, so only
    // the lines between cells keep index 2.
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, grid ? 2 : 0);
    for (int c = 0; c < GlyphCount; ++c) {
        // For glyph 65 with the grid, column 1 and row 4 give x0 = 10 and y0 = 69, in unscaled
        // pixels.
        const int x0 = (c % 16) * cellW + border;
        const int y0 = (c / 16) * cellH + border;
        for (int r = 0; r < GlyphRows; ++r) {
            for (int i = 0; i < 8; ++i) {
                const bool set = font[static_cast<size_t>(c * GlyphRows + r)] & (0x80 >> i);
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        const size_t at = static_cast<size_t>((y0 + r) * scale + dy) * sheet.width +
                                          (x0 + i) * scale + dx;
                        sheet.pixels[at] = set ? 1 : 0;
                    }
                }
            }
        }
    }
    return sheet;
}

bool SheetToFont(const RgbImage& sheet, FontBytes& font, std::string& error) {
    int scale = 0;
    bool grid = false;
    // Cross-multiplying compares the proportions without division. A sheet of 290 x 546 fails here
    // and matches below with scale 2 and a grid. An image of width and height 0 passes this test
    // but gets scale 0, so it ends in the error too.
    if (sheet.width % 128 == 0 && sheet.height * 128 == sheet.width * 256) {
        scale = sheet.width / 128;
    } else if (sheet.width % 145 == 0 && sheet.height * 145 == sheet.width * 273) {
        scale = sheet.width / 145;
        grid = true;
    }
    if (scale == 0) {
        error =
            "a glyph sheet is 128 x 256 pixels (16 x 16 cells of 8 x 16), or 145 x 273 with a "
            "one-pixel grid, or a whole multiple of either; this one is " +
            std::to_string(sheet.width) + " x " + std::to_string(sheet.height);
        return false;
    }
    const int cellW = grid ? 9 : 8;
    const int cellH = grid ? 17 : 16;
    const int border = grid ? 1 : 0;
    for (int c = 0; c < GlyphCount; ++c) {
        const int x0 = (c % 16) * cellW + border;
        const int y0 = (c / 16) * cellH + border;
        for (int r = 0; r < GlyphRows; ++r) {
            uint8_t bits = 0;
            for (int i = 0; i < 8; ++i) {
                // The middle of the (scaled) pixel decides.
                const size_t x = static_cast<size_t>((x0 + i) * scale + scale / 2);
                const size_t y = static_cast<size_t>((y0 + r) * scale + scale / 2);
                const uint8_t* p = &sheet.rgb[3 * (y * sheet.width + x)];
                // The channels are summed without weights against 384: white (765) is set, pure
                // red (255) is clear.
                if (p[0] + p[1] + p[2] >= 3 * 128) bits |= static_cast<uint8_t>(0x80 >> i);
            }
            font[static_cast<size_t>(c * GlyphRows + r)] = bits;
        }
    }
    return true;
}
