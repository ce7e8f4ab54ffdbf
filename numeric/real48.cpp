// SPDX-License-Identifier: MIT
// The 6-byte real and the game's rounding rules.
//
// The x87 extended format is taken apart by its bits: a 64-bit mantissa with
// an explicit leading 1, a 15-bit exponent with bias 16383 and the sign. A
// Real48 keeps the top 40 mantissa bits (the leading 1 is hidden in storage)
// and an 8-bit exponent with bias 129.
#include "numeric/real48.h"

#include "pc/pc.h"

namespace {

constexpr int Real48Bias = 129;
constexpr uint64_t FractionMask = (uint64_t{1} << 39) - 1;

}  // namespace

Real48 Real48::Store(Extended value) {
    Real48 result;
    if (value.IsNan() || value.IsInfinite()) RunError(FloatOverflowError);
    const uint64_t mantissa = value.Mantissa();
    const int biased = value.SignExponent() & Extended::ExponentMask;
    // Zero and the denormals: far below anything a Real48 can hold.
    if (biased == 0 || (mantissa >> 63) == 0) return result;

    // Cut to 40 bits; the first dropped bit rounds the magnitude up, so
    // halves go away from zero. A carry out of 40 bits is 2^40: the mantissa
    // becomes 1.0 again and the exponent goes up by one.
    uint64_t kept = mantissa >> 24;
    kept += (mantissa >> 23) & 1;
    int exponent = biased - Extended::Bias + Real48Bias;
    if (kept >> 40) {
        kept >>= 1;
        ++exponent;
    }
    if (exponent <= 0) return result;  // underflow: exactly 0.0
    if (exponent > 255) RunError(FloatOverflowError);

    uint64_t low = kept & FractionMask;
    if (value.Negative()) low |= uint64_t{1} << 39;
    result.bytes[0] = static_cast<uint8_t>(exponent);
    for (int i = 1; i <= 5; ++i) result.bytes[i] = static_cast<uint8_t>(low >> (8 * (i - 1)));
    return result;
}

// Put together bit by bit: the extended format holds every Real48 exactly.
Extended Real48::Value() const {
    if (bytes[0] == 0) return Extended{};
    uint64_t low = 0;
    for (int i = 5; i >= 1; --i) low = (low << 8) | bytes[i];
    const bool negative = (low >> 39) & 1;
    const uint64_t mantissa = (uint64_t{1} << 63) | ((low & FractionMask) << 24);
    const auto top = static_cast<uint16_t>((bytes[0] - Real48Bias + Extended::Bias) |
                                           (negative ? Extended::SignBit : 0));
    return Extended::FromBits(top, mantissa);
}

// The program never changes the rounding mode, so the current mode is the
// default one: to the nearest, ties to even. Through a 64-bit integer and cut
// to 32 bits, as the game's conversion always did.
int32_t RoundToInt(Extended value) {
    return static_cast<int32_t>(RoundToInt64(value));
}

float StoreSingle(Extended value) {
    return ToFloat(value);
}
