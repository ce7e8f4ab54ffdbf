// SPDX-License-Identifier: MIT
#include "host/common/set1.h"

#include <strings.h>

namespace {

struct NamedKey {
    std::string_view name;
    Set1Key key;
};

constexpr NamedKey NamedKeys[] = {
    {"Esc", Set1::Esc},           {"Minus", Set1::Minus},     {"Backspace", Set1::Backspace},
    {"Enter", Set1::Enter},       {"Space", Set1::Space},     {"Comma", Set1::Comma},
    {"Period", Set1::Period},     {"Slash", Set1::Slash},     {"Alt", Set1::Alt},
    {"RightAlt", Set1::RightAlt}, {"Ctrl", Set1::Ctrl},       {"RightCtrl", Set1::RightCtrl},
    {"Shift", Set1::Shift},       {"Up", Set1::Up},           {"Down", Set1::Down},
    {"Left", Set1::Left},         {"Right", Set1::Right},     {"KP2", Set1::KP2},
    {"KP4", Set1::KP4},           {"KP6", Set1::KP6},         {"KP8", Set1::KP8},
    {"KPEnter", Set1::KPEnter},   {"KPSlash", Set1::KPSlash},
};

// The letters in the order of their make codes, row by row from Q (10h);
// a gap stands for the keys between the rows.
constexpr char LetterRowBytes[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
constexpr std::string_view LetterRows(LetterRowBytes, sizeof LetterRowBytes - 1);

}  // namespace

bool Set1KeyForCharacter(char c, Set1Key& key) {
    key = Set1Key{};
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= '1' && c <= '9') key = Set1Key{static_cast<uint8_t>(Set1::Digit1.make + (c - '1'))};
    if (c == '0') key = Set1::Digit0;
    if (c == ' ') key = Set1::Space;
    if (c == '-') key = Set1::Minus;
    if (c == '/') key = Set1::Slash;
    if (c == ',') key = Set1::Comma;
    if (c == '.') key = Set1::Period;
    if (c >= 'A' && c <= 'Z') {
        size_t at = LetterRows.find(c);
        key = Set1Key{static_cast<uint8_t>(Set1::Q.make + at)};
    }
    return key.make != 0;
}

bool Set1KeyByName(std::string_view name, Set1Key& key) {
    for (const NamedKey& k : NamedKeys) {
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
