// SPDX-License-Identifier: MIT
// A key of the PC keyboard as the key maps hold it: its set-1 code
// (host/common/set1.h, the one table of the codes and their names) with an
// index for tables of 256.
#pragma once

#include <cstdint>
#include <string_view>

struct PcKey {
    uint8_t make = 0;  // 01h..7Fh
    bool extended = false;

    // 0..255: make code, plus 128 for an E0h key; a table index.
    constexpr int Index() const { return make | (extended ? 0x80 : 0); }
    static constexpr PcKey FromIndex(int index) {
        return PcKey{static_cast<uint8_t>(index & 0x7F), (index & 0x80) != 0};
    }
    friend constexpr bool operator==(PcKey, PcKey) = default;
};

bool PcKeyByName(std::string_view name, PcKey& key);
// The name of a key of the table, "" for a code that is none of them.
std::string_view PcKeyName(PcKey key);
