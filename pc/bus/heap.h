// SPDX-License-Identifier: MIT
// The DOS heap's own start-up (the heap itself is in pc.h).
#pragma once

#include <cstdint>

// One free block of freeKiB below A000h.
void ResetHeap(uint32_t freeKiB);
