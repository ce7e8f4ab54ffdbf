// SPDX-License-Identifier: MIT
// The DOS console: characters at the cursor on the 80x25 text screen at
// B800h, in the current colours, wrapping at column 80 and scrolling at the
// bottom. Everything written is mirrored to the host's standard output as
// UTF-8, with line breaks where the DOS screen broke lines (a line of exactly
// 80 characters wraps on its own, so the empty row after the banner shows in
// the terminal too), and with ANSI colours when standard output is a
// terminal.
//
// The mirror is a courtesy: when standard output goes away (a closed pipe, a
// terminal that hung up, a full disk) it stops, says so once on standard
// error, and the game plays on.
#include "pc/video/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/video/cp437.h"
#include "pc/video/terminal_colours.h"
#include "pc/video/video.h"

namespace {

// Where the copy on the host goes; it stays from run to run.
struct MirrorTarget {
    std::string* capture = nullptr;  // tests read the mirror here instead
    bool ansi = false;
};
MirrorTarget Mirror;

struct ConsoleState {
    uint8_t attribute = 0x07;
    // The terminal side.
    bool ansi = false;
    bool colourActive = false;   // an SGR other than the default is in force
    uint8_t colourShown = 0x07;  // the attribute the terminal is set to
    bool pendingReturn = false;  // a CR not yet followed by LF or text
    int mirrorColumn = 0;
    bool mirrorStopped = false;  // standard output failed once
};
ConsoleState Console;

void MirrorFailed() {
    int error = errno;
    if (Console.mirrorStopped) return;
    Console.mirrorStopped = true;
    std::fprintf(stderr, "zelkaroo: standard output: %s; the console is no longer copied there\n",
                 std::strerror(error));
}

void Emit(std::string_view bytes) {
    if (Mirror.capture) {
        Mirror.capture->append(bytes);
    } else if (!Console.mirrorStopped &&
               std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
        MirrorFailed();
    }
}

void Flush() {
    if (!Mirror.capture && !Console.mirrorStopped && std::fflush(stdout) != 0) MirrorFailed();
}

// DOS colour numbers count blue as bit 0, ANSI counts red as bit 0.
int AnsiColour(uint8_t dos) {
    return ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2);
}

void EmitColour(uint8_t attribute) {
    if (!Console.ansi || (Console.colourActive && Console.colourShown == attribute) ||
        (!Console.colourActive && attribute == 0x07))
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
    Console.colourShown = attribute;
    Console.colourActive = attribute != 0x07;
    SetTerminalInColours(Console.colourActive && !Mirror.capture);
}

void EndColour() {
    if (Console.ansi && Console.colourActive) Emit("\x1b[0m");
    Console.colourActive = false;
    Console.colourShown = 0x07;
    SetTerminalInColours(false);
}

void MirrorNewLine() {
    // The colours end before the line break so that the terminal does not
    // paint the rest of its (wider) line in them.
    EndColour();
    Emit("\n");
    Console.pendingReturn = false;
    Console.mirrorColumn = 0;
}

void MirrorGlyph(uint8_t c) {
    if (Console.pendingReturn) {
        if (Console.mirrorColumn != 0) Emit("\r");
        Console.pendingReturn = false;
        Console.mirrorColumn = 0;
    }
    EmitColour(Console.attribute);
    Emit(Cp437ToUtf8(c));
    ++Console.mirrorColumn;
}

void Scroll() {
    uint8_t* text = MemoryAt(TextScreenSegment, 0);
    std::memmove(text, text + 160, 160 * 24);
    for (int i = 0; i < 80; ++i) {
        text[160 * 24 + i * 2] = ' ';
        text[160 * 24 + i * 2 + 1] = Console.attribute;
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
            Console.pendingReturn = true;
            return;
        case '\n':
            LineFeed(row);
            MirrorNewLine();
            return;
        case '\b':
            if (column > 0) {
                --column;
                if (Console.mirrorColumn > 0) {
                    Emit("\b");
                    --Console.mirrorColumn;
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
    cell[1] = Console.attribute;
    MirrorGlyph(c);
    if (++column == 80) {
        column = 0;
        LineFeed(row);
        MirrorNewLine();
    }
}

}  // namespace

void ResetConsole(bool ansiColours) {
    Console = ConsoleState{};
    Console.ansi = Mirror.capture ? Mirror.ansi : ansiColours;
    SetTerminalInColours(false);
}

void ConsoleMirrorTo(std::string* capture, bool ansiColours) {
    Mirror.capture = capture;
    Mirror.ansi = ansiColours;
    Console.ansi = ansiColours;
}

void ConsoleMirrorLineBreakForClear() {
    if (Console.mirrorColumn != 0) MirrorNewLine();
    Console.pendingReturn = false;
}

void FinishConsole() {
    EndColour();
    Flush();
}

void ConsoleSetColors(uint8_t foreground, uint8_t background) {
    Console.attribute = static_cast<uint8_t>(((background & 0x07) << 4) | (foreground & 0x0F));
}

void ConsoleWrite(std::string_view text) {
    int column = 0, row = 0;
    TextCursorPosition(column, row);
    for (char ch : text) PutCharacter(static_cast<uint8_t>(ch), column, row);
    SetTextCursor(column, row);
    Flush();
}

void ConsoleWriteLine(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    ConsoleWrite(line);
}
