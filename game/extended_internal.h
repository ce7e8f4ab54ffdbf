// The pieces the extended arithmetic and its sine and cosine share: wide
// products in portable integers, and the one rounding step that turns an
// exact or sticky result into the extended format.
#pragma once

#include <cstdint>

#include "game/extended.h"

namespace ExtendedParts {

struct Wide {
    uint64_t high, low;
};

// The full 128-bit product, from four 32-bit products: every C++ target has
// these, and compilers turn them into one wide multiply where there is one.
constexpr Wide MultiplyWide(uint64_t a, uint64_t b) {
    const uint64_t aLow = a & 0xFFFFFFFF, aHigh = a >> 32;
    const uint64_t bLow = b & 0xFFFFFFFF, bHigh = b >> 32;
    const uint64_t ll = aLow * bLow, lh = aLow * bHigh, hl = aHigh * bLow, hh = aHigh * bHigh;
    const uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFF) + (hl & 0xFFFFFFFF);
    return Wide{hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & 0xFFFFFFFF)};
}

// A finite nonzero value taken apart: value = mantissa × 2^(exponent - 63),
// mantissa with its top bit set (denormals normalised).
struct Unpacked {
    bool negative;
    int exponent;
    uint64_t mantissa;
};

enum class Kind { Zero, Finite, Infinite, Nan };

Kind Classify(Extended x);
// Only for Kind::Finite.
Unpacked Unpack(Extended x);

// Rounds (high + low / 2^64) × 2^(exponent - 63) to the nearest, ties to
// even; high has its top bit set and low holds the bits below it, its lowest
// bit standing for anything further down. Overflow goes to infinity,
// underflow through the denormals to zero.
Extended RoundPack(bool negative, int exponent, uint64_t high, uint64_t low);

// The x87's default NaN, the answer to an invalid operation.
constexpr Extended Indefinite = Extended::FromBits(0xFFFF, uint64_t{0xC} << 60);

}  // namespace ExtendedParts
