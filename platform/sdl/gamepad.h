// The window's game controllers (SDL's game controller support): opened as
// they are plugged in, closed as they are pulled out, their buttons and left
// stick handed to the key mapping of platform/gamepad.h.
#pragma once

union SDL_Event;

// After SDL_Init, before SDL_Quit.
void GamepadsStart();
void GamepadsStop();
// True when the event was a game controller's (and has been handled).
bool GamepadEvent(const SDL_Event& event);
