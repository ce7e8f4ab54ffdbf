// SPDX-License-Identifier: MIT
// The I/O ports' own state (PortIn and PortOut are in pc.h).
#pragma once

#include <cstdint>

void ResetPorts();
// Port 60h: the byte the keyboard controller holds.
uint8_t KeyboardDataByte();
void SetKeyboardDataByte(uint8_t value);
uint32_t EndOfInterruptCount();  // writes of 20h to port 20h
