// SPDX-License-Identifier: MIT
// The BIOS's keyboard routine, on vector 9 until the program takes it over:
// it reads the byte at port 60h, keeps the shift state, files plain
// characters in the type-ahead buffer of the BIOS data area, and
// acknowledges the keyboard and the interrupt controller, as the ROM's does.
#include "pc/bus/bios_keyboard.h"

#include "pc/bus/interrupts.h"
#include "pc/bus/memory.h"
#include "pc/pc.h"

namespace {

// The BIOS's state between keyboard interrupts.
struct BiosKeyboardState {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool afterE0 = false;
};
BiosKeyboardState Bios;

// Plain characters of the US layout by make code, unshifted and shifted.
constexpr char Plain[0x3A + 1] =
    "\0\x1b"
    "1234567890-=\b\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
constexpr char Shifted[0x3A + 1] =
    "\0\x1b"
    "!@#$%^&*()_+\b\t"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";

void StoreTypeAhead(uint16_t word) {
    uint16_t start = ReadWord(BiosDataSegment, BdaBufferStart);
    uint16_t end = ReadWord(BiosDataSegment, BdaBufferEnd);
    uint16_t head = ReadWord(BiosDataSegment, BdaKeyboardHead);
    uint16_t tail = ReadWord(BiosDataSegment, BdaKeyboardTail);
    uint16_t next = static_cast<uint16_t>(tail + 2);
    if (next >= end) next = start;
    if (next == head) return;  // full: the BIOS beeps and drops the key
    WriteWord(BiosDataSegment, tail, word);
    WriteWord(BiosDataSegment, BdaKeyboardTail, next);
}

void BiosTrackShifts(uint8_t code, bool down) {
    if (code == 0x2A || code == 0x36) Bios.shift = down;
    if (code == 0x1D) Bios.ctrl = down;
    if (code == 0x38) Bios.alt = down;
}

void BiosKeyboardRoutine() {
    uint8_t b = PortIn(0x60);
    bool extended = Bios.afterE0;
    Bios.afterE0 = (b == 0xE0);
    if (b != 0xE0 && b != 0xE1) {
        uint8_t code = b & 0x7F;
        bool down = b < 0x80;
        // E0h 2Ah and E0h AAh are the keyboard's own shift wrappers around
        // cursor keys, not the player's Shift.
        if (!(extended && code == 0x2A)) BiosTrackShifts(code, down);
        bool plainKey = !extended || code == 0x1C || code == 0x35;  // keypad Enter and /
        if (down && plainKey && !Bios.ctrl && !Bios.alt && code <= 0x39) {
            char c = (Bios.shift ? Shifted : Plain)[code];
            if (c != 0) StoreTypeAhead(static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(c)));
        }
    }
    uint8_t v = PortIn(0x61);
    PortOut(0x61, v | 0x80);
    PortOut(0x61, v);
    PortOut(0x20, 0x20);
}

}  // namespace

void ResetBiosKeyboard() {
    Bios = BiosKeyboardState{};
    SetBiosRoutine(BiosKeyboardEntry, BiosKeyboardRoutine);
}
