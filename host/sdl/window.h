// SPDX-License-Identifier: MIT
// The player's backend: an SDL2 window, keyboard and sound in real time.
// This header names no SDL type; only host/sdl/*.cpp include SDL.
#pragma once

#include <memory>

#include "pc/machine.h"

std::unique_ptr<Host> CreateWindowHost(const MachineOptions& options);

// The host key table: set-1 make code (and whether E0h comes first) of an
// SDL key, by SDL's scancode name ("Left", "Keypad 4", ...); false for a key
// the PC keyboard has no code for. For tests of the table.
bool Set1CodeForKeyName(const char* sdlScancodeName, uint8_t& make, bool& extended);

// What the window does with a key event: it goes to the game, or it toggles
// fullscreen (a fresh press of Alt+Enter, keypad Enter with Alt, or F11), or
// it is dropped (the repeats and the release of a key that toggled, so the
// game never sees half of a key). F12 and PrintScreen take a screenshot on a
// fresh press and never reach the game. Keys are SDL scancodes, or their names.
enum class WindowKeyUse : uint8_t { Game, ToggleFullscreen, Drop, Screenshot };

class WindowKeyRouter {
  public:
    WindowKeyUse Route(int sdlScancode, bool down, bool repeat, bool altHeld);
    WindowKeyUse Route(const char* sdlScancodeName, bool down, bool repeat, bool altHeld);
    // The window lost the keyboard: releases of keys it took will not come.
    void Forget();

  private:
    bool taken_[512] = {};  // by scancode (SDL has 512)
};
