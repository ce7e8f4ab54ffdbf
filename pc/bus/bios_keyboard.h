// SPDX-License-Identifier: MIT
// The BIOS's keyboard routine.
#pragma once

// Puts the routine at BiosKeyboardEntry, with its shift state cleared.
void ResetBiosKeyboard();
