// SPDX-License-Identifier: MIT
// The DOS console: characters at the cursor on the 80x25 text screen at
// B800h, in the current colours, wrapping at column 80 and scrolling at the
// bottom. Everything written is mirrored to the host's standard output as
// UTF-8, with line breaks where the DOS screen broke lines (a line of exactly
// 80 characters wraps on its own, so the empty row after the banner shows in
// the terminal too), and with ANSI colours when standard output is a
// terminal.
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/machine_internal.h"

namespace {

uint8_t Attribute = 0x07;

// The terminal side.
std::string* Capture = nullptr;  // tests read the mirror here instead
bool CaptureAnsi = false;
bool Ansi = false;
bool ColourActive = false;   // an SGR other than the default is in force
uint8_t ColourShown = 0x07;  // the attribute the terminal is set to
bool PendingReturn = false;  // a CR not yet followed by LF or text
int MirrorColumn = 0;

void Emit(std::string_view bytes) {
    if (Capture) {
        Capture->append(bytes);
    } else {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    }
}

// DOS colour numbers count blue as bit 0, ANSI counts red as bit 0.
int AnsiColour(uint8_t dos) {
    return ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2);
}

void EmitColour(uint8_t attribute) {
    if (!Ansi || (ColourActive && ColourShown == attribute) || (!ColourActive && attribute == 0x07))
        return;
    uint8_t fg = attribute & 0x0F;
    uint8_t bg = (attribute >> 4) & 0x07;
    // Light grey on black is the terminal's own colours; black backgrounds
    // are left to the terminal so that a light terminal stays readable.
    // (Appended piece by piece: GCC 12 at -O3 wrongly sees an overlapping
    // copy in ";" + std::to_string(...).)
    std::string sgr = "\x1b[0";
    if (!(fg == 7 && bg == 0))
        sgr.append(";").append(std::to_string((fg & 8 ? 90 : 30) + AnsiColour(fg)));
    if (bg != 0) sgr.append(";").append(std::to_string(40 + AnsiColour(bg)));
    sgr += "m";
    Emit(sgr);
    ColourShown = attribute;
    ColourActive = attribute != 0x07;
}

void EndColour() {
    if (Ansi && ColourActive) Emit("\x1b[0m");
    ColourActive = false;
    ColourShown = 0x07;
}

void MirrorNewLine() {
    // The colours end before the line break so that the terminal does not
    // paint the rest of its (wider) line in them.
    EndColour();
    Emit("\n");
    PendingReturn = false;
    MirrorColumn = 0;
}

void MirrorGlyph(uint8_t c) {
    if (PendingReturn) {
        if (MirrorColumn != 0) Emit("\r");
        PendingReturn = false;
        MirrorColumn = 0;
    }
    EmitColour(Attribute);
    Emit(Cp437ToUtf8(c));
    ++MirrorColumn;
}

void Scroll() {
    uint8_t* text = MemoryAt(TextScreenSegment, 0);
    std::memmove(text, text + 160, 160 * 24);
    for (int i = 0; i < 80; ++i) {
        text[160 * 24 + i * 2] = ' ';
        text[160 * 24 + i * 2 + 1] = Attribute;
    }
}

void LineFeed(int& row) {
    if (row == 24) {
        Scroll();
    } else {
        ++row;
    }
}

void PutCharacter(uint8_t c, int& column, int& row) {
    switch (c) {
        case '\r':
            column = 0;
            PendingReturn = true;
            return;
        case '\n':
            LineFeed(row);
            MirrorNewLine();
            return;
        case '\b':
            if (column > 0) {
                --column;
                if (MirrorColumn > 0) {
                    Emit("\b");
                    --MirrorColumn;
                }
            }
            return;
        case 0x07:
            return;  // the bell
        default:
            break;
    }
    uint8_t* cell = MemoryAt(TextScreenSegment, static_cast<uint16_t>((row * 80 + column) * 2));
    cell[0] = c;
    cell[1] = Attribute;
    MirrorGlyph(c);
    if (++column == 80) {
        column = 0;
        LineFeed(row);
        MirrorNewLine();
    }
}

}  // namespace

void ResetConsole(bool ansiColours) {
    Attribute = 0x07;
    Ansi = Capture ? CaptureAnsi : ansiColours;
    ColourActive = false;
    ColourShown = 0x07;
    PendingReturn = false;
    MirrorColumn = 0;
}

void ConsoleMirrorTo(std::string* capture, bool ansiColours) {
    Capture = capture;
    CaptureAnsi = ansiColours;
    Ansi = ansiColours;
}

void ConsoleMirrorLineBreakForClear() {
    if (MirrorColumn != 0) MirrorNewLine();
    PendingReturn = false;
}

void FinishConsole() {
    EndColour();
    if (!Capture) std::fflush(stdout);
}

void ConsoleSetColors(uint8_t foreground, uint8_t background) {
    Attribute = static_cast<uint8_t>(((background & 0x07) << 4) | (foreground & 0x0F));
}

void ConsoleWrite(std::string_view text) {
    int column = 0, row = 0;
    TextCursorPosition(column, row);
    for (char ch : text) PutCharacter(static_cast<uint8_t>(ch), column, row);
    SetTextCursor(column, row);
    if (!Capture) std::fflush(stdout);
}

void ConsoleWriteLine(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    ConsoleWrite(line);
}

// ---------------------------------------------------------------------------
// Code page 437 in Unicode: the glyphs the PC shows for every byte,
// including the symbols in the control range.

std::string Cp437ToUtf8(uint8_t c) {
    static constexpr char16_t Low[32] = {
        0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
        0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
        0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
    static constexpr char16_t High[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
        0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
        0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
        0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
        0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
        0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
        0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
        0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
        0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
        0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
        0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
    char32_t u = c;
    if (c < 0x20) {
        u = Low[c];
    } else if (c == 0x7F) {
        u = 0x2302;
    } else if (c >= 0x80) {
        u = High[c - 0x80];
    }
    std::string out;
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}
