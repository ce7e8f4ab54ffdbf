// SPDX-License-Identifier: MIT
// The PC keyboard's keys by name (see pc_keys.h for the layout).
#include "host/common/pc_keys.h"

#include <strings.h>

#include <array>

namespace {

struct NamedKey {
    const char* name;
    PcKey key;
};

constexpr NamedKey Keys[] = {
    {"Esc", {0x01, false}},
    {"1", {0x02, false}},
    {"2", {0x03, false}},
    {"3", {0x04, false}},
    {"4", {0x05, false}},
    {"5", {0x06, false}},
    {"6", {0x07, false}},
    {"7", {0x08, false}},
    {"8", {0x09, false}},
    {"9", {0x0A, false}},
    {"0", {0x0B, false}},
    {"Minus", {0x0C, false}},
    {"Equals", {0x0D, false}},
    {"Backspace", {0x0E, false}},
    {"Tab", {0x0F, false}},
    {"Q", {0x10, false}},
    {"W", {0x11, false}},
    {"E", {0x12, false}},
    {"R", {0x13, false}},
    {"T", {0x14, false}},
    {"Y", {0x15, false}},
    {"U", {0x16, false}},
    {"I", {0x17, false}},
    {"O", {0x18, false}},
    {"P", {0x19, false}},
    {"LeftBracket", {0x1A, false}},
    {"RightBracket", {0x1B, false}},
    {"Enter", {0x1C, false}},
    {"Ctrl", {0x1D, false}},
    {"A", {0x1E, false}},
    {"S", {0x1F, false}},
    {"D", {0x20, false}},
    {"F", {0x21, false}},
    {"G", {0x22, false}},
    {"H", {0x23, false}},
    {"J", {0x24, false}},
    {"K", {0x25, false}},
    {"L", {0x26, false}},
    {"Semicolon", {0x27, false}},
    {"Apostrophe", {0x28, false}},
    {"Grave", {0x29, false}},
    {"Shift", {0x2A, false}},
    {"Backslash", {0x2B, false}},
    {"Z", {0x2C, false}},
    {"X", {0x2D, false}},
    {"C", {0x2E, false}},
    {"V", {0x2F, false}},
    {"B", {0x30, false}},
    {"N", {0x31, false}},
    {"M", {0x32, false}},
    {"Comma", {0x33, false}},
    {"Period", {0x34, false}},
    {"Slash", {0x35, false}},
    {"RightShift", {0x36, false}},
    {"KPStar", {0x37, false}},
    {"Alt", {0x38, false}},
    {"Space", {0x39, false}},
    {"CapsLock", {0x3A, false}},
    {"F1", {0x3B, false}},
    {"F2", {0x3C, false}},
    {"F3", {0x3D, false}},
    {"F4", {0x3E, false}},
    {"F5", {0x3F, false}},
    {"F6", {0x40, false}},
    {"F7", {0x41, false}},
    {"F8", {0x42, false}},
    {"F9", {0x43, false}},
    {"F10", {0x44, false}},
    {"NumLock", {0x45, false}},
    {"ScrollLock", {0x46, false}},
    {"KP7", {0x47, false}},
    {"KP8", {0x48, false}},
    {"KP9", {0x49, false}},
    {"KPMinus", {0x4A, false}},
    {"KP4", {0x4B, false}},
    {"KP5", {0x4C, false}},
    {"KP6", {0x4D, false}},
    {"KPPlus", {0x4E, false}},
    {"KP1", {0x4F, false}},
    {"KP2", {0x50, false}},
    {"KP3", {0x51, false}},
    {"KP0", {0x52, false}},
    {"KPPeriod", {0x53, false}},
    {"Key102", {0x56, false}},
    {"F11", {0x57, false}},
    {"F12", {0x58, false}},
    // The enhanced keyboard's copies, each behind E0h.
    {"KPEnter", {0x1C, true}},
    {"RightCtrl", {0x1D, true}},
    {"KPSlash", {0x35, true}},
    {"PrintScreen", {0x37, true}},
    {"RightAlt", {0x38, true}},
    {"Home", {0x47, true}},
    {"Up", {0x48, true}},
    {"PageUp", {0x49, true}},
    {"Left", {0x4B, true}},
    {"Right", {0x4D, true}},
    {"End", {0x4F, true}},
    {"Down", {0x50, true}},
    {"PageDown", {0x51, true}},
    {"Insert", {0x52, true}},
    {"Delete", {0x53, true}},
    {"LeftWin", {0x5B, true}},
    {"RightWin", {0x5C, true}},
    {"Menu", {0x5D, true}},
};

}  // namespace

bool PcKeyByName(std::string_view name, PcKey& key) {
    for (const NamedKey& k : Keys) {
        std::string_view known = k.name;
        if (name.size() == known.size() &&
            strncasecmp(name.data(), known.data(), name.size()) == 0) {
            key = k.key;
            return true;
        }
    }
    return false;
}

std::string_view PcKeyName(PcKey key) {
    // By index, made once: the key maps ask for every code when they start.
    static const auto ByIndex = [] {
        std::array<const char*, 256> names{};
        for (const NamedKey& k : Keys) names[static_cast<size_t>(k.key.Index())] = k.name;
        return names;
    }();
    const char* name = ByIndex[static_cast<size_t>(key.Index())];
    return name ? std::string_view(name) : std::string_view();
}
