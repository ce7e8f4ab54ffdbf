// SPDX-License-Identifier: MIT
// Builds the video BIOS character shapes of the emulated PC (pc/video/rom_font.cpp)
// from console fonts in the PC Screen Font format (PSF1 or PSF2, plain or gzipped),
// such as the public-domain VGA fonts that Debian's console-setup-linux installs
// under /usr/share/consolefonts.
//
// The console fonts are indexed by their own glyph order; their Unicode table says
// which characters each glyph shows. Every code of code page 437 is looked up by
// its Unicode character in the fonts given, in the order given; the first font
// that has it wins. A few characters are known under a second code point in the
// fonts (the solid triangles). The handful that no source draws, and the 8-row
// Greek letters that the sources draw wrongly, are drawn below as byte rows.
//
//   zelkaroo_romfont -o pc/video/rom_font.cpp
//       --font16 Uni2-VGA16.psf.gz FullGreek-VGA16.psf.gz
//       --font8 Uni2-VGA8.psf.gz FullGreek-VGA8.psf.gz
// (the target update_rom_font runs exactly this on the installed fonts)
#include <zlib.h>

#include <CLI/CLI.hpp>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "pc/video/cp437.h"

namespace {

// Second names under which console fonts carry a CP437 picture.
struct Alternate {
    char32_t wanted, alternate;
};
constexpr Alternate Alternates[] = {
    {0x25BA, 0x25B6},  // black right-pointing pointer: the font's triangle
    {0x25C4, 0x25C0},  // black left-pointing pointer
};

// Shapes drawn here: the few that no source font of that height has, and the
// Greek letters of the 8-row fonts, whose shapes in console-setup's VGA8 fonts
// are not the letters their table names (alpha shows a sharp s, pi three bars).
// A drawn shape takes precedence over every font.
struct DrawnGlyph {
    int rows;
    uint8_t code;
    std::array<uint8_t, 16> bits;
};
constexpr DrawnGlyph DrawnGlyphs[] = {
    {8, 0x9E, {0xFC, 0x66, 0x7C, 0x6F, 0x66, 0x66, 0xF3, 0x00}},  // peseta: P with a t
    {8, 0xA9, {0x00, 0x00, 0x00, 0xFE, 0xC0, 0xC0, 0x00, 0x00}},  // reversed not sign
    {8, 0xE0, {0x00, 0x00, 0x76, 0xDC, 0xC8, 0xDC, 0x76, 0x00}},  // alpha
    {8, 0xE2, {0xFE, 0xC6, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x00}},  // Gamma
    {8, 0xE3, {0x00, 0xFE, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x00}},  // pi
    {8, 0xE4, {0xFE, 0xC6, 0x60, 0x30, 0x60, 0xC6, 0xFE, 0x00}},  // Sigma
    {8, 0xE5, {0x00, 0x00, 0x7E, 0xD8, 0xD8, 0xD8, 0x70, 0x00}},  // sigma
    {8, 0xE7, {0x00, 0x76, 0xDC, 0x18, 0x18, 0x18, 0x18, 0x00}},  // tau
    {8, 0xE8, {0xFC, 0x30, 0x78, 0xCC, 0xCC, 0x78, 0x30, 0xFC}},  // Phi
    {8, 0xE9, {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0x6C, 0x38, 0x00}},  // Theta
    {8, 0xEA, {0x38, 0x6C, 0xC6, 0xC6, 0x6C, 0x6C, 0xEE, 0x00}},  // Omega
    {8, 0xEB, {0x3C, 0x60, 0x30, 0x7C, 0xCC, 0xCC, 0x78, 0x00}},  // delta
    {8, 0xEC, {0x00, 0x00, 0x76, 0xDB, 0xDB, 0x6E, 0x00, 0x00}},  // infinity
    {8, 0xED, {0x18, 0x7E, 0xDB, 0xDB, 0xDB, 0x7E, 0x18, 0x18}},  // phi
    {8, 0xEE, {0x3C, 0x60, 0xC0, 0xF8, 0xC0, 0x60, 0x3C, 0x00}},  // epsilon
    {8, 0xEF, {0x00, 0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x00}},  // intersection
    {8, 0xF0, {0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00}},  // identical to
};

struct PsfFont {
    std::string path;
    int rows = 0;
    int bytesPerGlyph = 0;
    std::vector<uint8_t> glyphs;
    // A glyph's Unicode list names first the character it was drawn for, then
    // look-alikes it stands in for (the arrow glyph also serves the triangle).
    std::map<char32_t, uint32_t> drawnFor;
    std::map<char32_t, uint32_t> standsFor;
};

void AddMapping(PsfFont& font, char32_t c, uint32_t glyph, bool first) {
    (first ? font.drawnFor : font.standsFor).emplace(c, glyph);
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");  // reads plain files as they are
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    int got;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    gzclose(file);
    if (got < 0) return std::nullopt;
    return bytes;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return LoadLe32(b.data() + at);
}

// One UTF-8 character at b[pos]; advances pos. Invalid bytes give U+FFFD.
char32_t NextUtf8(const std::vector<uint8_t>& b, size_t& pos, size_t end) {
    uint8_t lead = b[pos++];
    int more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0) return 0xFFFD;
    char32_t c = more == 0 ? lead : lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if (pos >= end || (b[pos] & 0xC0) != 0x80) return 0xFFFD;
        c = c << 6 | (b[pos++] & 0x3F);
    }
    return c;
}

// PSF2: a 32-byte header, the glyphs, then per glyph UTF-8 characters, each
// glyph's list ended by FFh; FEh starts a sequence of combining characters,
// which says nothing about a single character and is skipped.
bool ParsePsf2(const std::vector<uint8_t>& b, PsfFont& font) {
    if (b.size() < 32) return false;
    uint32_t headerSize = Le32(b, 8), flags = Le32(b, 12), count = Le32(b, 16);
    uint32_t bytesPerGlyph = Le32(b, 20), height = Le32(b, 24), width = Le32(b, 28);
    if (width != 8 || height == 0 || height > 32 || bytesPerGlyph != height) return false;
    size_t tableAt = headerSize + size_t(count) * bytesPerGlyph;
    if (tableAt > b.size() || !(flags & 1)) return false;
    font.rows = int(height);
    font.bytesPerGlyph = int(bytesPerGlyph);
    font.glyphs.assign(b.begin() + headerSize, b.begin() + long(tableAt));
    size_t pos = tableAt;
    for (uint32_t glyph = 0; glyph < count && pos < b.size(); ++glyph) {
        bool inSequence = false, first = true;
        while (pos < b.size() && b[pos] != 0xFF) {
            if (b[pos] == 0xFE) {
                inSequence = true;
                ++pos;
                continue;
            }
            char32_t c = NextUtf8(b, pos, b.size());
            if (!inSequence) AddMapping(font, c, glyph, first);
            first = false;
        }
        ++pos;
    }
    return true;
}

// PSF1: a 4-byte header, 256 or 512 glyphs, then 16-bit little-endian code
// points per glyph, each list ended by FFFFh; FFFEh starts a sequence.
bool ParsePsf1(const std::vector<uint8_t>& b, PsfFont& font) {
    if (b.size() < 4) return false;
    uint8_t mode = b[2], height = b[3];
    uint32_t count = (mode & 1) ? 512 : 256;
    size_t tableAt = 4 + size_t(count) * height;
    if (height == 0 || tableAt > b.size() || !(mode & 2)) return false;
    font.rows = height;
    font.bytesPerGlyph = height;
    font.glyphs.assign(b.begin() + 4, b.begin() + long(tableAt));
    size_t pos = tableAt;
    for (uint32_t glyph = 0; glyph < count && pos + 1 < b.size(); ++glyph) {
        bool inSequence = false, first = true;
        for (; pos + 1 < b.size(); pos += 2) {
            char32_t c = b[pos] | b[pos + 1] << 8;
            if (c == 0xFFFF) break;
            if (c == 0xFFFE) inSequence = true;
            if (!inSequence) AddMapping(font, c, glyph, first);
            first = false;
        }
        pos += 2;
    }
    return true;
}

std::optional<PsfFont> LoadFont(const std::string& path) {
    auto bytes = ReadFile(path);
    if (!bytes) {
        std::fprintf(stderr, "%s: cannot read\n", path.c_str());
        return std::nullopt;
    }
    PsfFont font;
    font.path = path;
    const auto& b = *bytes;
    bool ok = false;
    if (b.size() >= 4 && b[0] == 0x72 && b[1] == 0xB5 && b[2] == 0x4A && b[3] == 0x86) {
        ok = ParsePsf2(b, font);
    } else if (b.size() >= 2 && b[0] == 0x36 && b[1] == 0x04) {
        ok = ParsePsf1(b, font);
    }
    if (!ok) {
        std::fprintf(stderr, "%s: not an 8-dot PSF font with a Unicode table\n", path.c_str());
        return std::nullopt;
    }
    return font;
}

const uint8_t* FindGlyph(const std::vector<PsfFont>& fonts, char32_t c, bool standIn,
                         std::string& from) {
    for (const auto& font : fonts) {
        const auto& map = standIn ? font.standsFor : font.drawnFor;
        auto it = map.find(c);
        if (it == map.end()) continue;
        from = font.path.substr(font.path.find_last_of('/') + 1);
        return &font.glyphs[size_t(it->second) * size_t(font.bytesPerGlyph)];
    }
    return nullptr;
}

// Fills `out` (256 glyphs of `rows` bytes); false if a code has no shape.
bool BuildTable(const std::vector<PsfFont>& fonts, int rows, std::vector<uint8_t>& out,
                std::map<std::string, int>& used) {
    out.assign(size_t(256 * rows), 0);
    bool complete = true;
    for (int code = 1; code < 256; ++code) {
        std::string from;
        char32_t c = Cp437Unicode[code];
        const uint8_t* glyph = nullptr;
        for (const auto& drawn : DrawnGlyphs) {
            if (drawn.rows == rows && drawn.code == code) {
                glyph = drawn.bits.data();
                from = "drawn";
            }
        }
        // A glyph drawn for the character beats one drawn for its other name,
        // which beats a look-alike.
        if (!glyph) glyph = FindGlyph(fonts, c, false, from);
        for (const auto& alt : Alternates) {
            if (!glyph && alt.wanted == c) glyph = FindGlyph(fonts, alt.alternate, false, from);
        }
        if (!glyph) glyph = FindGlyph(fonts, c, true, from);
        if (!glyph) {
            std::fprintf(stderr, "no %d-row shape for CP437 %02Xh (U+%04X)\n", rows, code,
                         unsigned(c));
            complete = false;
            continue;
        }
        std::copy(glyph, glyph + rows, out.begin() + code * rows);
        ++used[from];
    }
    return complete;
}

void WriteTable(FILE* out, const char* name, int rows, const std::vector<uint8_t>& table) {
    std::fprintf(out, "const uint8_t %s[256 * %d] = {\n", name, rows);
    for (int code = 0; code < 256; ++code) {
        std::fprintf(out, "    ");
        for (int r = 0; r < rows; ++r) std::fprintf(out, "0x%02X,", table[size_t(code * rows + r)]);
        std::fprintf(out, "  // %02X\n", code);
    }
    std::fprintf(out, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Builds the ROM character shapes (code page 437) from PSF console fonts."};
    std::string outPath;
    std::vector<std::string> fonts16, fonts8;
    app.add_option("-o,--output", outPath, "C++ file to write")->required();
    app.add_option("--font16", fonts16, "8x16 PSF fonts, first choice first")->required();
    app.add_option("--font8", fonts8, "8x8 PSF fonts, first choice first")->required();
    CLI11_PARSE(app, argc, argv);

    auto load = [](const std::vector<std::string>& paths, int rows, std::vector<PsfFont>& fonts) {
        for (const auto& path : paths) {
            auto font = LoadFont(path);
            if (!font) return false;
            if (font->rows != rows) {
                std::fprintf(stderr, "%s: %d rows, expected %d\n", path.c_str(), font->rows, rows);
                return false;
            }
            fonts.push_back(std::move(*font));
        }
        return true;
    };
    std::vector<PsfFont> loaded16, loaded8;
    if (!load(fonts16, 16, loaded16) || !load(fonts8, 8, loaded8)) return 1;

    std::vector<uint8_t> table16, table8;
    std::map<std::string, int> used16, used8;
    bool ok16 = BuildTable(loaded16, 16, table16, used16);
    bool ok8 = BuildTable(loaded8, 8, table8, used8);
    if (!ok16 || !ok8) return 1;

    FILE* out = std::fopen(outPath.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", outPath.c_str());
        return 1;
    }
    std::fprintf(out,
                 "// SPDX-License-Identifier: MIT\n"
                 "// The video BIOS's character shapes, code page 437 (bit 7 leftmost).\n"
                 "// Made by tools/romfont from public-domain console fonts; see\n"
                 "// pc/video/ROM_FONT_LICENSE.md. Do not edit: run the tool again.\n");
    auto sources = [out](const char* label, const std::map<std::string, int>& used) {
        std::fprintf(out, "// %s:", label);
        for (const auto& [from, n] : used) std::fprintf(out, " %s (%d)", from.c_str(), n);
        std::fprintf(out, "\n");
    };
    sources("8x16 shapes", used16);
    sources("8x8 shapes", used8);
    std::fprintf(out, "#include \"pc/video/rom_font.h\"\n\n// clang-format off\n");
    WriteTable(out, "RomFont8x16Data", 16, table16);
    std::fprintf(out, "\n");
    WriteTable(out, "RomFont8x8Data", 8, table8);
    std::fprintf(out, "// clang-format on\n");
    bool written = std::fclose(out) == 0;
    if (!written) std::fprintf(stderr, "%s: write failed\n", outPath.c_str());
    return written ? 0 : 1;
}
