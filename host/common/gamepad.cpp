// SPDX-License-Identifier: MIT
// Game pads as keys: each pad's inputs decide, through the map, which of the
// PC's keys it holds; the keys all pads hold together are compared with what
// was sent last, and only the changes go to the keyboard.
#include "host/common/gamepad.h"

#include <strings.h>

#include <vector>

#include "host/common/set1.h"
#include "pc/machine.h"

namespace {

// Pad events come in through PadButtonChanged, PadAxisMoved and PadRemoved, which update the held
// inputs in Pads and then call SendChanges, where the keys wanted under Map are worked out afresh
// and compared with Sent. The speed steps take a shorter way: SetInput sends their digit at once
// through StepSpeed, and SendChanges only lets it go. All of this state is file-wide and has no
// lock. The names below must stand in the order of PadButton, because InputByName turns a position
// in this table straight into the enum value.
constexpr const char* InputNames[PadInputCount] = {
    "A",
    "B",
    "X",
    "Y",
    "Back",
    "Start",
    "LeftShoulder",
    "RightShoulder",
    "DpadUp",
    "DpadDown",
    "DpadLeft",
    "DpadRight",
    "Guide",
    "LeftStick",
    "RightStick",
    "LeftStickLeft",
    "LeftStickRight",
    "LeftStickUp",
    "LeftStickDown",
    "RightStickLeft",
    "RightStickRight",
    "RightStickUp",
    "RightStickDown",
    "LeftTrigger",
    "RightTrigger",
};

// The value that takes every input away from a target.
constexpr std::string_view NoInputs = "none";

constexpr std::string_view NextSpeedName = "next-speed", PreviousSpeedName = "previous-speed",
                           KeyboardName = "keyboard";

// 'text', quoted for a message.
std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted.append(text);
    quoted += '\'';
    return quoted;
}

// The sizes are compared first because a string_view need not end in a zero byte; strncasecmp then
// stays within both. "dpadleft" matches "DpadLeft", but "Dpad" does not.
bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool InputByName(std::string_view name, PadButton& input) {
    for (int i = 0; i < PadInputCount; ++i) {
        if (SameWord(name, InputNames[i])) {
            input = static_cast<PadButton>(i);
            return true;
        }
    }
    return false;
}

bool TargetByName(std::string_view what, PadTarget& target) {
    if (SameWord(what, NextSpeedName)) {
        target = PadTarget{PadTarget::NextSpeed, {}};
        return true;
    }
    if (SameWord(what, PreviousSpeedName)) {
        target = PadTarget{PadTarget::PreviousSpeed, {}};
        return true;
    }
    if (SameWord(what, KeyboardName)) {
        target = PadTarget{PadTarget::Keyboard, {}};
        return true;
    }
    target.kind = PadTarget::Key;
    return PcKeyByName(what, target.key);
}

std::string TargetName(PadTarget t) {
    if (t.kind == PadTarget::NextSpeed) return std::string(NextSpeedName);
    if (t.kind == PadTarget::PreviousSpeed) return std::string(PreviousSpeedName);
    if (t.kind == PadTarget::Keyboard) return std::string(KeyboardName);
    return std::string(PcKeyName(t.key));
}

// The words are views into the text and live no longer than it does. A run of commas, spaces and
// tabs counts as one separator: "A,, B" gives A and B, and an empty text gives no words.
std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ',' || text[i] == ' ' || text[i] == '\t')) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ',' && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// The PC key of a character the name entry takes (its letters are the
// capitals of either case); false for any other (a byte of a UTF-8 letter
// beyond ASCII too).
bool NameKeyOf(char c, PcKey& key) {
    const std::pair<char, const char*> named[] = {
        {' ', "Space"}, {'-', "Minus"}, {'/', "Slash"}, {',', "Comma"}, {'.', "Period"}};
    for (const auto& [ch, name] : named)
        if (c == ch) return PcKeyByName(name, key);
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digit = c >= '0' && c <= '9';
    return (letter || digit) && PcKeyByName(std::string_view(&c, 1), key);
}

// The arrows of the cursor block, as the game reads them (E0h first).
constexpr PcKey LeftArrow{0x4B, true}, RightArrow{0x4D, true}, UpArrow{0x48, true};

struct Pad {
    std::array<bool, PadInputCount> held{};
};

PadMap Map;
std::array<Pad, MaxPads> Pads;
std::array<bool, 256> Sent{};  // by PcKey::Index
int SpeedLevel = 0;            // the game's start speed from PadsReset on
bool KeyboardWanted = false;   // the on-screen keyboard is out

// The taps still to type from the on-screen keyboard's text.
struct Typing {
    std::vector<PcKey> keys;
    size_t next = 0;
    bool down = false;      // keys[next] is held
    uint64_t changeNs = 0;  // when the next step is due
};
Typing Typed;
uint8_t SentSpeedMake = 0;  // the digit key held for the speed, 0 for none

// Speed level 0 is the 0 key, levels 1..9 the keys 1..9.
uint8_t SpeedMake(int level) {
    return level == 0 ? Set1::Digit0.make : static_cast<uint8_t>(Set1::Digit1.make + level - 1);
}

// Building the wanted keys from all pads is what lets two inputs share a key: with DpadLeft and
// LeftStickLeft both on the left arrow, letting go of one sends nothing while the other is held.
void SendChanges() {
    std::array<bool, 256> want{};
    bool speedHeld = false;
    for (const Pad& p : Pads) {
        for (int i = 0; i < PadInputCount; ++i) {
            if (!p.held[i]) continue;
            PadTarget t = Map.Of(static_cast<PadButton>(i));
            if (t.kind == PadTarget::Key) want[t.key.Index()] = true;
            if (t.kind == PadTarget::NextSpeed || t.kind == PadTarget::PreviousSpeed)
                speedHeld = true;
        }
    }
    for (int k = 0; k < 256; ++k) {
        if (want[k] == Sent[k]) continue;
        PcKey key = PcKey::FromIndex(k);
        HostKey(key.make, key.extended, want[k]);
        Sent[k] = want[k];
    }
    // The digit goes up only when no speed input is held on any pad, so letting go of one of two
    // shoulder buttons leaves it down.
    if (!speedHeld && SentSpeedMake != 0) {
        HostKey(SentSpeedMake, false, false);
        SentSpeedMake = 0;
    }
}

void StepSpeed(int step) {
    // The 10 added keeps the sum from going negative: from level 0 a step of -1 gives 9 % 10 = 9,
    // and from 9 a step of +1 gives 20 % 10 = 0.
    SpeedLevel = (SpeedLevel + step + 10) % 10;
    // One digit at a time: the one for the old level goes up first.
    if (SentSpeedMake != 0) HostKey(SentSpeedMake, false, false);
    SentSpeedMake = SpeedMake(SpeedLevel);
    HostKey(SentSpeedMake, false, true);
}

bool ValidPad(int pad) {
    return pad >= 0 && pad < MaxPads;
}

void SetInput(int pad, PadButton input, bool down) {
    bool& held = Pads[pad].held[static_cast<size_t>(input)];
    if (held == down) return;
    held = down;
    PadTarget t = Map.Of(input);
    if (down && t.kind == PadTarget::NextSpeed) StepSpeed(+1);
    if (down && t.kind == PadTarget::PreviousSpeed) StepSpeed(-1);
    if (down && t.kind == PadTarget::Keyboard) KeyboardWanted = !KeyboardWanted;
}

// Past half the travel the input counts; it lets go only once back inside a
// quarter of it.
bool Hysteresis(bool held, int travel) {
    if (travel >= StickEngage) return true;
    if (travel < StickRelease) return false;
    // Between 8192 and 16383 the earlier answer stands: a stick pushed to 17000 and eased back to
    // 10000 still counts, while one moved from rest to 10000 does not.
    return held;
}

// The two directions see the value with opposite signs, so at most one can be past StickEngage,
// and the other, with negative travel, is let go. A jump from full left to full right thus changes
// both before SendChanges runs.
void MoveAxis(int pad, PadButton negative, PadButton positive, int value) {
    const Pad& p = Pads[pad];
    SetInput(pad, negative, Hysteresis(p.held[static_cast<size_t>(negative)], -value));
    SetInput(pad, positive, Hysteresis(p.held[static_cast<size_t>(positive)], value));
}

}  // namespace

PadMap::PadMap() {
    auto key = [this](PadButton b, PcKey k) {
        targets_[static_cast<size_t>(b)] = PadTarget{PadTarget::Key, k};
    };
    key(PadButton::DpadLeft, LeftArrow);
    key(PadButton::LeftStickLeft, LeftArrow);
    key(PadButton::DpadRight, RightArrow);
    key(PadButton::LeftStickRight, RightArrow);
    key(PadButton::DpadUp, UpArrow);
    key(PadButton::A, UpArrow);
    key(PadButton::Start, PcKey{0x1C, false});
    key(PadButton::Y, PcKey{0x15, false});
    key(PadButton::B, PcKey{0x31, false});
    key(PadButton::Back, PcKey{0x01, false});
    key(PadButton::X, PcKey{0x19, false});
    targets_[static_cast<size_t>(PadButton::RightShoulder)] = PadTarget{PadTarget::NextSpeed, {}};
    targets_[static_cast<size_t>(PadButton::LeftShoulder)] =
        PadTarget{PadTarget::PreviousSpeed, {}};
    targets_[static_cast<size_t>(PadButton::RightStick)] = PadTarget{PadTarget::Keyboard, {}};
}

bool PadMap::Bind(std::string_view what, std::string_view inputs, std::string& error) {
    PadTarget target;
    if (!TargetByName(what, target)) {
        error = Quoted(what) + " is neither a PC key nor next-speed, previous-speed or keyboard";
        return false;
    }
    PadMap next = *this;
    for (PadTarget& t : next.targets_)
        if (t == target) t = PadTarget{};
    std::vector<std::string_view> words = SplitWords(inputs);
    if (words.empty()) {
        // The default: the inputs that gave it at first, unless an earlier
        // line gave them something else.
        static const PadMap defaults;
        for (size_t i = 0; i < targets_.size(); ++i)
            if (defaults.targets_[i] == target && !next.explicit_[i]) next.targets_[i] = target;
        *this = next;
        return true;
    }
    if (words.size() == 1 && SameWord(words[0], NoInputs)) words.clear();
    for (std::string_view word : words) {
        PadButton input;
        if (SameWord(word, NoInputs)) {
            error = Quoted(word) + " stands alone: no input gives " + TargetName(target);
            return false;
        }
        if (!InputByName(word, input)) {
            error = "unknown pad input '" + std::string(word) + "'";
            return false;
        }
        auto i = static_cast<size_t>(input);
        if (next.explicit_[i] && next.targets_[i].kind != PadTarget::None &&
            !(next.targets_[i] == target)) {
            error = std::string(InputNames[i]) + " already gives " + TargetName(next.targets_[i]);
            return false;
        }
        next.targets_[i] = target;
        next.explicit_[i] = true;
    }
    *this = next;
    return true;
}

std::string PadMap::Describe(std::string_view what) const {
    PadTarget target;
    if (!TargetByName(what, target)) return {};
    std::string text;
    for (int i = 0; i < PadInputCount; ++i) {
        if (!(targets_[i] == target)) continue;
        if (!text.empty()) text += ", ";
        text += InputNames[i];
    }
    return text.empty() ? std::string(NoInputs) : text;
}

std::string_view PadInputName(PadButton input) {
    auto i = static_cast<size_t>(input);
    return i < PadInputCount ? InputNames[i] : "";
}

// The pads are forgotten first, since what they hold and what Sent records were worked out under
// the old map.
void SetPadMap(const PadMap& map) {
    PadsForget();
    Map = map;
}

void PadButtonChanged(int pad, PadButton button, bool down) {
    // Both numbers are used as array indexes further on, so an unknown slot or button is dropped
    // here.
    if (!ValidPad(pad) || static_cast<int>(button) >= PadInputCount) return;
    SetInput(pad, button, down);
    SendChanges();
}

void PadAxisMoved(int pad, PadAxis axis, int value) {
    if (!ValidPad(pad)) return;
    switch (axis) {
        case PadAxis::LeftX:
            MoveAxis(pad, PadButton::LeftStickLeft, PadButton::LeftStickRight, value);
            break;
        case PadAxis::LeftY:  // SDL's axes grow downwards
            MoveAxis(pad, PadButton::LeftStickUp, PadButton::LeftStickDown, value);
            break;
        case PadAxis::RightX:
            MoveAxis(pad, PadButton::RightStickLeft, PadButton::RightStickRight, value);
            break;
        case PadAxis::RightY:
            MoveAxis(pad, PadButton::RightStickUp, PadButton::RightStickDown, value);
            break;
        case PadAxis::LeftTrigger:
            SetInput(pad, PadButton::LeftTrigger,
                     Hysteresis(Pads[pad].held[size_t(PadButton::LeftTrigger)], value));
            break;
        case PadAxis::RightTrigger:
            SetInput(pad, PadButton::RightTrigger,
                     Hysteresis(Pads[pad].held[size_t(PadButton::RightTrigger)], value));
            break;
    }
    SendChanges();
}

void PadStickMoved(int pad, int value) {
    PadAxisMoved(pad, PadAxis::LeftX, value);
}

void PadRemoved(int pad) {
    if (!ValidPad(pad)) return;
    // The pad is cleared without SetInput, as letting go never steps the speed. A key that another
    // pad still holds stays down.
    Pads[pad] = Pad{};
    SendChanges();
}

void PadsForget() {
    Pads.fill(Pad{});
    Sent.fill(false);
    SentSpeedMake = 0;
    // A key the typing held was let go with the others.
    Typed = Typing{};
}

void PadsReset() {
    PadsForget();
    // The game starts at the same speed level every time.
    SpeedLevel = CurrentProgramFacts().startSpeed;
    KeyboardWanted = false;
}

bool PadKeyboardWanted() {
    return KeyboardWanted;
}

void PadTypeText(std::string_view utf8) {
    if (!KeyboardWanted) return;
    if (Typed.next == Typed.keys.size()) Typed = Typing{};
    for (char c : utf8) {
        PcKey key;
        if (NameKeyOf(c, key)) Typed.keys.push_back(key);
    }
}

bool PadTypingStep(uint64_t nowNs) {
    while (Typed.next < Typed.keys.size() && nowNs >= Typed.changeNs) {
        PcKey key = Typed.keys[Typed.next];
        HostKey(key.make, key.extended, !Typed.down);
        Typed.changeNs = nowNs + (Typed.down ? PadTypingGapNs : PadTypingHoldNs);
        if (Typed.down) ++Typed.next;
        Typed.down = !Typed.down;
    }
    return Typed.next < Typed.keys.size();
}
