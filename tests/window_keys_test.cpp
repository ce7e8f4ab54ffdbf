// SPDX-License-Identifier: MIT
// The window's key table: SDL's positional key names to the PC keyboard's
// set-1 make codes. Every key the game reads must arrive on the KeyState entry
// it tests, with E0h before the enhanced keyboard's copies, so that the
// game's handler (which ignores the prefix) sees both copies as one key.
#ifdef ZELKAROO_HAVE_WINDOW

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/sdl/window.h"

namespace {

struct KeyCase {
    const char* sdlName;
    uint8_t make;
    bool extended;
};

// The keys of the game (the entries it tests) under SDL's scancode names.
constexpr KeyCase GameKeys[] = {
    {"Escape", 0x01, false},      {"1", 0x02, false},        {"2", 0x03, false},
    {"3", 0x04, false},           {"4", 0x05, false},        {"5", 0x06, false},
    {"6", 0x07, false},           {"7", 0x08, false},        {"8", 0x09, false},
    {"9", 0x0A, false},           {"0", 0x0B, false},        {"-", 0x0C, false},
    {"Backspace", 0x0E, false},   {"Q", 0x10, false},        {"W", 0x11, false},
    {"E", 0x12, false},           {"R", 0x13, false},        {"T", 0x14, false},
    {"Y", 0x15, false},           {"U", 0x16, false},        {"I", 0x17, false},
    {"O", 0x18, false},           {"P", 0x19, false},        {"Return", 0x1C, false},
    {"Keypad Enter", 0x1C, true}, {"A", 0x1E, false},        {"S", 0x1F, false},
    {"D", 0x20, false},           {"F", 0x21, false},        {"G", 0x22, false},
    {"H", 0x23, false},           {"J", 0x24, false},        {"K", 0x25, false},
    {"L", 0x26, false},           {"Z", 0x2C, false},        {"X", 0x2D, false},
    {"C", 0x2E, false},           {"V", 0x2F, false},        {"B", 0x30, false},
    {"N", 0x31, false},           {"M", 0x32, false},        {",", 0x33, false},
    {".", 0x34, false},           {"/", 0x35, false},        {"Keypad /", 0x35, true},
    {"Left Alt", 0x38, false},    {"Right Alt", 0x38, true}, {"Space", 0x39, false},
    {"Up", 0x48, true},           {"Left", 0x4B, true},      {"Right", 0x4D, true},
    {"Down", 0x50, true},         {"Keypad 8", 0x48, false}, {"Keypad 4", 0x4B, false},
    {"Keypad 6", 0x4D, false},    {"Keypad 2", 0x50, false}, {"Left Ctrl", 0x1D, false},
    {"Right Ctrl", 0x1D, true},
};

TEST(WindowKeys, EveryKeyTheGameReadsHasItsMakeCode) {
    for (const auto& key : GameKeys) {
        SCOPED_TRACE(key.sdlName);
        uint8_t make = 0;
        bool extended = false;
        ASSERT_TRUE(Set1CodeForKeyName(key.sdlName, make, extended));
        EXPECT_EQ(make, key.make);
        EXPECT_EQ(extended, key.extended);
    }
}

// The rest of the 102-key layout and the enhanced keyboard's extras.
constexpr const char* OtherKeys[] = {
    "=",          "Tab",         "[",           "]",        ";",          "'",        "`",
    "Left Shift", "\\",          "Right Shift", "Keypad *", "CapsLock",   "F1",       "F2",
    "F3",         "F4",          "F5",          "F6",       "F7",         "F8",       "F9",
    "F10",        "F11",         "F12",         "Numlock",  "ScrollLock", "Keypad 7", "Keypad 9",
    "Keypad -",   "Keypad 5",    "Keypad +",    "Keypad 1", "Keypad 3",   "Keypad 0", "Keypad .",
    "Home",       "PageUp",      "End",         "PageDown", "Insert",     "Delete",   "Left GUI",
    "Right GUI",  "Application", "PrintScreen",
};

TEST(WindowKeys, EachKeySendsItsOwnCode) {
    // Two keys on one code would be one key to the game; a code of 80h or
    // more would read as a release.
    std::map<std::pair<uint8_t, bool>, std::string> owner;
    auto check = [&owner](const char* name) {
        SCOPED_TRACE(name);
        uint8_t make = 0;
        bool extended = false;
        ASSERT_TRUE(Set1CodeForKeyName(name, make, extended));
        EXPECT_GE(make, 0x01);
        EXPECT_LE(make, 0x7F);
        auto [it, fresh] = owner.emplace(std::make_pair(make, extended), name);
        EXPECT_TRUE(fresh) << "same code as " << it->second;
    };
    for (const auto& key : GameKeys) check(key.sdlName);
    for (const char* name : OtherKeys) check(name);
}

TEST(WindowKeys, KeysWithoutAPcCodeAreRefused) {
    // Pause sends a six-byte sequence of its own, not a make code; media keys
    // and unknown names have none at all.
    for (const char* name : {"Pause", "AudioPlay", "VolumeUp", "No such key", ""}) {
        SCOPED_TRACE(name);
        uint8_t make = 0xAA;
        bool extended = true;
        EXPECT_FALSE(Set1CodeForKeyName(name, make, extended));
    }
}

// Key events in the order they arrive, and what becomes of each.
struct KeyEvent {
    const char* sdlName;
    bool down, repeat, alt;
    WindowKeyUse use;
};
struct KeySequence {
    const char* label;
    std::vector<KeyEvent> events;
};

TEST(WindowKeys, AltEnterAndF11BelongToTheWindowFromPressToRelease) {
    using enum WindowKeyUse;
    const KeySequence sequences[] = {
        {"F11 pressed, repeated, released, pressed again",
         {{"F11", true, false, false, ToggleFullscreen},
          {"F11", true, true, false, Drop},
          {"F11", false, false, false, Drop},
          {"F11", true, false, false, ToggleFullscreen}}},
        {"Alt+Enter: Alt is the game's, Enter the window's",
         {{"Left Alt", true, false, true, Game},
          {"Return", true, false, true, ToggleFullscreen},
          {"Return", true, true, true, Drop},
          {"Return", false, false, true, Drop},
          {"Left Alt", false, false, false, Game}}},
        {"Right Alt with keypad Enter",
         {{"Right Alt", true, false, true, Game},
          {"Keypad Enter", true, false, true, ToggleFullscreen},
          {"Right Alt", false, false, false, Game},
          {"Keypad Enter", false, false, false, Drop}}},
        {"Enter held before Alt stays the game's, repeats and release too",
         {{"Return", true, false, false, Game},
          {"Left Alt", true, false, true, Game},
          {"Return", true, true, true, Game},
          {"Return", false, false, true, Game}}},
        {"F12 and PrintScreen take a screenshot and never reach the game",
         {{"F12", true, false, false, Screenshot},
          {"F12", true, true, false, Drop},
          {"F12", false, false, false, Drop},
          {"PrintScreen", true, false, true, Screenshot},
          {"PrintScreen", false, false, true, Drop}}},
        {"Pause pauses on its press alone, with Alt or Ctrl too, and never reaches the game",
         {{"Pause", true, false, false, Pause},
          {"Pause", true, true, false, Drop},
          {"Pause", false, false, false, Drop},
          {"Left Alt", true, false, true, Game},
          {"Pause", true, false, true, Pause},
          {"Pause", false, false, true, Drop}}},
        {"Enter and the other keys without Alt are the game's",
         {{"Return", true, false, false, Game},
          {"Return", false, false, false, Game},
          {"X", true, false, true, Game},
          {"X", false, false, true, Game},
          {"F10", true, false, false, Game}}},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.label);
        WindowKeyRouter router;
        int step = 0;
        for (const auto& e : sequence.events) {
            SCOPED_TRACE(testing::Message() << "event " << step++ << ": " << e.sdlName);
            EXPECT_EQ(router.Route(e.sdlName, e.down, e.repeat, e.alt), e.use);
        }
    }
}

// A key that types a letter on the player's layout is that letter's key of
// the PC (the name entry gets the letter on the key, Y answers yes); digits,
// arrows and every other key stay the key in their place.
TEST(WindowKeys, LettersFollowTheLabelOnTheLayoutOtherKeysTheirPlace) {
    const struct {
        const char* layout;
        const char* place;  // SDL's scancode name: where the key lies
        const char* label;  // SDL's key name: what it types there
        uint8_t byLabel, byPosition;
    } cases[] = {
        {"German", "Y", "Z", 0x2C, 0x15},
        {"German", "Z", "Y", 0x15, 0x2C},
        {"German", ";", "\xC3\xB6", 0x27, 0x27},  // the key of the o with dots
        {"French", "Q", "A", 0x1E, 0x10},
        {"French", "A", "Q", 0x10, 0x1E},
        {"French", "W", "Z", 0x2C, 0x11},
        {"French", ";", "M", 0x32, 0x27},
        {"French", "M", ",", 0x32, 0x32},  // no letter on it: its place
        {"French", "1", "&", 0x02, 0x02},  // digits by place: the speed keys
        {"US", "N", "N", 0x31, 0x31},
        {"any", "Left", "Left", 0x4B, 0x4B},
        {"any", "Keypad 4", "Keypad 4", 0x4B, 0x4B},
        {"any", "Return", "Return", 0x1C, 0x1C},
    };
    KeyMap byPosition;
    std::string why;
    ASSERT_TRUE(byPosition.Bind("letters", "position", why)) << why;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.place + " typing " + c.label);
        WindowKeyRouter label, position(byPosition);
        PcKey key;
        ASSERT_EQ(label.Route(c.place, c.label, true, false, false, key), WindowKeyUse::Game);
        EXPECT_EQ(key.make, c.byLabel);
        ASSERT_EQ(position.Route(c.place, c.label, true, false, false, key), WindowKeyUse::Game);
        EXPECT_EQ(key.make, c.byPosition);
    }
    // A key goes up as the key it went down as, even when the layout changed
    // while it was held.
    WindowKeyRouter router;
    PcKey key;
    ASSERT_EQ(router.Route("Y", "Z", true, false, false, key), WindowKeyUse::Game);
    ASSERT_EQ(router.Route("Y", "Y", false, false, false, key), WindowKeyUse::Game);
    EXPECT_EQ(key.make, 0x2C);
    // The [keys] lines name the labelled key: on a German keyboard Left = Z
    // turns left with the key labelled Z.
    KeyMap moved;
    ASSERT_TRUE(moved.Bind("Left", "Z", why)) << why;
    WindowKeyRouter german(moved);
    ASSERT_EQ(german.Route("Y", "Z", true, false, false, key), WindowKeyUse::Game);
    EXPECT_EQ(key, (PcKey{0x4B, true}));
}

TEST(WindowKeys, LosingFocusForgetsTheKeysTheWindowTook) {
    // The release of a key taken before the focus went away never comes; the
    // next press of that key must toggle again, not be dropped as its release.
    WindowKeyRouter router;
    EXPECT_EQ(router.Route("F11", true, false, false), WindowKeyUse::ToggleFullscreen);
    router.Forget();
    EXPECT_EQ(router.Route("F11", true, false, false), WindowKeyUse::ToggleFullscreen);
}

}  // namespace

#endif  // ZELKAROO_HAVE_WINDOW
