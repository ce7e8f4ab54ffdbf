// SPDX-License-Identifier: MIT
#include "font_sheet.h"

#include <cstdio>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

// Unicode code points of code page 437 (0x00 shown as a blank).
constexpr uint16_t Cp437[] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};
static_assert(std::size(Cp437) == 256);

std::string Utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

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
    return Utf8(Cp437[c]);
}

bool ParseFontText(const std::string& text, FontBytes& font, std::string& error) {
    std::vector<bool> seen(GlyphCount, false);
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    int glyph = -1;  // the glyph whose rows come next
    int row = GlyphRows;
    int headerLine = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (row < GlyphRows) {
            if (!IsRow(line)) {
                error = At(lineNumber) + "row " + std::to_string(row) + " of glyph " +
                        std::to_string(glyph) + " must be 8 characters of '#' and '.'";
                return false;
            }
            uint8_t bits = 0;
            for (int i = 0; i < 8; ++i) {
                if (line[i] == '#') bits |= static_cast<uint8_t>(0x80 >> i);
            }
            font[static_cast<size_t>(glyph * GlyphRows + row)] = bits;
            ++row;
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        unsigned code = 0;
        int used = 0;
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
    sheet.width = (16 * cellW + border) * scale;
    sheet.height = (16 * cellH + border) * scale;
    sheet.colours = grid ? 3 : 2;
    // 0 clear (black), 1 set (white), 2 the grid (a dark blue that reads as clear).
    const uint8_t palette[9] = {0, 0, 0, 255, 255, 255, 40, 60, 120};
    std::copy(palette, palette + 9, sheet.palette.begin());
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, grid ? 2 : 0);
    for (int c = 0; c < GlyphCount; ++c) {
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
                if (p[0] + p[1] + p[2] >= 3 * 128) bits |= static_cast<uint8_t>(0x80 >> i);
            }
            font[static_cast<size_t>(c * GlyphRows + r)] = bits;
        }
    }
    return true;
}
