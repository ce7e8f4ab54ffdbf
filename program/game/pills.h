// SPDX-License-Identifier: MIT
// The pill: one capsule on the playfield, its colours, the pickup and effects.
#pragma once

#include <cstdint>

#include "program/vga/vga.h"

struct PillColour {
    uint8_t red, green, blue;
};

extern uint16_t PillX, PillY;
extern uint8_t PillKind;

void DrawPill(uint16_t x, uint16_t y, BufferSegment buffer);
void SetPillColours(uint8_t kind);
void SetPillRamp(PillColour colour);
void PlaceNewPill();
// Frame step 3: eats the pill when the head is in its catch box.
void PillPickup();
