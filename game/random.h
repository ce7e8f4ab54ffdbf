// SPDX-License-Identifier: MIT
// The one random generator of the whole program, seeded once at start.
#pragma once

#include <cstdint>

void RandomSeed(uint32_t seed);
// A uniform integer in 0..n-1 without bias; 0 when n is 0.
uint32_t Random(uint32_t n);
