// SPDX-License-Identifier: MIT
// The keyboard controller: the bytes waiting for the keyboard interrupt.
#pragma once

#include <cstddef>
#include <cstdint>

void ResetKeys();
// Hands every waiting byte to the routine on vector 9 (the poll point does).
void DeliverKeyBytes();
uint64_t KeyInterruptCount();
size_t QueuedKeyBytes();
// Changes of keys that wait for the game to see the key's last one: the
// poll points must look at them.
bool KeyChangesWaiting();
