// SPDX-License-Identifier: MIT
// The pieces the extended arithmetic and its sine and cosine share: wide
// products in portable integers, and the one rounding step that turns an
// exact or sticky result into the extended format.
#pragma once

#include <cstdint>

#include "numeric/extended.h"

namespace ExtendedParts {

struct Wide {
    uint64_t high, low;
};

// The full 128-bit product, from four 32-bit products: every C++ target has
// these. The same integers either way, so where the compiler has a 128-bit
// type its one wide multiply is used instead (the test compares the two).
constexpr Wide MultiplyWidePortable(uint64_t a, uint64_t b) {
    const uint64_t aLow = a & 0xFFFFFFFF, aHigh = a >> 32;
    const uint64_t bLow = b & 0xFFFFFFFF, bHigh = b >> 32;
    const uint64_t ll = aLow * bLow, lh = aLow * bHigh, hl = aHigh * bLow, hh = aHigh * bHigh;
    const uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFF) + (hl & 0xFFFFFFFF);
    return Wide{hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & 0xFFFFFFFF)};
}

constexpr Wide MultiplyWide(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 Product;
    const Product p = static_cast<Product>(a) * b;
    return Wide{static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
#else
    return MultiplyWidePortable(a, b);
#endif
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

// For the survey of hard cases (tools/extmath): sin or cos of a positive
// finite x at the first precision, the 64 bits that round and the 64 below
// them, and how many leading bits the argument reduction cancelled.
struct SineSurvey {
    uint64_t mantissa, below;
    int cancelled;
};
SineSurvey SurveySineOrCosine(Extended x, bool cosine);

}  // namespace ExtendedParts
