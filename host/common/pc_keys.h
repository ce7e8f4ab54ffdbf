// SPDX-License-Identifier: MIT
// The keys of the PC keyboard by name: every key of the enhanced 102-key
// layout (and the three Windows keys) with the set-1 make code the keyboard
// controller sends for it, E0h first for the enhanced keyboard's copies.
// One name list for every place a person names a key: the input scripts of
// headless runs and the [keys] section of the config file.
//
//   Esc F1..F12 PrintScreen ScrollLock
//   Grave 1..0 Minus Equals Backspace   Tab Q..P LeftBracket RightBracket
//   CapsLock A..L Semicolon Apostrophe Backslash Enter
//   Shift Key102 Z..M Comma Period Slash RightShift
//   Ctrl LeftWin Alt Space RightAlt RightWin Menu RightCtrl
//   Insert Home PageUp Delete End PageDown Up Down Left Right
//   NumLock KPSlash KPStar KPMinus KPPlus KPEnter KPPeriod KP0..KP9
//
// Names are matched in any letter case; "Key102" is the extra key left of Z
// on 102-key keyboards.
#pragma once

#include <cstdint>
#include <string_view>

struct PcKey {
    uint8_t make = 0;  // 01h..7Fh
    bool extended = false;

    // 0..255: make code, plus 128 for an E0h key; a table index.
    constexpr int Index() const { return make | (extended ? 0x80 : 0); }
    static constexpr PcKey FromIndex(int index) {
        return PcKey{static_cast<uint8_t>(index & 0x7F), (index & 0x80) != 0};
    }
    friend constexpr bool operator==(PcKey, PcKey) = default;
};

bool PcKeyByName(std::string_view name, PcKey& key);
// The name of a key of the table, "" for a code that is none of them.
std::string_view PcKeyName(PcKey key);
