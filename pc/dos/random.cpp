// SPDX-License-Identifier: MIT
// The run time's random generator, the program's one: the 32-bit Mersenne
// Twister, seeded once at start from the time of day (or --seed).
// Everything random in the game draws from here, in the orders the game's
// rules give, so a seed and the keys replay a whole run exactly.
#include <random>

#include "pc/pc.h"

namespace {

std::mt19937 Generator;

}  // namespace

void RandomSeed(uint32_t seed) {
    Generator.seed(seed);
}

// Rejection keeps every value equally likely: raw values from the top
// partial block of n (the last 2^32 mod n of them) are drawn again.
uint32_t Random(uint32_t n) {
    if (n == 0) return 0;
    constexpr uint64_t Range = uint64_t{1} << 32;
    const uint64_t rejectFrom = Range - Range % n;
    uint64_t raw = 0;
    do {
        raw = Generator();
    } while (raw >= rejectFrom);
    return static_cast<uint32_t>(raw % n);
}
