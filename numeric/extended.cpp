// SPDX-License-Identifier: MIT
// The extended arithmetic: the four operations, comparison and conversions,
// each rounded once to the nearest, ties to even, as the x87 does in its
// default control word (64-bit precision, every exception masked).
#include "numeric/extended.h"

#include <bit>
#include <utility>

#include "numeric/extended_internal.h"

namespace ExtendedParts {

// Splits on the exponent field first. With the field all ones, the explicit leading bit is shifted
// out, so only the lower 63 bits tell a NaN from an infinity. A denormal counts as Finite, since
// Zero needs an empty mantissa.
Kind Classify(Extended x) {
    const int field = x.SignExponent() & Extended::ExponentMask;
    if (field == Extended::ExponentMask) {
        return (x.Mantissa() << 1) == 0 ? Kind::Infinite : Kind::Nan;
    }
    return x.Mantissa() == 0 ? Kind::Zero : Kind::Finite;
}

// A zero exponent field is a denormal: its scale is that of field 1.
Unpacked Unpack(Extended x) {
    // The mantissa must be nonzero: for zero the count is 64, and a shift that wide is undefined.
    // The result has its top bit set and stands for mantissa / 2^63 × 2^exponent, so the smallest
    // denormal (field 0, mantissa 1) gets exponent 1 - 16383 - 63 = -16445.
    const int field = x.SignExponent() & Extended::ExponentMask;
    const int shift = std::countl_zero(x.Mantissa());
    return Unpacked{x.Negative(), (field == 0 ? 1 : field) - Extended::Bias - shift,
                    x.Mantissa() << shift};
}

constexpr uint64_t TopBit = uint64_t{1} << 63;

namespace {

Extended Signed(bool negative, uint16_t field, uint64_t mantissa) {
    return Extended::FromBits(static_cast<uint16_t>(field | (negative ? Extended::SignBit : 0)),
                              mantissa);
}

// (high:low) >> shift, every bit shifted out kept in the lowest bit.
Wide ShiftRightSticky(Wide v, int shift) {
    if (shift <= 0) return v;
    // Shifts of 64 and more have their own branches because shifting a 64-bit word by its full
    // width is undefined.
    if (shift >= 128) return Wide{0, (v.high | v.low) != 0 ? 1u : 0u};
    if (shift >= 64) {
        const uint64_t lost = (shift == 64 ? 0 : v.high << (128 - shift)) | v.low;
        return Wide{0, (shift == 64 ? v.high : v.high >> (shift - 64)) | (lost != 0 ? 1 : 0)};
    }
    const uint64_t lost = v.low << (64 - shift);
    return Wide{v.high >> shift, (v.low >> shift) | (v.high << (64 - shift)) | (lost != 0 ? 1 : 0)};
}

}  // namespace

// Expects the top bit of high set. The top bit of low is then the rounding bit and the rest of low
// is sticky, so callers may fold lost bits into the lowest one.
Extended RoundPack(bool negative, int exponent, uint64_t high, uint64_t low) {
    int field = exponent + Extended::Bias;
    if (field >= Extended::ExponentMask) return Signed(negative, Extended::ExponentMask, TopBit);
    Wide v{high, low};
    if (field <= 0) {
        // Denormals are shifted into place before the rounding, so the value is rounded only once.
        // Field 0 shares the scale of field 1, hence one place more than -field.
        v = ShiftRightSticky(v, 1 - field);
        field = 0;
    }
    const bool round = (v.low >> 63) != 0;
    const bool sticky = (v.low << 1) != 0;
    if (round && (sticky || (v.high & 1) != 0)) {
        // A mantissa of all ones wraps to zero here, which means the next power of two. The
        // leading bit is put back and the exponent goes up, possibly to infinity.
        if (++v.high == 0) {
            v.high = TopBit;
            if (++field == Extended::ExponentMask) {
                return Signed(negative, Extended::ExponentMask, TopBit);
            }
        }
    }
    // A denormal that rounded up to the leading bit is the smallest normal.
    if (field == 0 && (v.high & TopBit) != 0) field = 1;
    return Signed(negative, static_cast<uint16_t>(field), v.high);
}

}  // namespace ExtendedParts

using namespace ExtendedParts;

namespace {

// Setting bit 62 makes the NaN quiet, while its sign and the other payload bits pass through.
Extended Quiet(Extended nan) {
    return Extended::FromBits(nan.SignExponent(), nan.Mantissa() | (uint64_t{1} << 62));
}

Extended Infinity(bool negative) {
    return Extended::FromBits(
        static_cast<uint16_t>(Extended::ExponentMask | (negative ? Extended::SignBit : 0)), TopBit);
}

Extended Zero(bool negative) {
    return Extended::FromBits(negative ? Extended::SignBit : 0, 0);
}

// Comparing exponents first is valid only because Unpack leaves both mantissas with the top bit
// set.
bool MagnitudeBelow(const Unpacked& a, const Unpacked& b) {
    return a.exponent != b.exponent ? a.exponent < b.exponent : a.mantissa < b.mantissa;
}

// Both finite and nonzero.
Extended AddFinite(Unpacked a, Unpacked b) {
    // With the larger magnitude in a, the alignment shift is never negative, the difference cannot
    // go below zero, and the result takes the sign of a.
    if (MagnitudeBelow(a, b)) std::swap(a, b);
    // The smaller aligned below the larger; what falls off is kept as sticky.
    const Wide s = ShiftRightSticky(Wide{b.mantissa, 0}, a.exponent - b.exponent);
    int exponent = a.exponent;
    if (a.negative == b.negative) {
        Wide sum{a.mantissa + s.high, s.low};
        // An unsigned sum smaller than its operand has lost a carry. For 1 + 1 the high word wraps
        // to 0; the shift right restores the carry as the top bit and the exponent becomes 1. The
        // old lowest bit is kept as sticky.
        if (sum.high < a.mantissa) {
            sum.low = (sum.low >> 1) | (sum.high << 63) | (sum.low & 1);
            sum.high = (sum.high >> 1) | TopBit;
            ++exponent;
        }
        return RoundPack(a.negative, exponent, sum.high, sum.low);
    }
    // A 128-bit subtraction from a.mantissa:0, so any nonzero low word borrows one from the high
    // word.
    Wide diff{a.mantissa - s.high - (s.low != 0 ? 1 : 0), uint64_t{0} - s.low};
    // Exact cancellation gives +0 whatever the signs of the operands.
    if (diff.high == 0 && diff.low == 0) return Zero(false);
    const int shift =
        diff.high != 0 ? std::countl_zero(diff.high) : 64 + std::countl_zero(diff.low);
    // The high word can cancel completely. 1 minus the value just below it leaves high 0 and low
    // 2^63, so the shift is 64 and the result is 2^-64.
    if (shift >= 64) {
        diff = Wide{diff.low << (shift - 64), 0};
    } else if (shift > 0) {
        diff = Wide{(diff.high << shift) | (diff.low >> (64 - shift)), diff.low << shift};
    }
    return RoundPack(a.negative, exponent - shift, diff.high, diff.low);
}

}  // namespace

Extended operator+(Extended a, Extended b) {
    const Kind ka = Classify(a), kb = Classify(b);
    if (ka == Kind::Nan) return Quiet(a);
    if (kb == Kind::Nan) return Quiet(b);
    if (ka == Kind::Infinite) {
        return kb == Kind::Infinite && a.Negative() != b.Negative() ? Indefinite : a;
    }
    if (kb == Kind::Infinite) return b;
    // Two zeros add up to -0 only when both are negative.
    if (ka == Kind::Zero) return kb == Kind::Zero ? Zero(a.Negative() && b.Negative()) : b;
    if (kb == Kind::Zero) return a;
    return AddFinite(Unpack(a), Unpack(b));
}

Extended operator-(Extended a, Extended b) {
    // A NaN in b is caught before the negation below, which would flip its sign. If both are NaN,
    // a is the one returned.
    if (Classify(b) == Kind::Nan) return a.IsNan() ? Quiet(a) : Quiet(b);
    return a + -b;
}

Extended operator*(Extended a, Extended b) {
    const Kind ka = Classify(a), kb = Classify(b);
    if (ka == Kind::Nan) return Quiet(a);
    if (kb == Kind::Nan) return Quiet(b);
    const bool negative = a.Negative() != b.Negative();
    if (ka == Kind::Infinite || kb == Kind::Infinite) {
        return ka == Kind::Zero || kb == Kind::Zero ? Indefinite : Infinity(negative);
    }
    if (ka == Kind::Zero || kb == Kind::Zero) return Zero(negative);
    const Unpacked ua = Unpack(a), ub = Unpack(b);
    Wide p = MultiplyWide(ua.mantissa, ub.mantissa);
    // The extra 1 assumes a mantissa product of 2 or more, with its top bit at bit 127. For 1 × 1
    // the top bit is at 126, so the product moves up one place and the exponent returns to 0.
    int exponent = ua.exponent + ub.exponent + 1;
    if ((p.high & TopBit) == 0) {
        p = Wide{(p.high << 1) | (p.low >> 63), p.low << 1};
        --exponent;
    }
    return RoundPack(negative, exponent, p.high, p.low);
}

// Long division one bit at a time: 66 quotient bits and the remainder are
// all the rounding needs.
Extended operator/(Extended a, Extended b) {
    const Kind ka = Classify(a), kb = Classify(b);
    if (ka == Kind::Nan) return Quiet(a);
    if (kb == Kind::Nan) return Quiet(b);
    const bool negative = a.Negative() != b.Negative();
    if (ka == Kind::Infinite) return kb == Kind::Infinite ? Indefinite : Infinity(negative);
    if (kb == Kind::Infinite) return Zero(negative);
    if (kb == Kind::Zero) return ka == Kind::Zero ? Indefinite : Infinity(negative);
    if (ka == Kind::Zero) return Zero(negative);
    const Unpacked ua = Unpack(a), ub = Unpack(b);
    int exponent = ua.exponent - ub.exponent;
    uint64_t rest = ua.mantissa;
    bool restHigh = false;  // the remainder's 65th bit
    // Doubling a smaller dividend makes the first quotient bit 1. For 1 / 3 the mantissas are 1
    // and 1.5, so the exponent goes from -1 to -2 and the quotient is 1.33 × 2^-2.
    if (rest < ub.mantissa) {
        restHigh = (rest & TopBit) != 0;
        rest <<= 1;
        --exponent;
    }
    Wide q{0, 0};
    for (int i = 0; i < 66; ++i) {
        const bool bit = restHigh || rest >= ub.mantissa;
        // When restHigh is set, the wrapped 64-bit subtraction is still right, because the true
        // difference is below the divisor.
        if (bit) rest -= ub.mantissa;
        q = Wide{(q.high << 1) | (q.low >> 63), (q.low << 1) | (bit ? 1 : 0)};
        restHigh = (rest & TopBit) != 0;
        rest <<= 1;
    }
    // 66 bits in q: the top one at bit 65. Move it to the top of high.
    q = Wide{(q.high << 62) | (q.low >> 2), (q.low << 62) | (rest != 0 || restHigh ? 1 : 0)};
    return RoundPack(negative, exponent, q.high, q.low);
}

std::partial_ordering operator<=>(Extended a, Extended b) {
    const Kind ka = Classify(a), kb = Classify(b);
    if (ka == Kind::Nan || kb == Kind::Nan) return std::partial_ordering::unordered;
    const int sa = ka == Kind::Zero ? 0 : (a.Negative() ? -1 : 1);
    const int sb = kb == Kind::Zero ? 0 : (b.Negative() ? -1 : 1);
    // Different signs settle the order, and two zeros are equal whatever their sign bits.
    if (sa != sb || sa == 0) return sa <=> sb;
    // Same sign, both nonzero: compare the magnitudes, infinity the largest.
    std::strong_ordering magnitude = std::strong_ordering::equal;
    if (ka == Kind::Infinite || kb == Kind::Infinite) {
        magnitude = (ka == Kind::Infinite ? 1 : 0) <=> (kb == Kind::Infinite ? 1 : 0);
    } else {
        const Unpacked ua = Unpack(a), ub = Unpack(b);
        magnitude =
            ua.exponent != ub.exponent ? ua.exponent <=> ub.exponent : ua.mantissa <=> ub.mantissa;
    }
    // For negative values the larger magnitude is the smaller number, so the order is reversed.
    return sa > 0 ? std::partial_ordering(magnitude) : std::partial_ordering(0 <=> magnitude);
}

Extended Scale(Extended x, int n) {
    if (Classify(x) != Kind::Finite) return x.IsNan() ? Quiet(x) : x;
    const Unpacked u = Unpack(x);
    // The clamp keeps the exponent sum from overflowing an int. Finite exponents span less than
    // 33000, so 70000 still carries any value to infinity or zero.
    if (n > 70000) n = 70000;
    if (n < -70000) n = -70000;
    return RoundPack(u.negative, u.exponent + n, u.mantissa, 0);
}

int64_t RoundToInt64(Extended x) {
    constexpr auto Indefinite64 = static_cast<int64_t>(TopBit);
    const Kind kind = Classify(x);
    if (kind == Kind::Zero) return 0;
    if (kind != Kind::Finite) return Indefinite64;
    const Unpacked u = Unpack(x);
    // From 2^63 up nothing fits. -2^63 itself also leaves here, and its right answer has the same
    // bits as the indefinite.
    if (u.exponent >= 63) return Indefinite64;
    // Magnitudes below one half round to 0. One half itself goes on with shift 64 and is a tie,
    // which goes to the even 0.
    if (u.exponent < -1) return 0;
    const int shift = 63 - u.exponent;  // 1..64
    uint64_t whole = shift == 64 ? 0 : u.mantissa >> shift;
    const bool round = ((u.mantissa >> (shift - 1)) & 1) != 0;
    const bool sticky = shift > 1 && (u.mantissa << (65 - shift)) != 0;
    // 1.5 gives whole 1 with the rounding bit set and goes up to 2; 2.5 gives whole 2, already
    // even, and stays.
    if (round && (sticky || (whole & 1) != 0)) ++whole;
    if (whole >= TopBit) return Indefinite64;  // 2^63 and above do not fit
    return u.negative ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole);
}

namespace {

// The bits of the IEEE binary format with `fraction` fraction bits and
// exponents up to `maxExponent`, nearest with ties to even.
uint64_t ToBinary(Extended x, int fraction, int maxExponent) {
    const int width = fraction + 1 + (maxExponent == 127 ? 8 : 11);
    const uint64_t sign = x.Negative() ? uint64_t{1} << (width - 1) : 0;
    const uint64_t infinity = uint64_t((maxExponent << 1) | 1) << fraction;
    const Kind kind = Classify(x);
    if (kind == Kind::Zero) return sign;
    if (kind == Kind::Infinite) return sign | infinity;
    if (kind == Kind::Nan) {
        // The quiet bit is set, and the top payload bits are kept after the explicit leading bit
        // is shifted out.
        return sign | infinity | (uint64_t{1} << (fraction - 1)) |
               ((x.Mantissa() << 1) >> (64 - fraction));
    }
    const Unpacked u = Unpack(x);
    const int minExponent = 1 - maxExponent;
    if (u.exponent > maxExponent) return sign | infinity;
    // Bits kept: all of the precision for a normal, fewer for a denormal.
    const int kept = fraction + 1 - (u.exponent < minExponent ? minExponent - u.exponent : 0);
    if (kept < 0) return sign;
    const int shift = 64 - kept;  // 64 - 53 = 11 at the least
    uint64_t q = shift >= 64 ? 0 : u.mantissa >> shift;
    const bool round = ((u.mantissa >> (shift - 1)) & 1) != 0;
    const bool sticky = shift > 1 && (u.mantissa << (65 - shift)) != 0;
    if (round && (sticky || (q & 1) != 0)) ++q;
    if (u.exponent < minExponent) return sign | q;  // a carry makes it the smallest normal
    int exponent = u.exponent;
    // Rounding carried past the leading bit, so the exponent goes up, and the largest values may
    // now become infinity below.
    if (q >> (fraction + 1)) {
        q >>= 1;
        ++exponent;
    }
    if (exponent > maxExponent) return sign | infinity;
    const uint64_t field = static_cast<uint64_t>(exponent + maxExponent);
    // The binary formats do not store the leading 1, so it is masked off.
    return sign | (field << fraction) | (q & ((uint64_t{1} << fraction) - 1));
}

}  // namespace

// Goes straight from the 64-bit mantissa to 24 bits; a stop at double would round twice.
float ToFloat(Extended x) {
    return BitCast<float>(static_cast<uint32_t>(ToBinary(x, 23, 127)));
}

double ToDouble(Extended x) {
    return BitCast<double>(ToBinary(x, 52, 1023));
}
