// SPDX-License-Identifier: MIT
// SDL scancodes name a key by its place on the keyboard, not by what it types,
// which is exactly what a PC keyboard's scan codes do. So the table is one to
// one: each key of the 102-key layout gets the set-1 code the keyboard
// controller sent for it (host/common/set1.h). A program that ignores the
// E0h prefix, as this game's keyboard handler does, sees the enhanced
// keyboard's added keys as the keys they copy.
#include "host/sdl/window_keys.h"

#include <algorithm>
#include <iterator>

#include "host/common/set1.h"
#include "host/sdl/window.h"

namespace {

struct KeyCode {
    SDL_Scancode scancode;
    Set1Key key;
};

constexpr KeyCode KeyTable[] = {
    {SDL_SCANCODE_ESCAPE, Set1::Esc},
    {SDL_SCANCODE_1, Set1::Digit1},
    {SDL_SCANCODE_2, Set1::Digit2},
    {SDL_SCANCODE_3, Set1::Digit3},
    {SDL_SCANCODE_4, Set1::Digit4},
    {SDL_SCANCODE_5, Set1::Digit5},
    {SDL_SCANCODE_6, Set1::Digit6},
    {SDL_SCANCODE_7, Set1::Digit7},
    {SDL_SCANCODE_8, Set1::Digit8},
    {SDL_SCANCODE_9, Set1::Digit9},
    {SDL_SCANCODE_0, Set1::Digit0},
    {SDL_SCANCODE_MINUS, Set1::Minus},
    {SDL_SCANCODE_EQUALS, Set1::Equals},
    {SDL_SCANCODE_BACKSPACE, Set1::Backspace},
    {SDL_SCANCODE_TAB, Set1::Tab},
    {SDL_SCANCODE_Q, Set1::Q},
    {SDL_SCANCODE_W, Set1::W},
    {SDL_SCANCODE_E, Set1::E},
    {SDL_SCANCODE_R, Set1::R},
    {SDL_SCANCODE_T, Set1::T},
    {SDL_SCANCODE_Y, Set1::Y},
    {SDL_SCANCODE_U, Set1::U},
    {SDL_SCANCODE_I, Set1::I},
    {SDL_SCANCODE_O, Set1::O},
    {SDL_SCANCODE_P, Set1::P},
    {SDL_SCANCODE_LEFTBRACKET, Set1::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, Set1::RightBracket},
    {SDL_SCANCODE_RETURN, Set1::Enter},
    {SDL_SCANCODE_LCTRL, Set1::Ctrl},
    {SDL_SCANCODE_A, Set1::A},
    {SDL_SCANCODE_S, Set1::S},
    {SDL_SCANCODE_D, Set1::D},
    {SDL_SCANCODE_F, Set1::F},
    {SDL_SCANCODE_G, Set1::G},
    {SDL_SCANCODE_H, Set1::H},
    {SDL_SCANCODE_J, Set1::J},
    {SDL_SCANCODE_K, Set1::K},
    {SDL_SCANCODE_L, Set1::L},
    {SDL_SCANCODE_SEMICOLON, Set1::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, Set1::Apostrophe},
    {SDL_SCANCODE_GRAVE, Set1::Grave},
    {SDL_SCANCODE_LSHIFT, Set1::Shift},
    {SDL_SCANCODE_BACKSLASH, Set1::Backslash},
    {SDL_SCANCODE_Z, Set1::Z},
    {SDL_SCANCODE_X, Set1::X},
    {SDL_SCANCODE_C, Set1::C},
    {SDL_SCANCODE_V, Set1::V},
    {SDL_SCANCODE_B, Set1::B},
    {SDL_SCANCODE_N, Set1::N},
    {SDL_SCANCODE_M, Set1::M},
    {SDL_SCANCODE_COMMA, Set1::Comma},
    {SDL_SCANCODE_PERIOD, Set1::Period},
    {SDL_SCANCODE_SLASH, Set1::Slash},
    {SDL_SCANCODE_RSHIFT, Set1::RightShift},
    {SDL_SCANCODE_KP_MULTIPLY, Set1::KPMultiply},
    {SDL_SCANCODE_LALT, Set1::Alt},
    {SDL_SCANCODE_SPACE, Set1::Space},
    {SDL_SCANCODE_CAPSLOCK, Set1::CapsLock},
    {SDL_SCANCODE_F1, Set1::F1},
    {SDL_SCANCODE_F2, Set1::F2},
    {SDL_SCANCODE_F3, Set1::F3},
    {SDL_SCANCODE_F4, Set1::F4},
    {SDL_SCANCODE_F5, Set1::F5},
    {SDL_SCANCODE_F6, Set1::F6},
    {SDL_SCANCODE_F7, Set1::F7},
    {SDL_SCANCODE_F8, Set1::F8},
    {SDL_SCANCODE_F9, Set1::F9},
    {SDL_SCANCODE_F10, Set1::F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, Set1::NumLock},
    {SDL_SCANCODE_SCROLLLOCK, Set1::ScrollLock},
    {SDL_SCANCODE_KP_7, Set1::KP7},
    {SDL_SCANCODE_KP_8, Set1::KP8},
    {SDL_SCANCODE_KP_9, Set1::KP9},
    {SDL_SCANCODE_KP_MINUS, Set1::KPMinus},
    {SDL_SCANCODE_KP_4, Set1::KP4},
    {SDL_SCANCODE_KP_5, Set1::KP5},
    {SDL_SCANCODE_KP_6, Set1::KP6},
    {SDL_SCANCODE_KP_PLUS, Set1::KPPlus},
    {SDL_SCANCODE_KP_1, Set1::KP1},
    {SDL_SCANCODE_KP_2, Set1::KP2},
    {SDL_SCANCODE_KP_3, Set1::KP3},
    {SDL_SCANCODE_KP_0, Set1::KP0},
    {SDL_SCANCODE_KP_PERIOD, Set1::KPPeriod},
    {SDL_SCANCODE_NONUSBACKSLASH, Set1::Key102},  // the 102nd key, left of Z
    {SDL_SCANCODE_F11, Set1::F11},
    {SDL_SCANCODE_F12, Set1::F12},
    // The enhanced keyboard's extra keys, each behind E0h.
    {SDL_SCANCODE_KP_ENTER, Set1::KPEnter},
    {SDL_SCANCODE_RCTRL, Set1::RightCtrl},
    {SDL_SCANCODE_KP_DIVIDE, Set1::KPSlash},
    {SDL_SCANCODE_PRINTSCREEN, Set1::PrintScreen},
    {SDL_SCANCODE_RALT, Set1::RightAlt},
    {SDL_SCANCODE_HOME, Set1::Home},
    {SDL_SCANCODE_UP, Set1::Up},
    {SDL_SCANCODE_PAGEUP, Set1::PageUp},
    {SDL_SCANCODE_LEFT, Set1::Left},
    {SDL_SCANCODE_RIGHT, Set1::Right},
    {SDL_SCANCODE_END, Set1::End},
    {SDL_SCANCODE_DOWN, Set1::Down},
    {SDL_SCANCODE_PAGEDOWN, Set1::PageDown},
    {SDL_SCANCODE_INSERT, Set1::Insert},
    {SDL_SCANCODE_DELETE, Set1::Delete},
    {SDL_SCANCODE_LGUI, Set1::LeftWindows},
    {SDL_SCANCODE_RGUI, Set1::RightWindows},
    {SDL_SCANCODE_APPLICATION, Set1::Menu},
};

}  // namespace

bool Set1CodeForScancode(SDL_Scancode scancode, uint8_t& make, bool& extended) {
    for (const KeyCode& entry : KeyTable) {
        if (entry.scancode == scancode) {
            make = entry.key.make;
            extended = entry.key.extended;
            return true;
        }
    }
    return false;
}

bool Set1CodeForKeyName(const char* sdlScancodeName, uint8_t& make, bool& extended) {
    // A plain table lookup in SDL; it needs no initialised subsystem.
    SDL_Scancode scancode = SDL_GetScancodeFromName(sdlScancodeName);
    return scancode != SDL_SCANCODE_UNKNOWN && Set1CodeForScancode(scancode, make, extended);
}

static_assert(SDL_NUM_SCANCODES <= 512, "WindowKeyRouter keeps one flag per scancode");

namespace {

// For a key that types a letter on the player's layout (`label`, SDL's key
// code), the place of that letter on the PC's own layout; for any other key
// its own place. SDL's key codes of the letters are the small letters on
// every layout that has them; a key that types a Cyrillic or Greek letter
// types none of them, and its place counts.
SDL_Scancode PlaceOfLetter(SDL_Scancode place, int label) {
    if (label >= 'a' && label <= 'z')
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (label - 'a'));
    return place;
}

}  // namespace

WindowKeyUse WindowKeyRouter::Route(int sdlScancode, int sdlKeycode, bool down, bool repeat,
                                    bool altHeld, PcKey& key) {
    if (sdlScancode <= SDL_SCANCODE_UNKNOWN || sdlScancode >= SDL_NUM_SCANCODES) {
        return WindowKeyUse::Drop;
    }
    if (sdlScancode == SDL_SCANCODE_PAUSE)
        return down && !repeat ? WindowKeyUse::Pause : WindowKeyUse::Drop;
    if (taken_[sdlScancode]) {
        if (!down) taken_[sdlScancode] = false;
        return WindowKeyUse::Drop;
    }
    auto place = static_cast<SDL_Scancode>(sdlScancode);
    if (map_.LettersByLabel()) place = PlaceOfLetter(place, sdlKeycode);
    PcKey host;
    if (!Set1CodeForScancode(place, host.make, host.extended)) {
        return WindowKeyUse::Drop;
    }
    // A key that went down as a game key goes up as the same one, whatever
    // Alt did in between; only a fresh press can be the window's: the repeat
    // of an Enter held before Alt went down belongs to the game, which then
    // also gets its release.
    KeyTarget target = map_.Plain(host);
    if (down && !repeat) target = altHeld ? map_.WithAlt(host) : map_.Plain(host);
    if (!down || repeat) {
        if (sentAs_[sdlScancode].make != 0)
            target = KeyTarget{KeyUse::Game, sentAs_[sdlScancode]};
        else if (target.use != KeyUse::Game)
            return WindowKeyUse::Drop;
    }
    switch (target.use) {
        case KeyUse::Fullscreen:
            taken_[sdlScancode] = true;
            return WindowKeyUse::ToggleFullscreen;
        case KeyUse::Screenshot:
            taken_[sdlScancode] = true;
            return WindowKeyUse::Screenshot;
        case KeyUse::None:
            return WindowKeyUse::Drop;
        case KeyUse::Game:
            break;
    }
    key = target.key;
    sentAs_[sdlScancode] = down ? target.key : PcKey{};
    return WindowKeyUse::Game;
}

WindowKeyUse WindowKeyRouter::Route(const char* sdlScancodeName, bool down, bool repeat,
                                    bool altHeld, PcKey& key) {
    return Route(SDL_GetScancodeFromName(sdlScancodeName), SDLK_UNKNOWN, down, repeat, altHeld,
                 key);
}

WindowKeyUse WindowKeyRouter::Route(const char* sdlScancodeName, const char* sdlKeyName, bool down,
                                    bool repeat, bool altHeld, PcKey& key) {
    return Route(SDL_GetScancodeFromName(sdlScancodeName), SDL_GetKeyFromName(sdlKeyName), down,
                 repeat, altHeld, key);
}

WindowKeyUse WindowKeyRouter::Route(const char* sdlScancodeName, bool down, bool repeat,
                                    bool altHeld) {
    PcKey key;
    return Route(sdlScancodeName, down, repeat, altHeld, key);
}

void WindowKeyRouter::Forget() {
    std::fill(std::begin(taken_), std::end(taken_), false);
    std::fill(std::begin(sentAs_), std::end(sentAs_), PcKey{});
}
