// SPDX-License-Identifier: MIT
// The window's keyboard map: what each key of the player's keyboard does.
// By default every key is the same key of the PC (the game still sees set-1
// scan codes), and four belong to the window itself:
//
//   fullscreen = F11, Alt+Enter, Alt+KPEnter
//   screenshot = F12, PrintScreen
//
// The [keys] section of the config file changes it one line at a time. A
// line names a key of the PC (pc_keys.h) or one of the two window actions,
// then the player's keys that give it, separated by commas or spaces:
//
//   Left = A, Left        A turns left too; the arrow keeps its job
//   Right = D             D turns right, and the right arrow does nothing
//   fullscreen = F10      F11 goes to the game again
//   screenshot = none     no screenshot key
//   Up =                  the default: the Up arrow (an empty value, as
//                         everywhere in the file, is the built-in default)
//
// A PC key named on a line is given only by the keys listed there; a
// player's key given to something else no longer gives its own key. The
// window actions also take Alt+KEY (either Alt); Alt itself still reaches
// the game, as it always did. A key can have one job: a line that gives a
// key already given by an earlier line, or one a window action holds, is
// refused with the reason.
//
// One line is no key: `letters = label|position` says how the player's keys
// that type letters find their PC key (see LettersByLabel); `label` by
// default, so that on a German or French keyboard the key labelled Z types Z
// into a name and the one labelled Y answers yes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/common/pc_keys.h"

enum class KeyUse : uint8_t { None, Game, Fullscreen, Screenshot };

struct KeyTarget {
    KeyUse use = KeyUse::None;
    PcKey key;  // the PC key, for KeyUse::Game

    friend bool operator==(const KeyTarget&, const KeyTarget&) = default;
};

class KeyMap {
  public:
    KeyMap();  // the defaults above

    // One line of [keys]; false (and nothing changed) with the reason.
    bool Bind(std::string_view what, std::string_view keys, std::string& error);

    // Whether a key that types a letter on the player's layout is that
    // letter's key of the PC (letters = label, the default) or the PC key in
    // its place (letters = position). Every other key is always the key in
    // its place: digits, arrows and the rest keep the game's layout.
    bool LettersByLabel() const { return lettersByLabel_; }

    // What the player's key `host` does, without or with an Alt key held.
    KeyTarget Plain(PcKey host) const { return plain_[host.Index()]; }
    KeyTarget WithAlt(PcKey host) const;

    // The line of [keys] that says where `what` is now ("F11, Alt+Enter",
    // "none" when no key gives it).
    std::string Describe(std::string_view what) const;

  private:
    void Unbind(KeyTarget target);
    void BindDefault(KeyTarget target);

    std::array<KeyTarget, 256> plain_{};
    std::array<KeyTarget, 256> alt_{};  // KeyUse::None: as without Alt
    std::array<bool, 256> explicit_{};  // given by an earlier line of [keys]
    std::array<bool, 256> altExplicit_{};
    bool lettersByLabel_ = true;
};

// The window actions' names, as [keys] and --print-config write them.
inline constexpr std::string_view FullscreenAction = "fullscreen";
inline constexpr std::string_view ScreenshotAction = "screenshot";
// The line of [keys] that chooses how letters are found.
inline constexpr std::string_view LettersLine = "letters";
