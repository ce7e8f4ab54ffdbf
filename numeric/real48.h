// SPDX-License-Identifier: MIT
// Real48: the 6-byte real of the game's arithmetic.
//
// Byte 0 is the exponent with bias 129 (0 means the value 0); bytes 1..5 hold
// the mantissa, byte 1 lowest, as 39 fraction bits below a hidden leading 1;
// the top bit of byte 5 is the sign. Every step is formed in 80-bit extended
// precision (Extended) and stored back with the rounding of Store.
#pragma once

#include <array>
#include <cstdint>

#include "numeric/extended.h"

struct Real48 {
    std::array<uint8_t, 6> bytes{};

    // Stores an extended value: the 64-bit mantissa cut to 40 bits, halves
    // away from zero (a carry raises the exponent), underflow to exactly 0.
    static Real48 Store(Extended value);
    Extended Value() const;
    friend bool operator==(const Real48&, const Real48&) = default;
};
static_assert(sizeof(Real48) == 6);

// Real to integer: the nearest integer, ties to even.
int32_t RoundToInt(Extended value);
// Extended to the 32-bit float format: nearest, ties to even.
float StoreSingle(Extended value);
