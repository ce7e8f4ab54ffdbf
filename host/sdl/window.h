// SPDX-License-Identifier: MIT
// The player's backend: an SDL2 window, keyboard and sound in real time.
// This header names no SDL type; only host/sdl/*.cpp include SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/common/host_options.h"
#include "host/common/keymap.h"
#include "pc/machine.h"

std::unique_ptr<Host> CreateWindowHost(const HostOptions& options);

// When the program started, as its clocks tell it (steady_clock and
// system_clock since their epochs, WallClockNs): what the start-up timing
// counts from and the text cursor blinks by.
struct WindowProgramStart {
    int64_t steadyNs = 0;
    int64_t systemNs = 0;
    uint64_t wallClockNs = 0;
};
void SetWindowProgramStart(const WindowProgramStart& start);

// The window as a module of its own (zelkaroo-window.so beside the game on
// Linux), loaded only when a window opens: the game looks up this entry and
// calls it with the build it was made with (ZELKAROO_MODULE_BUILD); a module
// of another build answers nullptr with `why` set (at most 200 bytes).
#define ZELKAROO_WINDOW_MODULE_ENTRY "ZelkarooWindowModuleCreate"
#ifdef ZELKAROO_MODULE_BUILD
inline std::string WindowModuleBuild() {
    return std::string(ZELKAROO_MODULE_BUILD) + " " + std::to_string(sizeof(HostOptions)) + "/" +
           std::to_string(sizeof(Host));
}
#endif
using WindowModuleEntry = Host* (*)(const char* build, const HostOptions* options,
                                    const WindowProgramStart* start, char* why);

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
