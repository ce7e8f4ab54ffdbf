// SPDX-License-Identifier: MIT
// Game pads as keys: the window's game controllers become the keys the game
// reads, sent through HostKey as set-1 bytes like the keyboard's, so that a
// recording keeps them and the game cannot tell them from keys.
//
// The mapping, as the [pad] section of the config file writes it (a line
// names a key of the PC, pc_keys.h, or a speed step, then the pad's buttons
// and stick directions that give it):
//
//   Left = DpadLeft, LeftStickLeft      steering
//   Right = DpadRight, LeftStickRight
//   Up = DpadUp, A                      begin a game
//   Enter = Start                       yes; end of the name entry
//   Y = Y                               yes
//   N = B                               no
//   Esc = Back                          cancel, end the game, no
//   P = X                               next music track
//   next-speed = RightShoulder          the next / previous speed digit (held
//   previous-speed = LeftShoulder       as long as the button is), counting
//                                       from the game's start speed and
//                                       wrapping 10 to 1
////   keyboard = RightStick               the on-screen keyboard, for a name
//                                       (pressed again: put away)
//
// Inputs: A B X Y Back Guide Start LeftStick RightStick LeftShoulder
// RightShoulder DpadUp DpadDown DpadLeft DpadRight, the stick directions
// LeftStickLeft/Right/Up/Down and RightStickLeft/Right/Up/Down, and
// LeftTrigger RightTrigger. A line gives its key only to the inputs listed
// (none: to no input; an empty value, as everywhere in the file, is the
// built-in default); an input given to something new leaves its old job,
// and one given by an earlier line is refused.
//
// Several pads act as one; a key is held while any pad holds it. A stick or
// trigger counts past half of its travel and lets go inside a quarter of it,
// so a stick resting off centre does not turn the worm.
//
// This is the mapping alone, on plain values; host/sdl/gamepad.cpp feeds it
// from SDL's game controller events.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/pc_keys.h"

enum class PadButton : uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Guide,
    LeftStick,
    RightStick,
    // Directions of the sticks and the triggers, held past half their travel.
    LeftStickLeft,
    LeftStickRight,
    LeftStickUp,
    LeftStickDown,
    RightStickLeft,
    RightStickRight,
    RightStickUp,
    RightStickDown,
    LeftTrigger,
    RightTrigger,
    Count
};
inline constexpr int PadInputCount = static_cast<int>(PadButton::Count);

enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

inline constexpr int MaxPads = 8;
// Stick travel: SDL's axes run from -32768 to 32767 (triggers from 0).
inline constexpr int StickEngage = 16384;
inline constexpr int StickRelease = 8192;

struct PadTarget {
    enum Kind : uint8_t { None, Key, NextSpeed, PreviousSpeed, Keyboard } kind = None;
    PcKey key;  // for Key

    friend bool operator==(const PadTarget&, const PadTarget&) = default;
};

class PadMap {
  public:
    PadMap();  // the defaults above
    // One line of [pad]; false (and nothing changed) with the reason.
    bool Bind(std::string_view what, std::string_view inputs, std::string& error);
    PadTarget Of(PadButton input) const { return targets_[static_cast<size_t>(input)]; }
    // The inputs that give `what` now, as a line of [pad] lists them
    // ("none" when no input gives it).
    std::string Describe(std::string_view what) const;

  private:
    std::array<PadTarget, PadInputCount> targets_{};
    std::array<bool, PadInputCount> explicit_{};
};

std::string_view PadInputName(PadButton input);

// The mapping the pads follow from now on (they start again from rest).
void SetPadMap(const PadMap& map);

// `pad` is a slot 0..MaxPads-1 (the window gives each connected pad one).
void PadButtonChanged(int pad, PadButton button, bool down);
// A stick's axis or a trigger moved.
void PadAxisMoved(int pad, PadAxis axis, int value);
// The left stick's horizontal axis.
void PadStickMoved(int pad, int value);
// A pad was pulled out: whatever it held is let go.
void PadRemoved(int pad);
// The window lost the focus and the machine let go of every key: the pads
// start again from rest (a button still held must be pressed anew).
void PadsForget();
// A new run: all pads at rest, the speed count at the game's start speed.
void PadsReset();

// Typing with a pad: the keyboard input asks for the on-screen keyboard (the
// window starts SDL's text input, which a Steam Deck answers with its own
// keyboard) and the next press puts it away. While it is out, the text it
// gives is typed into the game: each character the name entry takes (a
// letter in either case, a digit, space, - / , .) becomes a tap of its PC
// key, one after the other, so that every one is seen however fast the
// text came; anything else is left out.
bool PadKeyboardWanted();
void PadTypeText(std::string_view utf8);
// Sends the taps that are due at `nowNs` (any steady clock in nanoseconds);
// true while some are still to come.
bool PadTypingStep(uint64_t nowNs);
// How long a typed key is held, and the pause before the next one.
inline constexpr uint64_t PadTypingHoldNs = 60'000'000;
inline constexpr uint64_t PadTypingGapNs = 40'000'000;
