// SPDX-License-Identifier: MIT
// Game pads through SDL's game controller support, with a pad of SDL's
// virtual joystick driver: plugged in while the machine runs, its buttons and
// stick reach KeyState, and pulling it out lets go of its keys.
#ifdef ZELKAROO_HAVE_WINDOW

#include <gtest/gtest.h>

#include "host/common/gamepad.h"
#include "host/sdl/gamepad.h"
#include "program/keyboard/keyboard.h"
#include "support/platform_machine.h"

namespace {

class SdlGamepad : public PlatformMachine {
  protected:
    void SetUp() override {
        PlatformMachine::SetUp();
        Start();
        if (KeyHandlerInstalled()) RemoveKeyHandler();
        InstallKeyHandler();
        GamepadsStart();
    }
    void TearDown() override {
        UnplugVirtualGamepad();
        GamepadsPump();
        GamepadsStop();
        RemoveKeyHandler();
        PlatformMachine::TearDown();
    }
    // SDL's events, then the game's test of the key a moment later.
    static bool Key(uint8_t scan) {
        GamepadsPump();
        Delay(1);
        return KeyHeld(scan);
    }
};

}  // namespace

TEST_F(SdlGamepad, APadPluggedInWhileRunningPlaysAndItsKeysGoWhenPulledOut) {
    if (!PlugVirtualGamepad()) GTEST_SKIP() << "SDL has no virtual joystick driver here";
    EXPECT_FALSE(Key(Scan::Up));
    SetVirtualGamepadButton(PadButton::A, true);
    EXPECT_TRUE(Key(Scan::Up));
    SetVirtualGamepadButton(PadButton::A, false);
    EXPECT_FALSE(Key(Scan::Up));

    SetVirtualGamepadStick(-30000);
    EXPECT_TRUE(Key(Scan::Left));
    SetVirtualGamepadStick(0);
    EXPECT_FALSE(Key(Scan::Left));

    SetVirtualGamepadButton(PadButton::DpadRight, true);
    SetVirtualGamepadButton(PadButton::Back, true);
    EXPECT_TRUE(Key(Scan::Right));
    EXPECT_TRUE(Key(Scan::Esc));
    UnplugVirtualGamepad();
    EXPECT_FALSE(Key(Scan::Right));
    EXPECT_FALSE(Key(Scan::Esc));

    // Plugged in again, it plays again.
    ASSERT_TRUE(PlugVirtualGamepad());
    EXPECT_FALSE(Key(Scan::Enter));  // SDL reports the new pad
    SetVirtualGamepadButton(PadButton::Start, true);
    EXPECT_TRUE(Key(Scan::Enter));
}

#endif
