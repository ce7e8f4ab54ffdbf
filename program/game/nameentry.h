// SPDX-License-Identifier: MIT
// The name-entry screen of a new record holder.
#pragma once

#include <cstdint>
#include <string>

// At most 11 characters, code page 437.
extern std::string TypedName;

inline constexpr uint8_t MaxTypedName = 11;
// Key codes of one pass: no key, Backspace, or the character to add.
inline constexpr uint8_t NoNameKey = 255, NameBackspace = 254;

struct NameKey {
    uint8_t scanCode;
    uint8_t code;
};

// The keys that are looked at, in the order in which they are tested.
inline constexpr int NameKeyCount = 42;
extern const NameKey NameKeyMap[NameKeyCount];

// The key of one pass: every key of NameKeyMap is tested in order and the
// last one held wins; {0, NoNameKey} when none is held.
NameKey ReadNameKey();
// Backspace drops the last character; a character is appended, or replaces
// the 11th when the name is full.
void ApplyNameKey(uint8_t code);

// Flash to white, the screen, the key loop until Enter; Alt+X leaves through
// the farewell.
void NameEntry();
