// SPDX-License-Identifier: MIT
// Decimal constants to the extended format, at compile time.
//
// A literal such as 0.07 is D × 10^q for an integer D. The nearest extended
// value is found exactly with big integers: D × 2^s (or D × 10^q when q ≥ 0)
// divided by 10^-q, with s chosen so the quotient has more than 66 bits; the
// top 64 bits are the mantissa, the next one the rounding bit, and every bit
// below together with the remainder the sticky bit. A literal the table
// cannot hold exactly is a compile error, never a silent approximation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ExtendedDecimal {

// A literal that is no decimal constant the table can hold stops the compile
// where Parse calls this, which is never a constant expression (the reason is
// the argument). Parse runs only at compile time (operator""_ext).
inline void NotADecimal(const char* /*why*/) {}

struct Bits {
    uint16_t signExponent;
    uint64_t mantissa;
};

// A non-negative integer of up to 640 bits, 32-bit limbs, lowest first.
struct Big {
    std::array<uint32_t, 20> limb{};

    constexpr int BitLength() const {
        for (int i = static_cast<int>(limb.size()) - 1; i >= 0; --i) {
            if (limb[i] != 0) {
                int n = 32;
                while ((limb[i] >> (n - 1)) == 0) --n;
                return 32 * i + n;
            }
        }
        return 0;
    }
    constexpr bool Bit(int i) const { return (limb[i / 32] >> (i % 32)) & 1; }
    constexpr void SetBit(int i) { limb[i / 32] |= uint32_t{1} << (i % 32); }
    constexpr bool IsZero() const { return BitLength() == 0; }

    constexpr void MulAdd(uint32_t factor, uint32_t addend) {
        uint64_t carry = addend;
        for (uint32_t& l : limb) {
            const uint64_t v = uint64_t{l} * factor + carry;
            l = static_cast<uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0) NotADecimal("decimal constant too large");
    }
    constexpr void ShiftLeftOne(bool in) {
        uint32_t carry = in ? 1 : 0;
        for (uint32_t& l : limb) {
            const uint32_t out = l >> 31;
            l = (l << 1) | carry;
            carry = out;
        }
        if (carry != 0) NotADecimal("decimal constant too large");
    }
    constexpr bool AtLeast(const Big& other) const {
        for (int i = static_cast<int>(limb.size()) - 1; i >= 0; --i) {
            if (limb[i] != other.limb[i]) return limb[i] > other.limb[i];
        }
        return true;
    }
    constexpr void Subtract(const Big& other) {
        int64_t borrow = 0;
        for (std::size_t i = 0; i < limb.size(); ++i) {
            const int64_t v = int64_t{limb[i]} - other.limb[i] - borrow;
            borrow = v < 0 ? 1 : 0;
            limb[i] = static_cast<uint32_t>(v + (borrow << 32));
        }
    }
};

// numerator / denominator, bit by bit; the remainder is left in rest.
constexpr Big Divide(const Big& numerator, const Big& denominator, Big& rest) {
    Big quotient;
    rest = Big{};
    for (int i = numerator.BitLength() - 1; i >= 0; --i) {
        rest.ShiftLeftOne(numerator.Bit(i));
        if (rest.AtLeast(denominator)) {
            rest.Subtract(denominator);
            quotient.SetBit(i);
        }
    }
    return quotient;
}

constexpr Bits Parse(const char* text) {
    Big digits;
    int scale = 0;  // the power of ten
    bool point = false, any = false;
    const char* p = text;
    for (; *p != '\0' && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '\'') continue;
        if (*p == '.') {
            if (point) NotADecimal("two decimal points");
            point = true;
            continue;
        }
        if (*p < '0' || *p > '9') NotADecimal("not a decimal constant");
        digits.MulAdd(10, static_cast<uint32_t>(*p - '0'));
        if (point) --scale;
        any = true;
    }
    if (!any) NotADecimal("no digits");
    if (*p != '\0') {
        ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        int e = 0;
        for (; *p != '\0'; ++p) {
            if (*p < '0' || *p > '9' || e > 1000) NotADecimal("bad exponent");
            e = 10 * e + (*p - '0');
        }
        scale += negative ? -e : e;
    }
    if (digits.IsZero()) return Bits{0, 0};
    if (scale > 150 || scale < -150) NotADecimal("decimal constant out of range");

    Big numerator = digits, denominator;
    denominator.limb[0] = 1;
    for (int i = 0; i < scale; ++i) numerator.MulAdd(10, 0);
    for (int i = 0; i < -scale; ++i) denominator.MulAdd(10, 0);
    // Enough binary places for 66 bits of quotient.
    int shift = denominator.BitLength() - numerator.BitLength() + 67;
    if (shift < 0) shift = 0;
    for (int i = 0; i < shift; ++i) numerator.ShiftLeftOne(false);

    Big rest;
    const Big quotient = Divide(numerator, denominator, rest);
    const int length = quotient.BitLength();  // at least 67
    uint64_t mantissa = 0;
    for (int i = 0; i < 64; ++i)
        mantissa = (mantissa << 1) | (quotient.Bit(length - 1 - i) ? 1 : 0);
    const bool round = quotient.Bit(length - 65);
    bool sticky = !rest.IsZero();
    for (int i = 0; i < length - 65; ++i) sticky = sticky || quotient.Bit(i);
    int exponent = length - 1 - shift;  // the value is quotient × 2^-shift
    if (round && (sticky || (mantissa & 1) != 0)) {
        if (++mantissa == 0) {
            mantissa = uint64_t{1} << 63;
            ++exponent;
        }
    }
    return Bits{static_cast<uint16_t>(exponent + 16383), mantissa};
}

}  // namespace ExtendedDecimal
