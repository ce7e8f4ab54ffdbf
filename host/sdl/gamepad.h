// SPDX-License-Identifier: MIT
// The window's game controllers (SDL's game controller support): opened as
// they are plugged in, closed as they are pulled out, their buttons and left
// stick handed to the key mapping of host/common/gamepad.h.
#pragma once

#include "host/common/gamepad.h"

union SDL_Event;

// After SDL_Init, before SDL_Quit.
void GamepadsStart();
void GamepadsStop();
// True when the event was a game controller's (and has been handled).
bool GamepadEvent(const SDL_Event& event);

// For tests, without a window: a pad of SDL's virtual joystick driver,
// plugged in and pulled out the way a real one is, and the pump that takes
// its events through GamepadEvent.
bool PlugVirtualGamepad();
void SetVirtualGamepadButton(PadButton button, bool down);
void SetVirtualGamepadStick(int value);  // the left stick's horizontal axis
void UnplugVirtualGamepad();
void GamepadsPump();
