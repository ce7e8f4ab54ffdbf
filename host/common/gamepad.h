// SPDX-License-Identifier: MIT
// Game pads as keys: the window's game controllers become the keys the game
// reads, sent through HostKey as set-1 bytes like the keyboard's, so that a
// recording keeps them and the game cannot tell them from keys.
//
//   d-pad left/right, left stick   Left / Right arrows (steering)
//   d-pad up, A                    Up arrow (begin a game)
//   Start                          Enter (yes; end of the name entry)
//   Y                              Y (yes)
//   B                              N (no)
//   Back                           Esc (cancel, end the game, no)
//   X                              P (next music track)
//   right / left shoulder          the next / previous speed digit (held as
//                                  long as the shoulder is), counting from
//                                  the game's start speed and wrapping 10 to 1
//
// Several pads act as one; a key is held while any pad holds it. The stick
// steers past half of its travel and lets go inside a quarter of it, so a
// stick resting off centre does not turn the worm.
//
// This is the mapping alone, on plain values; host/sdl/gamepad.cpp
// feeds it from SDL's game controller events.
#pragma once

#include <cstdint>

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
};

inline constexpr int MaxPads = 8;
// Stick travel: SDL's axes run from -32768 to 32767.
inline constexpr int StickEngage = 16384;
inline constexpr int StickRelease = 8192;

// `pad` is a slot 0..MaxPads-1 (the window gives each connected pad one).
void PadButtonChanged(int pad, PadButton button, bool down);
// The left stick's horizontal axis.
void PadStickMoved(int pad, int value);
// A pad was pulled out: whatever it held is let go.
void PadRemoved(int pad);
// The window lost the focus and the machine let go of every key: the pads
// start again from rest (a button still held must be pressed anew).
void PadsForget();
// A new run: all pads at rest, the speed count at the game's start speed.
void PadsReset();
