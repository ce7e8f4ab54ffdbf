// SPDX-License-Identifier: MIT
// Game pads as keys, seen where the game sees them: in KeyState, after the
// bytes went through the keyboard handler at a poll point.
#include "host/common/gamepad.h"

#include <gtest/gtest.h>

#include "program/keyboard/keyboard.h"
#include "support/platform_machine.h"

namespace {

class Gamepad : public PlatformMachine {
  protected:
    void SetUp() override {
        PlatformMachine::SetUp();
        Start();
        if (KeyHandlerInstalled()) RemoveKeyHandler();
        InstallKeyHandler();
        PadsReset();
    }
    void TearDown() override {
        SetPadMap(PadMap());
        RemoveKeyHandler();
        PlatformMachine::TearDown();
    }
    // The game's test of a key a moment later (a key's change waits until
    // the game has looked at the key's last one).
    static bool Key(uint8_t scan) {
        Delay(1);
        return KeyHeld(scan);
    }
    // The scan codes held now, of those a pad can give.
    static std::vector<int> HeldKeys() {
        Delay(1);
        std::vector<int> held;
        for (uint8_t scan = 1; scan < 128; ++scan)
            if (KeyHeld(scan)) held.push_back(scan);
        return held;
    }
};

}  // namespace

TEST_F(Gamepad, EachButtonGivesItsKeyWhileHeld) {
    const struct {
        PadButton button;
        uint8_t scan;
    } cases[] = {
        {PadButton::A, Scan::Up},
        {PadButton::DpadUp, Scan::Up},
        {PadButton::Start, Scan::Enter},
        {PadButton::Y, Scan::Y},
        {PadButton::B, Scan::N},
        {PadButton::Back, Scan::Esc},
        {PadButton::X, Scan::P},
        {PadButton::DpadLeft, Scan::Left},
        {PadButton::DpadRight, Scan::Right},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.button));
        PadButtonChanged(0, c.button, true);
        EXPECT_EQ(HeldKeys(), std::vector<int>{c.scan});
        PadButtonChanged(0, c.button, false);
        EXPECT_EQ(HeldKeys(), std::vector<int>{});
    }
    PadButtonChanged(0, PadButton::DpadDown, true);
    EXPECT_EQ(HeldKeys(), std::vector<int>{}) << "down has no key in the game";
}

TEST_F(Gamepad, TheStickSteersPastHalfAndLetsGoInsideAQuarter) {
    const struct {
        int value;
        bool left, right;
    } walk[] = {
        {-8000, false, false}, {-16383, false, false}, {-16384, true, false}, {-9000, true, false},
        {-8192, true, false},  {-8191, false, false},  {0, false, false},     {20000, false, true},
        {9000, false, true},   {8191, false, false},   {-32768, true, false}, {32767, false, true},
    };
    // A key goes down at half the range, 16384, and comes up only below a quarter, 8192: -16383
    // does nothing, -16384 presses Left, -8192 still holds it and -8191 releases it. Between the
    // two limits the answer depends on the step before, so the order of the walk matters. The last
    // step jumps from full left to full right and must swap the keys.
    for (const auto& step : walk) {
        SCOPED_TRACE(step.value);
        PadStickMoved(0, step.value);
        EXPECT_EQ(Key(Scan::Left), step.left);
        EXPECT_EQ(Key(Scan::Right), step.right);
    }
}

TEST_F(Gamepad, SeveralPadsHoldAKeyUntilTheLastLetsGoOrIsPulledOut) {
    PadButtonChanged(0, PadButton::DpadLeft, true);
    PadStickMoved(1, -30000);
    PadButtonChanged(0, PadButton::DpadLeft, false);
    EXPECT_TRUE(Key(Scan::Left));
    PadRemoved(1);
    EXPECT_FALSE(Key(Scan::Left));
    PadButtonChanged(2, PadButton::Back, true);
    PadRemoved(2);
    EXPECT_TRUE(Key(Scan::Esc)) << "a press is seen, however short";
    EXPECT_FALSE(Key(Scan::Esc));
}

TEST_F(Gamepad, ShouldersStepTheSpeedDigitFromTheStartSpeedAndWrap) {
    // Digit keys: 1..9 are 02h..0Ah, 0 is 0Bh; level s comes from digit s.
    auto press = [](PadButton b) {
        PadButtonChanged(0, b, true);
        std::vector<int> held = HeldKeys();
        PadButtonChanged(0, b, false);
        EXPECT_EQ(HeldKeys(), std::vector<int>{});
        return held;
    };
    EXPECT_EQ(press(PadButton::RightShoulder), std::vector<int>{0x04});  // level 3
    EXPECT_EQ(press(PadButton::LeftShoulder), std::vector<int>{0x03});   // 2
    EXPECT_EQ(press(PadButton::LeftShoulder), std::vector<int>{0x02});   // 1
    EXPECT_EQ(press(PadButton::LeftShoulder), std::vector<int>{0x0B});   // 0
    EXPECT_EQ(press(PadButton::LeftShoulder), std::vector<int>{0x0A});   // 9, wrapped
    EXPECT_EQ(press(PadButton::RightShoulder), std::vector<int>{0x0B});  // 0 again
    // Both shoulders: one digit at a time, held until both are up (the
    // game is shown the 1 the right shoulder gave for an instant, too).
    PadButtonChanged(0, PadButton::RightShoulder, true);
    PadButtonChanged(0, PadButton::LeftShoulder, true);
    EXPECT_EQ(HeldKeys(), (std::vector<int>{0x02, 0x0B}));
    EXPECT_EQ(HeldKeys(), std::vector<int>{0x0B});
    PadButtonChanged(0, PadButton::RightShoulder, false);
    EXPECT_EQ(HeldKeys(), std::vector<int>{0x0B});
    PadButtonChanged(0, PadButton::LeftShoulder, false);
    EXPECT_EQ(HeldKeys(), std::vector<int>{});
}

TEST_F(Gamepad, ARemappedPadGivesTheKeysOfItsMap) {
    PadMap map;
    std::string why;
    // Bind replaces the controls a key had: X now gives Left instead of P, and the d-pad's left no
    // longer does.
    ASSERT_TRUE(map.Bind("Left", "RightStickLeft, X", why)) << why;
    ASSERT_TRUE(map.Bind("next-speed", "RightTrigger", why)) << why;
    ASSERT_TRUE(map.Bind("Space", "LeftStickDown", why)) << why;
    SetPadMap(map);
    PadButtonChanged(0, PadButton::X, true);
    EXPECT_EQ(HeldKeys(), std::vector<int>{Scan::Left});
    PadButtonChanged(0, PadButton::X, false);
    PadButtonChanged(0, PadButton::DpadLeft, true);
    EXPECT_EQ(HeldKeys(), std::vector<int>{}) << "the d-pad gave its job away";
    PadButtonChanged(0, PadButton::DpadLeft, false);
    PadAxisMoved(0, PadAxis::RightX, -20000);
    EXPECT_EQ(HeldKeys(), std::vector<int>{Scan::Left});
    PadAxisMoved(0, PadAxis::RightX, 0);
    PadAxisMoved(0, PadAxis::LeftY, 30000);  // down: SDL's axes grow downwards
    EXPECT_EQ(HeldKeys(), std::vector<int>{0x39});
    PadAxisMoved(0, PadAxis::LeftY, 0);
    // A trigger steps the speed as a shoulder did: from the start speed up.
    PadAxisMoved(0, PadAxis::RightTrigger, 32767);
    EXPECT_EQ(HeldKeys(), std::vector<int>{0x04});
    PadAxisMoved(0, PadAxis::RightTrigger, 9000);  // inside half, outside a quarter
    EXPECT_EQ(HeldKeys(), std::vector<int>{0x04});
    PadAxisMoved(0, PadAxis::RightTrigger, 0);
    EXPECT_EQ(HeldKeys(), std::vector<int>{});
    PadButtonChanged(0, PadButton::RightShoulder, true);
    EXPECT_EQ(HeldKeys(), std::vector<int>{}) << "the shoulder gave its job away";
    SetPadMap(PadMap());
}

// The on-screen keyboard: out on the keyboard input, away on the next
// press; the text it gives is typed as taps of the name entry's keys, one
// after the other, each held long enough to be seen and let go before the
// next, however much text came at once.
TEST_F(Gamepad, TheOnScreenKeyboardTypesItsTextOneTapAtATime) {
    EXPECT_FALSE(PadKeyboardWanted());
    PadTypeText("LOST");  // no keyboard out: not typed
    EXPECT_FALSE(PadTypingStep(0));
    EXPECT_EQ(HeldKeys(), std::vector<int>{});

    PadButtonChanged(0, PadButton::RightStick, true);
    PadButtonChanged(0, PadButton::RightStick, false);
    ASSERT_TRUE(PadKeyboardWanted());
    EXPECT_EQ(HeldKeys(), std::vector<int>{}) << "the input itself types nothing";
    PadTypeText("Wo r");
    PadTypeText("m-1!\xC3\xA9.");  // ! and the bytes of the e with an accent are no name keys
    // Every 5 ms: what is held.
    std::vector<int> typed;
    uint64_t heldSince = 0, releasedAt = 0;
    int held = 0;
    for (uint64_t t = 0; t <= 2'000'000'000; t += 5'000'000) {
        bool more = PadTypingStep(t);
        std::vector<int> now = HeldKeys();
        ASSERT_LE(now.size(), 1u) << "two keys at once at " << t;
        int key = now.empty() ? 0 : now[0];
        if (key != held) {
            if (held != 0) {
                EXPECT_GE(t - heldSince, PadTypingHoldNs) << "held too briefly";
            }
            if (key != 0) {
                if (!typed.empty()) {
                    EXPECT_GE(t - releasedAt, PadTypingGapNs) << "no pause";
                }
                typed.push_back(key);
                heldSince = t;
            } else {
                releasedAt = t;
            }
            held = key;
        }
        if (!more && held == 0) break;
    }
    // W O space R M - 1 .
    EXPECT_EQ(typed, (std::vector<int>{0x11, 0x18, Scan::Space, 0x13, Scan::M, Scan::Minus,
                                       Scan::Digit1, Scan::Period}));

    PadButtonChanged(0, PadButton::RightStick, true);
    EXPECT_FALSE(PadKeyboardWanted());
    PadButtonChanged(0, PadButton::RightStick, false);
    PadMap map;
    EXPECT_EQ(map.Describe("keyboard"), "RightStick");
}
