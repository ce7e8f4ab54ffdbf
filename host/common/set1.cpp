// SPDX-License-Identifier: MIT
#include "host/common/set1.h"

#include <strings.h>

namespace {

// Translates between keys, their names and the characters they type. Names go through one table in
// both directions, searched from the top, so a key added there can be found by name and named by
// code at once. Characters take another path: digits and letters are worked out from their place
// in the keyboard's rows, the few others are picked one by one. The lookups that fill in a key
// clear it when they find nothing, so a caller never keeps an old one.
struct NamedKey {
    std::string_view name;
    Set1Key key;
};

// Every key by name, in the order of the codes, the enhanced keyboard's
// added keys last: the names of scripts and of the config file's [keys].
constexpr NamedKey NamedKeys[] = {
    {"Esc", Set1::Esc},
    {"1", Set1::Digit1},
    {"2", Set1::Digit2},
    {"3", Set1::Digit3},
    {"4", Set1::Digit4},
    {"5", Set1::Digit5},
    {"6", Set1::Digit6},
    {"7", Set1::Digit7},
    {"8", Set1::Digit8},
    {"9", Set1::Digit9},
    {"0", Set1::Digit0},
    {"Minus", Set1::Minus},
    {"Equals", Set1::Equals},
    {"Backspace", Set1::Backspace},
    {"Tab", Set1::Tab},
    {"Q", Set1::Q},
    {"W", Set1::W},
    {"E", Set1::E},
    {"R", Set1::R},
    {"T", Set1::T},
    {"Y", Set1::Y},
    {"U", Set1::U},
    {"I", Set1::I},
    {"O", Set1::O},
    {"P", Set1::P},
    {"LeftBracket", Set1::LeftBracket},
    {"RightBracket", Set1::RightBracket},
    {"Enter", Set1::Enter},
    {"Ctrl", Set1::Ctrl},
    {"A", Set1::A},
    {"S", Set1::S},
    {"D", Set1::D},
    {"F", Set1::F},
    {"G", Set1::G},
    {"H", Set1::H},
    {"J", Set1::J},
    {"K", Set1::K},
    {"L", Set1::L},
    {"Semicolon", Set1::Semicolon},
    {"Apostrophe", Set1::Apostrophe},
    {"Grave", Set1::Grave},
    {"Shift", Set1::Shift},
    {"Backslash", Set1::Backslash},
    {"Z", Set1::Z},
    {"X", Set1::X},
    {"C", Set1::C},
    {"V", Set1::V},
    {"B", Set1::B},
    {"N", Set1::N},
    {"M", Set1::M},
    {"Comma", Set1::Comma},
    {"Period", Set1::Period},
    {"Slash", Set1::Slash},
    {"RightShift", Set1::RightShift},
    {"KPStar", Set1::KPMultiply},
    {"Alt", Set1::Alt},
    {"Space", Set1::Space},
    {"CapsLock", Set1::CapsLock},
    {"F1", Set1::F1},
    {"F2", Set1::F2},
    {"F3", Set1::F3},
    {"F4", Set1::F4},
    {"F5", Set1::F5},
    {"F6", Set1::F6},
    {"F7", Set1::F7},
    {"F8", Set1::F8},
    {"F9", Set1::F9},
    {"F10", Set1::F10},
    {"NumLock", Set1::NumLock},
    {"ScrollLock", Set1::ScrollLock},
    {"KP7", Set1::KP7},
    {"KP8", Set1::KP8},
    {"KP9", Set1::KP9},
    {"KPMinus", Set1::KPMinus},
    {"KP4", Set1::KP4},
    {"KP5", Set1::KP5},
    {"KP6", Set1::KP6},
    {"KPPlus", Set1::KPPlus},
    {"KP1", Set1::KP1},
    {"KP2", Set1::KP2},
    {"KP3", Set1::KP3},
    {"KP0", Set1::KP0},
    {"KPPeriod", Set1::KPPeriod},
    {"Key102", Set1::Key102},
    {"F11", Set1::F11},
    {"F12", Set1::F12},
    {"KPEnter", Set1::KPEnter},
    {"RightCtrl", Set1::RightCtrl},
    {"KPSlash", Set1::KPSlash},
    {"PrintScreen", Set1::PrintScreen},
    {"RightAlt", Set1::RightAlt},
    {"Home", Set1::Home},
    {"Up", Set1::Up},
    {"PageUp", Set1::PageUp},
    {"Left", Set1::Left},
    {"Right", Set1::Right},
    {"End", Set1::End},
    {"Down", Set1::Down},
    {"PageDown", Set1::PageDown},
    {"Insert", Set1::Insert},
    {"Delete", Set1::Delete},
    {"LeftWin", Set1::LeftWindows},
    {"RightWin", Set1::RightWindows},
    {"Menu", Set1::Menu},
};

// The letters in the order of their make codes, row by row from Q (10h);
// a gap stands for the keys between the rows.
constexpr char LetterRowBytes[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
// The length is given because the text holds zero bytes: built from the pointer alone, the view
// would end after P. The gaps keep position and code in step: A is at 14, and 10h + 14 = 1Eh; Z is
// at 28, and 10h + 28 = 2Ch.
constexpr std::string_view LetterRows(LetterRowBytes, sizeof LetterRowBytes - 1);

}  // namespace

bool Set1KeyForCharacter(char c, Set1Key& key) {
    key = Set1Key{};
    // Both cases give the same key; whether Shift is needed is not reported.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The codes of 1 to 9 follow one another: '5' gives 02h + 4 = 06h.
    if (c >= '1' && c <= '9') key = Set1Key{static_cast<uint8_t>(Set1::Digit1.make + (c - '1'))};
    // 0 comes after 9 on the keyboard (0Bh), so it cannot join the sum above.
    if (c == '0') key = Set1::Digit0;
    if (c == ' ') key = Set1::Space;
    if (c == '-') key = Set1::Minus;
    if (c == '/') key = Set1::Slash;
    if (c == ',') key = Set1::Comma;
    if (c == '.') key = Set1::Period;
    if (c >= 'A' && c <= 'Z') {
        // All 26 letters are in the rows, so the search always succeeds here.
        size_t at = LetterRows.find(c);
        key = Set1Key{static_cast<uint8_t>(Set1::Q.make + at)};
    }
    // No key has make code 0, so the cleared key still being there means that no case matched.
    return key.make != 0;
}

std::string_view Set1KeyName(Set1Key key) {
    // Both fields must match, since 1Ch alone is Enter and 1Ch behind E0h is KPEnter. The view
    // returned points at a string literal and stays valid.
    for (const NamedKey& k : NamedKeys)
        if (k.key.make == key.make && k.key.extended == key.extended) return k.name;
    return {};
}

bool Set1KeyByName(std::string_view name, Set1Key& key) {
    for (const NamedKey& k : NamedKeys) {
        // The lengths are compared first, so that "F1" does not match the start of "F10" and the
        // comparison never reads past the end of a view, which need not end in a zero.
        if (name.size() == k.name.size() &&
            strncasecmp(name.data(), k.name.data(), name.size()) == 0) {
            key = k.key;
            return true;
        }
    }
    if (name.size() == 1 &&
        ((name[0] >= '0' && name[0] <= '9') || (name[0] >= 'A' && name[0] <= 'Z') ||
         (name[0] >= 'a' && name[0] <= 'z')))
        return Set1KeyForCharacter(name[0], key);
    key = Set1Key{};
    return false;
}
