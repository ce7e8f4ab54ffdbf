// SPDX-License-Identifier: MIT
// The player's backend: an SDL2 window, keyboard and sound in real time.
// This header names no SDL type; only host/sdl/*.cpp include SDL.
#pragma once

#include <memory>

#include "host/common/host_options.h"
#include "host/common/keymap.h"
#include "pc/machine.h"

std::unique_ptr<Host> CreateWindowHost(const HostOptions& options);

// For tests, from any thread: the player closes the window.
void CloseWindowFromOutside();

// The host key table: set-1 make code (and whether E0h comes first) of an
// SDL key, by SDL's scancode name ("Left", "Keypad 4", ...); false for a key
// the PC keyboard has no code for. For tests of the table.
bool Set1CodeForKeyName(const char* sdlScancodeName, uint8_t& make, bool& extended);

// What the window does with a key event: it goes to the game as a PC key,
// or it toggles fullscreen or takes a screenshot (on a fresh press of a key
// the key map gives to them: by default Alt+Enter, Alt with keypad Enter or
// F11, and F12 or PrintScreen), or it is dropped (the repeats and the
// release of a key the window took, so the game never sees half of a key;
// keys the PC has no code for). The Pause key (Pause/Break) is the
// window's alone: its press pauses and resumes the game, and the game never
// sees it, as a PC's game never saw it, whose keyboard handler took its
// bytes for a tap of Ctrl and NumLock. Keys are SDL scancodes, or their names.
enum class WindowKeyUse : uint8_t { Game, ToggleFullscreen, Drop, Screenshot, Pause };

class WindowKeyRouter {
  public:
    explicit WindowKeyRouter(const KeyMap& map = KeyMap()) : map_(map) {}
    // For Game, `key` is the PC key to send. `sdlKeycode` is what the key
    // types on the player's layout (SDL's key code, 0 when unknown): with
    // letters by label (the key map's default) a key that types a letter is
    // that letter's key of the PC, wherever it lies; every other key is the
    // PC key in its place.
    WindowKeyUse Route(int sdlScancode, int sdlKeycode, bool down, bool repeat, bool altHeld,
                       PcKey& key);
    WindowKeyUse Route(const char* sdlScancodeName, bool down, bool repeat, bool altHeld);
    WindowKeyUse Route(const char* sdlScancodeName, bool down, bool repeat, bool altHeld,
                       PcKey& key);
    // The same with the key's label by SDL's key name ("Z" on the place of
    // the Y of a German keyboard).
    WindowKeyUse Route(const char* sdlScancodeName, const char* sdlKeyName, bool down, bool repeat,
                       bool altHeld, PcKey& key);
    // The window lost the keyboard: releases of keys it took will not come.
    void Forget();

  private:
    KeyMap map_;
    bool taken_[512] = {};    // by scancode (SDL has 512)
    PcKey sentAs_[512] = {};  // the PC key a key's press went to the game as
};
