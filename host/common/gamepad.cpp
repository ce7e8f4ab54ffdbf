// SPDX-License-Identifier: MIT
// Game pads as keys: each pad's buttons and stick decide which of the game's
// keys it holds; the keys all pads hold together are compared with what was
// sent last, and only the changes go to the keyboard.
#include "host/common/gamepad.h"

#include <array>

#include "host/common/set1.h"
#include "pc/machine.h"

namespace {

// The keys a pad can hold; the arrows are the cursor block's (E0h first).
enum PadKey : uint8_t { Left, Right, Up, Enter, KeyY, KeyN, Esc, KeyP, Speed, KeyCount };
constexpr Set1Key Codes[KeyCount - 1] = {
    Set1::Left, Set1::Right, Set1::Up, Set1::Enter, Set1::Y, Set1::N, Set1::Esc, Set1::P,
};

struct Pad {
    std::array<bool, 12> buttons{};
    bool stickLeft = false, stickRight = false;
};

std::array<Pad, MaxPads> Pads;
std::array<bool, KeyCount> Sent{};
int SpeedLevel = 0;         // the game's start speed from PadsReset on
uint8_t SentSpeedMake = 0;  // the digit key held for the speed, 0 for none

bool Held(const Pad& p, PadButton b) {
    return p.buttons[static_cast<size_t>(b)];
}

// Speed level s is chosen with digit key 1..9 for s = 1..9 and 0 for s = 0;
// their make codes are 02h..0Ah and 0Bh.
// Speed level 0 is the 0 key, levels 1..9 the keys 1..9.
uint8_t SpeedMake(int level) {
    return level == 0 ? Set1::Digit0.make : static_cast<uint8_t>(Set1::Digit1.make + level - 1);
}

std::array<bool, KeyCount> Wanted() {
    std::array<bool, KeyCount> want{};
    for (const Pad& p : Pads) {
        want[Left] |= Held(p, PadButton::DpadLeft) || p.stickLeft;
        want[Right] |= Held(p, PadButton::DpadRight) || p.stickRight;
        want[Up] |= Held(p, PadButton::DpadUp) || Held(p, PadButton::A);
        want[Enter] |= Held(p, PadButton::Start);
        want[KeyY] |= Held(p, PadButton::Y);
        want[KeyN] |= Held(p, PadButton::B);
        want[Esc] |= Held(p, PadButton::Back);
        want[KeyP] |= Held(p, PadButton::X);
        want[Speed] |= Held(p, PadButton::LeftShoulder) || Held(p, PadButton::RightShoulder);
    }
    return want;
}

void SendChanges() {
    std::array<bool, KeyCount> want = Wanted();
    for (int k = 0; k < Speed; ++k) {
        if (want[k] == Sent[k]) continue;
        HostKey(Codes[k].make, Codes[k].extended, want[k]);
        Sent[k] = want[k];
    }
    if (!want[Speed] && SentSpeedMake != 0) {
        HostKey(SentSpeedMake, false, false);
        SentSpeedMake = 0;
    }
    Sent[Speed] = want[Speed];
}

void StepSpeed(int step) {
    SpeedLevel = (SpeedLevel + step + 10) % 10;
    // One digit at a time: the one for the old level goes up first.
    if (SentSpeedMake != 0) HostKey(SentSpeedMake, false, false);
    SentSpeedMake = SpeedMake(SpeedLevel);
    HostKey(SentSpeedMake, false, true);
}

bool ValidPad(int pad) {
    return pad >= 0 && pad < MaxPads;
}

}  // namespace

void PadButtonChanged(int pad, PadButton button, bool down) {
    if (!ValidPad(pad)) return;
    bool& held = Pads[pad].buttons[static_cast<size_t>(button)];
    if (held == down) return;
    held = down;
    if (down && button == PadButton::RightShoulder) StepSpeed(+1);
    if (down && button == PadButton::LeftShoulder) StepSpeed(-1);
    SendChanges();
}

void PadStickMoved(int pad, int value) {
    if (!ValidPad(pad)) return;
    Pad& p = Pads[pad];
    // Past half the travel the worm turns; it stops turning only once the
    // stick is back inside a quarter of it.
    if (value <= -StickEngage) p.stickLeft = true;
    if (value > -StickRelease) p.stickLeft = false;
    if (value >= StickEngage) p.stickRight = true;
    if (value < StickRelease) p.stickRight = false;
    SendChanges();
}

void PadRemoved(int pad) {
    if (!ValidPad(pad)) return;
    Pads[pad] = Pad{};
    SendChanges();
}

void PadsForget() {
    Pads.fill(Pad{});
    Sent.fill(false);
    SentSpeedMake = 0;
}

void PadsReset() {
    PadsForget();
    // The game starts at the same speed level every time.
    SpeedLevel = CurrentProgramFacts().startSpeed;
}
