// SPDX-License-Identifier: MIT
// Extended: the 80-bit extended real the game computes in, done in integers.
//
// The game forms every step of its arithmetic in the x87's extended format:
// a 64-bit mantissa with an explicit leading 1, a 15-bit exponent with bias
// 16383 and a sign, each operation rounded to the nearest, ties to even. The
// host's own floating point differs from machine to machine (binary128 on
// AArch64 and in the browser, binary64 elsewhere, fused multiply-adds on
// some), so the format is carried out here bit by bit and gives the same
// result everywhere. Values keep the x87 memory layout: the mantissa, then
// the sign and exponent word.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>

#include "numeric/extended_decimal.h"

// std::bit_cast where the C++ library has it, the compiler's own where it
// does not (the browser build's library predates it); both are constexpr.
template <typename To, typename From>
constexpr To BitCast(const From& from) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

class Extended {
  public:
    static constexpr int Bias = 16383;
    static constexpr uint16_t ExponentMask = 0x7FFF, SignBit = 0x8000;

    constexpr Extended() = default;
    // Every integer of up to 64 bits is exact.
    template <std::integral T>
    constexpr Extended(T value) {  // NOLINT: widening, as the language does
        const bool negative = value < 0;
        uint64_t magnitude =
            negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        if (magnitude == 0) return;
        const int shift = std::countl_zero(magnitude);
        mantissa_ = magnitude << shift;
        signExponent_ = static_cast<uint16_t>((Bias + 63 - shift) | (negative ? SignBit : 0));
    }
    // A 32-bit float is exact too (its denormals included).
    constexpr Extended(float value) {  // NOLINT: widening, as the language does
        const auto bits = BitCast<uint32_t>(value);
        const uint16_t sign = (bits >> 31) ? SignBit : 0;
        const int exponent = (bits >> 23) & 0xFF;
        const uint64_t fraction = bits & 0x7FFFFF;
        if (exponent == 0xFF) {
            signExponent_ = sign | ExponentMask;
            mantissa_ = (uint64_t{1} << 63) | (fraction << 40);
            if (fraction != 0) mantissa_ |= uint64_t{1} << 62;  // a float NaN arrives quiet
        } else if (exponent != 0) {
            signExponent_ = static_cast<uint16_t>(sign | (exponent - 127 + Bias));
            mantissa_ = (uint64_t{1} << 63) | (fraction << 40);
        } else if (fraction != 0) {
            const int shift = std::countl_zero(fraction);
            mantissa_ = fraction << shift;
            signExponent_ = static_cast<uint16_t>(sign | (Bias - 149 + 63 - shift));
        } else {
            signExponent_ = sign;
        }
    }
    // The host's wider formats are no way in: a constant is written with _ext.
    Extended(double) = delete;
    Extended(long double) = delete;

    static constexpr Extended FromBits(uint16_t signExponent, uint64_t mantissa) {
        Extended x;
        x.signExponent_ = signExponent;
        x.mantissa_ = mantissa;
        return x;
    }
    constexpr uint16_t SignExponent() const { return signExponent_; }
    constexpr uint64_t Mantissa() const { return mantissa_; }
    constexpr bool Negative() const { return (signExponent_ & SignBit) != 0; }
    constexpr bool IsNan() const {
        return (signExponent_ & ExponentMask) == ExponentMask && (mantissa_ << 1) != 0;
    }
    constexpr bool IsInfinite() const {
        return (signExponent_ & ExponentMask) == ExponentMask && (mantissa_ << 1) == 0;
    }

    // For display and tests: the nearest double.
    explicit operator double() const;

    constexpr Extended operator-() const { return FromBits(signExponent_ ^ SignBit, mantissa_); }
    friend Extended operator+(Extended a, Extended b);
    friend Extended operator-(Extended a, Extended b);
    friend Extended operator*(Extended a, Extended b);
    friend Extended operator/(Extended a, Extended b);
    Extended& operator+=(Extended b) { return *this = *this + b; }
    Extended& operator-=(Extended b) { return *this = *this - b; }
    Extended& operator*=(Extended b) { return *this = *this * b; }
    Extended& operator/=(Extended b) { return *this = *this / b; }

    // Ordered as reals: -0 equals +0, a NaN is unordered with everything.
    friend std::partial_ordering operator<=>(Extended a, Extended b);
    friend bool operator==(Extended a, Extended b) { return (a <=> b) == 0; }

  private:
    uint64_t mantissa_ = 0;
    uint16_t signExponent_ = 0;
};

// x times 2^n, rounded only when the result leaves the normal range.
Extended Scale(Extended x, int n);

// Sine and cosine of x in radians, correctly rounded to the 64-bit mantissa
// for every finite x.
Extended Sin(Extended x);
Extended Cos(Extended x);
struct SineCosine {
    Extended sine, cosine;
};
// Both at once, the same bits as Sin and Cos: the worm's step needs both.
SineCosine SinCos(Extended x);

// Extended to integers: the nearest, ties to even. A value outside the range
// (or a NaN) gives the integer indefinite, the most negative 64-bit integer,
// as the x87's integer store does.
int64_t RoundToInt64(Extended x);
// Extended to the host's floats, the nearest, ties to even. For display and
// for the game's 32-bit float variables.
float ToFloat(Extended x);
double ToDouble(Extended x);
inline Extended::operator double() const {
    return ToDouble(*this);
}

// A constant, the extended value nearest to the decimal as written (ties to
// even), as the x87 compiler made it: 0.07_ext, 100.0_ext, 2_ext.
consteval Extended operator""_ext(const char* text) {
    const ExtendedDecimal::Bits bits = ExtendedDecimal::Parse(text);
    return Extended::FromBits(bits.signExponent, bits.mantissa);
}
