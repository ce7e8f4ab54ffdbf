// SPDX-License-Identifier: MIT
// The PC keyboard's scan code set 1, the one table of it: the make code each
// key of the 102-key layout sends (the break code is the make code with bit
// 7 set), and whether E0h comes first. The enhanced keyboard's added keys
// reuse the codes of the keys they copy behind E0h: the cursor block sends
// the keypad's codes, right Alt and right Ctrl send left Alt's and left
// Ctrl's, keypad Enter sends Enter's and keypad / sends /'s.
#pragma once

#include <cstdint>
#include <string_view>

struct Set1Key {
    uint8_t make = 0;
    bool extended = false;
};

namespace Set1 {
// The main block, row by row.
inline constexpr Set1Key Esc{0x01}, Digit1{0x02}, Digit2{0x03}, Digit3{0x04}, Digit4{0x05},
    Digit5{0x06}, Digit6{0x07}, Digit7{0x08}, Digit8{0x09}, Digit9{0x0A}, Digit0{0x0B}, Minus{0x0C},
    Equals{0x0D}, Backspace{0x0E}, Tab{0x0F};
inline constexpr Set1Key Q{0x10}, W{0x11}, E{0x12}, R{0x13}, T{0x14}, Y{0x15}, U{0x16}, I{0x17},
    O{0x18}, P{0x19}, LeftBracket{0x1A}, RightBracket{0x1B}, Enter{0x1C}, Ctrl{0x1D};
inline constexpr Set1Key A{0x1E}, S{0x1F}, D{0x20}, F{0x21}, G{0x22}, H{0x23}, J{0x24}, K{0x25},
    L{0x26}, Semicolon{0x27}, Apostrophe{0x28}, Grave{0x29}, Shift{0x2A}, Backslash{0x2B};
inline constexpr Set1Key Z{0x2C}, X{0x2D}, C{0x2E}, V{0x2F}, B{0x30}, N{0x31}, M{0x32}, Comma{0x33},
    Period{0x34}, Slash{0x35}, RightShift{0x36}, KPMultiply{0x37}, Alt{0x38}, Space{0x39},
    CapsLock{0x3A};
inline constexpr Set1Key F1{0x3B}, F2{0x3C}, F3{0x3D}, F4{0x3E}, F5{0x3F}, F6{0x40}, F7{0x41},
    F8{0x42}, F9{0x43}, F10{0x44}, F11{0x57}, F12{0x58}, NumLock{0x45}, ScrollLock{0x46};
// The keypad, and the 102nd key (left of Z).
inline constexpr Set1Key KP7{0x47}, KP8{0x48}, KP9{0x49}, KPMinus{0x4A}, KP4{0x4B}, KP5{0x4C},
    KP6{0x4D}, KPPlus{0x4E}, KP1{0x4F}, KP2{0x50}, KP3{0x51}, KP0{0x52}, KPPeriod{0x53},
    Key102{0x56};
// The enhanced keyboard's added keys, each behind E0h.
inline constexpr Set1Key KPEnter{0x1C, true}, RightCtrl{0x1D, true}, KPSlash{0x35, true},
    PrintScreen{0x37, true}, RightAlt{0x38, true}, Home{0x47, true}, Up{0x48, true},
    PageUp{0x49, true}, Left{0x4B, true}, Right{0x4D, true}, End{0x4F, true}, Down{0x50, true},
    PageDown{0x51, true}, Insert{0x52, true}, Delete{0x53, true}, LeftWindows{0x5B, true},
    RightWindows{0x5C, true}, Menu{0x5D, true};
}  // namespace Set1

// The key a name stands for in scripts and settings, in any letter case;
// false for any other name. Every key has one:
//   Esc F1..F12 PrintScreen ScrollLock
//   Grave 1..0 Minus Equals Backspace   Tab Q..P LeftBracket RightBracket
//   CapsLock A..L Semicolon Apostrophe Backslash Enter
//   Shift Key102 Z..M Comma Period Slash RightShift
//   Ctrl LeftWin Alt Space RightAlt RightWin Menu RightCtrl
//   Insert Home PageUp Delete End PageDown Up Down Left Right
//   NumLock KPSlash KPStar KPMinus KPPlus KPEnter KPPeriod KP0..KP9
// ("Key102" is the extra key left of Z on 102-key keyboards).
bool Set1KeyByName(std::string_view name, Set1Key& key);
// The name of a key, "" for a code that is no key of the layout.
std::string_view Set1KeyName(Set1Key key);
// The key that types the character c (A-Z in either case, 0-9, space, - / , .).
bool Set1KeyForCharacter(char c, Set1Key& key);
