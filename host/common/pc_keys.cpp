// SPDX-License-Identifier: MIT
// The PC keyboard's keys by name: the names of host/common/set1.h, as the
// key maps index them.
#include "host/common/pc_keys.h"

#include <array>

#include "host/common/set1.h"

bool PcKeyByName(std::string_view name, PcKey& key) {
    Set1Key k;
    if (!Set1KeyByName(name, k)) return false;
    key = PcKey{k.make, k.extended};
    return true;
}

std::string_view PcKeyName(PcKey key) {
    // By index, made once: the key maps ask for every code when they start.
    static const auto ByIndex = [] {
        std::array<std::string_view, 256> names{};
        for (int i = 0; i < 256; ++i) {
            PcKey k = PcKey::FromIndex(i);
            names[static_cast<size_t>(i)] = Set1KeyName(Set1Key{k.make, k.extended});
        }
        return names;
    }();
    return ByIndex[static_cast<size_t>(key.Index())];
}
