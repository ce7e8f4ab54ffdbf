// SPDX-License-Identifier: MIT
// The [keys] and [pad] maps: what a player's key or pad input gives after
// the lines of the config file, and the lines refused with their reason.
#include "host/common/keymap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/gamepad.h"
#include "host/common/pc_keys.h"

namespace {

// EXPECT rather than ASSERT, because ASSERT needs a function returning void. A misspelt name in a
// table is reported as a failure, and the test goes on with whatever key then holds.
PcKey Key(const char* name) {
    PcKey key;
    EXPECT_TRUE(PcKeyByName(name, key)) << name;
    return key;
}

// The expected answer when a host key gives a PC key to the game. The name is a PC key's, so
// Game("Left") can be the target of host key A.
KeyTarget Game(const char* name) {
    return KeyTarget{KeyUse::Game, Key(name)};
}

// Targets without a PC key leave that part value-initialised, so they can be compared whole with
// what the map returns.
constexpr KeyTarget Nothing{KeyUse::None, {}};
constexpr KeyTarget Fullscreen{KeyUse::Fullscreen, {}};
constexpr KeyTarget Screenshot{KeyUse::Screenshot, {}};

// Goes round from index to name to key for the 256 indices, skipping those without a name. The
// lower-case pass shows that a config file may spell a name in either case.
TEST(PcKeys, EveryNameIsOneKeyAndBackInAnyCase) {
    for (int i = 0; i < 256; ++i) {
        PcKey key = PcKey::FromIndex(i);
        std::string_view name = PcKeyName(key);
        if (name.empty()) continue;
        SCOPED_TRACE(std::string(name));
        PcKey back;
        ASSERT_TRUE(PcKeyByName(name, back));
        EXPECT_EQ(back, key);
        std::string lower(name);
        // The cast to unsigned char comes first because std::tolower is undefined for a negative
        // char.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ASSERT_TRUE(PcKeyByName(lower, back));
        EXPECT_EQ(back, key);
    }
    // Near misses must be refused, not matched to something similar. The empty string matters too:
    // it is what PcKeyName gives for an index without a key, so it must not lead back to one.
    PcKey none;
    for (const char* name : {"", "Pause", "Left Alt", "KP10", "F13"})
        EXPECT_FALSE(PcKeyByName(name, none)) << name;
}

// One question to the map: the host key pressed, whether Alt is down with it, and the target that
// must come back.
struct Expect {
    const char* host;
    bool alt;
    KeyTarget target;
};

// The lines are bound in the order given, as in a config file, and the expectations are checked
// after the last of them.
struct KeyCase {
    const char* label;
    std::vector<std::pair<const char*, const char*>> lines;
    std::vector<Expect> expect;
};

// A key that merely gives itself yields to a line that claims it, which is why Left and Right can
// be swapped in two lines. A window key does not yield, so F12 has to be freed by "screenshot =
// none" before Esc can take it. In the last case Up loses W, then goes to Left, so the empty value
// for Up cannot bring it back, while W is itself again.
TEST(KeyMap, LinesMoveKeysAndTheWindowsOwnKeys) {
    const KeyCase cases[] = {
        {"the defaults: every key is itself, four are the window's",
         {},
         {{"Left", false, Game("Left")},
          {"A", false, Game("A")},
          {"KP4", false, Game("KP4")},
          {"F11", false, Fullscreen},
          {"Enter", false, Game("Enter")},
          {"Enter", true, Fullscreen},
          {"KPEnter", true, Fullscreen},
          {"F12", false, Screenshot},
          {"PrintScreen", false, Screenshot},
          {"PrintScreen", true, Screenshot},
          {"X", true, Game("X")}}},
        {"a key given to another, its own job gone",
         {{"Left", "A"}},
         {{"A", false, Game("Left")}, {"Left", false, Nothing}, {"A", true, Game("Left")}}},
        {"a list keeps the key's own place",
         {{"Left", "A, Left"}, {"Right", "D Right"}},
         {{"A", false, Game("Left")},
          {"Left", false, Game("Left")},
          {"D", false, Game("Right")},
          {"Right", false, Game("Right")}}},
        {"two keys swapped",
         {{"Left", "Right"}, {"Right", "Left"}},
         {{"Right", false, Game("Left")}, {"Left", false, Game("Right")}}},
        {"fullscreen moved: F11 and Enter are the game's again",
         {{"fullscreen", "F10, Alt+F"}},
         {{"F10", false, Fullscreen},
          {"F", true, Fullscreen},
          {"F", false, Game("F")},
          {"F11", false, Game("F11")},
          {"Enter", true, Game("Enter")}}},
        {"no screenshot key, then F12 for the game",
         {{"screenshot", "none"}, {"Esc", "F12, Esc"}},
         {{"F12", false, Game("Esc")}, {"PrintScreen", false, Game("PrintScreen")}}},
        {"a PC key without a key", {{"P", "None"}}, {{"P", false, Nothing}}},
        {"an empty value is the default: the key keeps its job",
         {{"Up", ""}, {"X", ""}, {"fullscreen", ""}},
         {{"Up", false, Game("Up")},
          {"X", true, Game("X")},
          {"F11", false, Fullscreen},
          {"Enter", true, Fullscreen}}},
        {"an empty value undoes an earlier line, but not a key given since",
         {{"Up", "W"}, {"Left", "Up"}, {"Up", ""}, {"screenshot", "F9"}, {"screenshot", ""}},
         {{"W", false, Game("W")},
          {"Up", false, Game("Left")},
          {"F12", false, Screenshot},
          {"F9", false, Game("F9")}}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new map per case, so that the lines of one case cannot affect the next.
        KeyMap map;
        for (const auto& [what, keys] : c.lines) {
            std::string why;
            // A refused line ends the whole test, since the expectations below assume that all
            // lines took effect.
            ASSERT_TRUE(map.Bind(what, keys, why)) << what << " = " << keys << ": " << why;
        }
        for (const Expect& e : c.expect) {
            SCOPED_TRACE(std::string(e.host) + (e.alt ? " with Alt" : ""));
            KeyTarget got = e.alt ? map.WithAlt(Key(e.host)) : map.Plain(Key(e.host));
            EXPECT_EQ(got, e.target);
        }
    }
}

// The lines in "before" must be accepted and set up the clash. Several refused values hold a good
// key next to the bad one: in "B, A" the B is free, yet it must not be kept when A is refused.
TEST(KeyMap, RefusedLinesSayWhyAndChangeNothing) {
    const struct {
        std::vector<std::pair<const char*, const char*>> before;
        const char* what;
        const char* keys;
        const char* why;
    } cases[] = {
        {{}, "Jump", "A", "'Jump' is neither a PC key nor fullscreen or screenshot"},
        {{}, "Left", "Joystick", "unknown key 'Joystick'"},
        {{}, "Left", "Alt+A", "Alt+KEY only for fullscreen and screenshot"},
        {{}, "Left", "F11", "F11 already gives fullscreen"},
        {{}, "Left", "PrintScreen", "PrintScreen already gives screenshot"},
        {{{"Left", "A"}}, "Right", "B, A", "A already gives Left"},
        {{{"fullscreen", "F10"}}, "screenshot", "F10", "F10 already gives fullscreen"},
        {{}, "Up", "none, W", "'none' stands alone: no key gives Up"},
        {{}, "letters", "shape", "'shape' is none of label or position"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " = " + c.keys);
        KeyMap map;
        std::string why;
        for (const auto& [what, keys] : c.before) ASSERT_TRUE(map.Bind(what, keys, why));
        // Copied after the preparing lines, so the comparison also covers their bindings and not
        // just the defaults.
        KeyMap before = map;
        EXPECT_FALSE(map.Bind(c.what, c.keys, why));
        // A substring is enough, so the message may say more than the part given here.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        // Both lookups are compared for all 256 indices, which catches a list applied halfway.
        // ASSERT stops at the first difference instead of reporting up to 512.
        for (int i = 0; i < 256; ++i) {
            PcKey key = PcKey::FromIndex(i);
            ASSERT_EQ(map.Plain(key), before.Plain(key)) << i;
            ASSERT_EQ(map.WithAlt(key), before.WithAlt(key)) << i;
        }
    }
}

TEST(KeyMap, DescribeListsTheKeysAsALineOfTheFile) {
    KeyMap map;
    EXPECT_EQ(map.Describe("fullscreen"), "F11, Alt+Enter, Alt+KPEnter");
    EXPECT_EQ(map.Describe("screenshot"), "F12, PrintScreen");
    std::string why;
    // Written as "Left, A" but described as "A, Left": the description does not keep the order of
    // the line.
    ASSERT_TRUE(map.Bind("Left", "Left, A", why));
    EXPECT_EQ(map.Describe("Left"), "A, Left");
    // A key that no key gives is written so, not as an empty value (which
    // would read back as the default).
    ASSERT_TRUE(map.Bind("Up", "none", why));
    EXPECT_EQ(map.Describe("Up"), "none");
    // Letters by their label unless told otherwise; an empty value is that
    // default again.
    EXPECT_TRUE(map.LettersByLabel());
    EXPECT_EQ(map.Describe("letters"), "label");
    // The capitals test that both the name and the value are read in any case, while Describe
    // answers in lower case.
    ASSERT_TRUE(map.Bind("Letters", "Position", why));
    EXPECT_FALSE(map.LettersByLabel());
    EXPECT_EQ(map.Describe("letters"), "position");
    ASSERT_TRUE(map.Bind("letters", "", why));
    EXPECT_TRUE(map.LettersByLabel());
}

struct PadExpect {
    PadButton input;
    PadTarget target;
};

TEST(PadMap, LinesMoveButtonsSticksAndTheSpeedSteps) {
    auto key = [](const char* name) { return PadTarget{PadTarget::Key, Key(name)}; };
    // A default-made PadTarget stands for an input that gives nothing.
    const PadTarget none{}, next{PadTarget::NextSpeed, {}}, previous{PadTarget::PreviousSpeed, {}};
    // A line replaces the whole list of its key: with Enter on A, Start gives nothing any more. An
    // input still at its default may be taken by another key, so A leaves Up without an error, and
    // DpadUp goes on giving Up.
    const struct {
        const char* label;
        std::vector<std::pair<const char*, const char*>> lines;
        std::vector<PadExpect> expect;
    } cases[] = {
        {"the defaults",
         {},
         {{PadButton::DpadLeft, key("Left")},
          {PadButton::LeftStickLeft, key("Left")},
          {PadButton::A, key("Up")},
          {PadButton::Start, key("Enter")},
          {PadButton::B, key("N")},
          {PadButton::Back, key("Esc")},
          {PadButton::X, key("P")},
          {PadButton::RightShoulder, next},
          {PadButton::LeftShoulder, previous},
          {PadButton::DpadDown, none},
          {PadButton::LeftTrigger, none}}},
        {"steering on the right stick only",
         {{"Left", "RightStickLeft"}, {"Right", "RightStickRight"}},
         {{PadButton::RightStickLeft, key("Left")},
          {PadButton::DpadLeft, none},
          {PadButton::LeftStickRight, none}}},
        {"speed on the triggers, A moved from Up to Enter",
         {{"next-speed", "RightTrigger"}, {"previous-speed", "LeftTrigger"}, {"Enter", "A"}},
         {{PadButton::RightTrigger, next},
          {PadButton::RightShoulder, none},
          {PadButton::A, key("Enter")},
          {PadButton::DpadUp, key("Up")},
          {PadButton::Start, none}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PadMap map;
        for (const auto& [what, inputs] : c.lines) {
            std::string why;
            ASSERT_TRUE(map.Bind(what, inputs, why)) << why;
        }
        for (const PadExpect& e : c.expect) {
            SCOPED_TRACE(std::string(PadInputName(e.input)));
            EXPECT_EQ(map.Of(e.input), e.target);
        }
    }
    // From here one map runs through all the steps, so their order matters: later checks rely on
    // earlier bindings, and refused lines must leave no mark.
    PadMap map;
    std::string why;
    EXPECT_FALSE(map.Bind("Fire", "A", why));
    EXPECT_FALSE(map.Bind("Left", "Trigger", why));
    EXPECT_EQ(why, "unknown pad input 'Trigger'");
    // Guide is given by a line here, not by default, so the next line may not take it for N.
    ASSERT_TRUE(map.Bind("Y", "Guide", why));
    EXPECT_FALSE(map.Bind("N", "Guide", why));
    EXPECT_EQ(why, "Guide already gives Y");
    // Left still has its default inputs, so the refused "Trigger" line above did not clear them.
    EXPECT_EQ(map.Describe("Left"), "DpadLeft, LeftStickLeft");
    // none takes a key away; an empty value gives back the default inputs
    // that no later line took.
    ASSERT_TRUE(map.Bind("Up", "none", why));
    EXPECT_EQ(map.Of(PadButton::A), none);
    EXPECT_EQ(map.Describe("Up"), "none");
    // A is free since Up was set to none. Enter takes it now, so the empty value for Up brings
    // back DpadUp but has to leave A with Enter.
    ASSERT_TRUE(map.Bind("Enter", "A", why));
    ASSERT_TRUE(map.Bind("Up", "", why));
    EXPECT_EQ(map.Of(PadButton::DpadUp), key("Up"));
    EXPECT_EQ(map.Of(PadButton::A), key("Enter"));
    // A space separates inputs as a comma does, and none is refused beside another input even when
    // it comes first.
    EXPECT_FALSE(map.Bind("Esc", "none Back", why));
    EXPECT_EQ(why, "'none' stands alone: no input gives Esc");
}

}  // namespace
