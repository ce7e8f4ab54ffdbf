// SPDX-License-Identifier: MIT
// The worm: its position, heading, confusion, length and trail; growing,
// moving and steering once per frame.
#pragma once

#include <cstdint>

#include "numeric/real48.h"

#pragma pack(push, 1)
struct TrailPoint {
    uint16_t x;
    uint8_t y;
};
#pragma pack(pop)
static_assert(sizeof(TrailPoint) == 3, "a trail point is 3 packed bytes: x then y");

inline constexpr int TrailPoints = 1500;
// The trail shift writes Trail[WormLength + 1], so the worm stops growing here.
inline constexpr int16_t MaxWormLength = TrailPoints - 2;
static_assert(sizeof(TrailPoint[TrailPoints]) == 4500);

extern Real48 WormX, WormY;
extern float Heading;
extern Real48 Confusion;
extern int16_t WormLength;
extern uint16_t TargetLength;
extern TrailPoint Trail[TrailPoints];
// The arrows as SteerWorm read them in this frame (for the play record).
extern bool SteerLeftHeld, SteerRightHeld;

// The module's variables as the program is loaded (every run starts so).
void WormLoad();
// Frame steps 8 to 10: growth, trail shift and head insert, move.
void AdvanceWorm();
// Frame steps 11 and 12: arrow keys, confusion jitter.
void SteerWorm();
