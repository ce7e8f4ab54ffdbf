// SPDX-License-Identifier: MIT
// Sine and cosine of an extended argument, correctly rounded.
//
// The argument is reduced exactly enough: x · 2/π is formed from a window of
// the bits of 2/π (Payne and Hanek's method), its integer part mod 4 picks
// the quadrant and its fraction f, |f| ≤ 1/2, gives r = f · π/2 with |r| ≤
// π/4. Sine and cosine of r come from their Taylor series, evaluated in
// binary fixed point of 64·N bits. The result is rounded to the 64-bit
// mantissa only if the error bound cannot reach a rounding midpoint (Ziv's
// method); otherwise it is computed again with twice and then four times
// the bits. The bound, in units of the last fixed-point bit: below 2^6 for
// the series and the scaling, while the check keeps 2^12 clear of a
// midpoint; the reduction keeps at least 64·N + 4 correct bits of f
// whatever the cancellation, by widening its window.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "numeric/extended.h"
#include "numeric/extended_internal.h"

using namespace ExtendedParts;

namespace {

#include "numeric/extended_pi.inc"

// A binary fraction in [0, 1) of 64·N bits, the least significant word first.
template <int N>
struct Fixed {
    std::array<uint64_t, N> word{};
    constexpr uint64_t& operator[](int i) { return word[static_cast<std::size_t>(i)]; }
    constexpr uint64_t operator[](int i) const { return word[static_cast<std::size_t>(i)]; }
};

// Two words as one 128-bit integer where the compiler has one: the top 128
// bits of a 256-bit product from four wide products and two sums that
// cannot overflow, the very words of the loop below, and a difference that
// drops its borrow as Subtract does.
#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 TwoWords;

constexpr TwoWords Join(const Fixed<2>& a) {
    return (TwoWords{a[1]} << 64) | a[0];
}

constexpr Fixed<2> Split(TwoWords v) {
    Fixed<2> f{};
    f[0] = static_cast<uint64_t>(v);
    f[1] = static_cast<uint64_t>(v >> 64);
    return f;
}

constexpr TwoWords MultiplyTop(TwoWords a, TwoWords b) {
    const auto a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
    const auto b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
    const Wide p00 = MultiplyWide(a0, b0), p01 = MultiplyWide(a0, b1);
    const Wide p10 = MultiplyWide(a1, b0), p11 = MultiplyWide(a1, b1);
    const TwoWords middle = TwoWords{p00.high} + p01.low + p10.low;
    const TwoWords upper =
        TwoWords{p11.low} + p01.high + p10.high + static_cast<uint64_t>(middle >> 64);
    return upper + (TwoWords{p11.high} << 64);
}
#endif

template <int N>
constexpr Fixed<N> Multiply(const Fixed<N>& a, const Fixed<N>& b) {
#if defined(__SIZEOF_INT128__)
    if constexpr (N == 2) return Split(MultiplyTop(Join(a), Join(b)));
#endif
    std::array<uint64_t, 2 * N + 1> sum{};
    for (int i = 0; i < N; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < N; ++j) {
            const Wide p = MultiplyWide(a[i], b[j]);
            uint64_t low = sum[i + j] + p.low;
            uint64_t high = p.high + (low < p.low ? 1 : 0);
            low += carry;
            high += low < carry ? 1 : 0;
            sum[i + j] = low;
            carry = high;
        }
        for (int k = i + N; carry != 0; ++k) {
            sum[k] += carry;
            carry = sum[k] < carry ? 1 : 0;
        }
    }
    Fixed<N> top{};
    for (int i = 0; i < N; ++i) top[i] = sum[N + i];
    return top;
}

template <int N>
constexpr Fixed<N> Subtract(const Fixed<N>& a, const Fixed<N>& b) {
    Fixed<N> d{};
    uint64_t borrow = 0;
    for (int i = 0; i < N; ++i) {
        const uint64_t v = a[i] - b[i];
        const uint64_t nextBorrow = (a[i] < b[i] ? 1 : 0) + (v < borrow ? 1 : 0);
        d[i] = v - borrow;
        borrow = nextBorrow;
    }
    return d;
}

// 1 - a, for 0 < a < 1.
template <int N>
constexpr Fixed<N> OneMinus(const Fixed<N>& a) {
    return Subtract(Fixed<N>{}, a);
}

template <int N>
constexpr Fixed<N> ShiftRight(const Fixed<N>& a, int bits) {
    Fixed<N> r{};
    const int words = bits / 64, rest = bits % 64;
    for (int i = 0; i + words < N; ++i) {
        r[i] = a[i + words] >> rest;
        if (rest != 0 && i + words + 1 < N) r[i] |= a[i + words + 1] << (64 - rest);
    }
    return r;
}

template <int N>
constexpr Fixed<N> ShiftLeft(const Fixed<N>& a, int bits) {
    Fixed<N> r{};
    const int words = bits / 64, rest = bits % 64;
    for (int i = N - 1; i - words >= 0; --i) {
        r[i] = a[i - words] << rest;
        if (rest != 0 && i - words - 1 >= 0) r[i] |= a[i - words - 1] >> (64 - rest);
    }
    return r;
}

template <int N>
constexpr int LeadingZeros(const Fixed<N>& a) {
    for (int i = N - 1; i >= 0; --i) {
        if (a[i] != 0) return 64 * (N - 1 - i) + std::countl_zero(a[i]);
    }
    return 64 * N;
}

template <int N>
constexpr Fixed<N> DivideSmall(const Fixed<N>& a, uint32_t d) {
    Fixed<N> q{};
    uint64_t rest = 0;
    for (int i = N - 1; i >= 0; --i) {
        const uint64_t high = (rest << 32) | (a[i] >> 32);
        rest = high % d;
        const uint64_t low = (rest << 32) | (a[i] & 0xFFFFFFFF);
        rest = low % d;
        q[i] = ((high / d) << 32) | (low / d);
    }
    return q;
}

// 1/n! rounded down, for n = 2 up to the last one the fraction can hold;
// floor(floor(a / b) / c) = floor(a / (b c)), so each is exact to its bit.
template <int N>
struct Factorials {
    static constexpr int Count = 64 * N / 3;
    std::array<Fixed<N>, Count> inverse{};  // inverse[n] = 1/n!
    int last = 2;
    constexpr Factorials() {
        inverse[2][N - 1] = uint64_t{1} << 63;
        for (int n = 3; n < Count; ++n) {
            inverse[n] = DivideSmall(inverse[n - 1], static_cast<uint32_t>(n));
            if (LeadingZeros(inverse[n]) == 64 * N) break;
            last = n;
        }
    }
};

template <int N>
constexpr Factorials<N> InverseFactorial{};

// 1 - z/first! + z^2/(first+2)! - ..., z ≤ (π/4)^2; first = 2 gives the
// cosine of √z, first = 3 the sine over √z. Each bracket of the Horner form
// is positive and below 1.
template <int N>
int SeriesTop(int first) {
    int n = InverseFactorial<N>.last;
    if ((n - first) % 2 != 0) --n;
    return n;
}

template <int N>
Fixed<N> SeriesEnd(const Fixed<N>& z, const Fixed<N>& inner) {
    const Fixed<N> below = Multiply(z, inner);
    if (LeadingZeros(below) == 64 * N) {  // r below 2^-32N: 1 less than the last bit
        Fixed<N> nearlyOne{};
        for (int i = 0; i < N; ++i) nearlyOne[i] = ~uint64_t{0};
        return nearlyOne;
    }
    return OneMinus(below);
}

template <int N>
Fixed<N> Series(const Fixed<N>& z, int first) {
    const auto& table = InverseFactorial<N>;
    int n = SeriesTop<N>(first);
    Fixed<N> inner = table.inverse[n];
    for (n -= 2; n >= first; n -= 2) inner = Subtract(table.inverse[n], Multiply(z, inner));
    return SeriesEnd(z, inner);
}

// Both series of one z, their steps side by side (each waits only for its
// own last step): the same values as two calls of Series.
template <int N>
struct BothSeries {
    Fixed<N> cosine, sineOver;
};

template <int N>
BothSeries<N> CosineAndSineSeries(const Fixed<N>& z) {
    const auto& table = InverseFactorial<N>;
    int c = SeriesTop<N>(2), s = SeriesTop<N>(3);
#if defined(__SIZEOF_INT128__)
    if constexpr (N == 2) {
        const TwoWords square = Join(z);
        TwoWords cosine = Join(table.inverse[c]), sine = Join(table.inverse[s]);
        for (c -= 2, s -= 2; c >= 2 || s >= 3;) {
            if (c >= 2) {
                cosine = Join(table.inverse[c]) - MultiplyTop(square, cosine);
                c -= 2;
            }
            if (s >= 3) {
                sine = Join(table.inverse[s]) - MultiplyTop(square, sine);
                s -= 2;
            }
        }
        return BothSeries<N>{SeriesEnd(z, Split(cosine)), SeriesEnd(z, Split(sine))};
    }
#endif
    Fixed<N> cosine = table.inverse[c], sine = table.inverse[s];
    for (c -= 2, s -= 2; c >= 2 || s >= 3;) {
        if (c >= 2) {
            cosine = Subtract(table.inverse[c], Multiply(z, cosine));
            c -= 2;
        }
        if (s >= 3) {
            sine = Subtract(table.inverse[s], Multiply(z, sine));
            s -= 2;
        }
    }
    return BothSeries<N>{SeriesEnd(z, cosine), SeriesEnd(z, sine)};
}

// The 64 bits of 2/π from bit p on (bit 1 is the first after the point).
uint64_t TwoOverPiAt(int p) {
    const int q = p - 1;
    if (q <= -64) return 0;
    if (q < 0) return TwoOverPiBits[0] >> -q;
    constexpr int Words = sizeof TwoOverPiBits / sizeof TwoOverPiBits[0];
    const int word = q / 64, shift = q % 64;
    const uint64_t high = word < Words ? TwoOverPiBits[word] : 0;
    const uint64_t low = word + 1 < Words ? TwoOverPiBits[word + 1] : 0;
    return shift == 0 ? high : (high << shift) | (low >> (64 - shift));
}

// The reduced argument: r = magnitude · 2^-scale with magnitude in [1/2, 1).
template <int N>
struct Reduced {
    Fixed<N> magnitude;
    int scale;
    bool negative;
    unsigned quadrant;
    int cancelled;  // leading zero bits of the fraction f
};

constexpr int MaxWindow = 16;

// |x| ≥ π/4: x · 2/π mod 4 from the window of 2/π that starts two bits above
// the one whose product with x's lowest bit has weight 1. The bits before
// the window only add multiples of 4; those after it, less than 2^(66 - 64n)
// to the fraction, which the window's width n keeps below 2^-(64N + 4) of f.
template <int N>
Reduced<N> ReduceLarge(const Unpacked& u) {
    const int first = u.exponent - 63 - 1;
    for (int n = N + 2;; n += 2) {
        std::array<uint64_t, MaxWindow + 1> product{};
        for (int j = 0; j < n; ++j) {
            const Wide p = MultiplyWide(u.mantissa, TwoOverPiAt(first + 64 * (n - 1 - j)));
            uint64_t carry = p.high;
            product[j] += p.low;
            if (product[j] < p.low) ++carry;
            for (int k = j + 1; carry != 0 && k <= n; ++k) {
                product[k] += carry;
                carry = product[k] < carry ? 1 : 0;
            }
        }
        // Weight 2^(2 - 64n) per unit of product: the quadrant is the two bits
        // above the lowest 64n - 2, the fraction those below.
        unsigned quadrant = static_cast<unsigned>(product[n - 1] >> 62);
        std::array<uint64_t, MaxWindow> fraction{};
        for (int j = n - 1; j >= 0; --j) {
            fraction[j] = (product[j] << 2) | (j > 0 ? product[j - 1] >> 62 : 0);
        }
        bool negative = false;
        if (fraction[n - 1] >> 63) {  // f ≥ 1/2: the next quadrant, f - 1
            ++quadrant;
            negative = true;
            uint64_t borrow = 0;
            for (int j = 0; j < n; ++j) {
                const uint64_t v = uint64_t{0} - fraction[j] - borrow;
                borrow = (fraction[j] != 0 || borrow != 0) ? 1 : 0;
                fraction[j] = v;
            }
        }
        int zeros = 0;
        for (int j = n - 1; j >= 0 && fraction[j] == 0; --j) zeros += 64;
        if (zeros < 64 * n) zeros += std::countl_zero(fraction[n - 1 - zeros / 64]);
        if (zeros > 64 * (n - N) - 71 && n + 2 <= MaxWindow) continue;

        // f = ρ · 2^-zeros, then r = ρ · π/4 · 2^(1 - zeros).
        Fixed<N> rho{};
        for (int i = 0; i < N; ++i) {
            const int bit = 64 * n - zeros - 64 * (N - i);  // lowest bit of rho[i]
            if (bit <= -64) continue;
            if (bit < 0) {
                rho[i] = fraction[0] << -bit;
                continue;
            }
            const int word = bit / 64, shift = bit % 64;
            uint64_t v = fraction[word] >> shift;
            if (shift != 0 && word + 1 < n) v |= fraction[word + 1] << (64 - shift);
            rho[i] = v;
        }
        Fixed<N> quarterPi{};
        for (int i = 0; i < N; ++i) quarterPi[i] = PiOverFourBits[N - 1 - i];
        Fixed<N> r = Multiply(rho, quarterPi);
        const int normal = LeadingZeros(r);
        r = ShiftLeft(r, normal);
        int scale = zeros - 1 + normal;
        if (scale < 0) scale = 0;  // only for f of exactly 1/2, which π rules out
        return Reduced<N>{r, scale, negative, quadrant & 3, zeros};
    }
}

// Whether the bits after the 64th of a value in [1/2, 1) are too close to a
// rounding midpoint for the error bound: the round bit followed by 64N - 78
// bits that are all its complement.
template <int N>
bool NearMidpoint(const Fixed<N>& v) {
    const int count = 64 * N - 64 - 14;
    const bool round = (v[N - 2] >> 63) != 0;
    const uint64_t expected = round ? 0 : ~uint64_t{0};
    int bits = count - 1;  // after the round bit
    for (int i = N - 2; bits > 0; --i) {
        const int take = i == N - 2 ? 63 : 64;
        const int used = bits < take ? bits : take;
        const uint64_t mask = (used == 64 ? ~uint64_t{0} : ((uint64_t{1} << used) - 1))
                              << (take - used);
        if (((v[i] ^ expected) & mask) != 0) return false;
        bits -= used;
    }
    return true;
}

// sin or cos of |x| before the rounding: value · 2^-scale, value in [1/2, 1).
template <int N>
struct Unrounded {
    Fixed<N> value;
    int scale;
    bool negative;
    int cancelled;  // leading zero bits of the reduced fraction
};

template <int N>
Reduced<N> Reduce(const Unpacked& u) {
    if (u.exponent < -1 || (u.exponent == -1 && u.mantissa <= PiOverFourBits[0])) {
        Reduced<N> r{};
        r.magnitude[N - 1] = u.mantissa;  // |x| < π/4 already, exactly
        r.scale = -1 - u.exponent;
        return r;
    }
    return ReduceLarge<N>(u);
}

template <int N>
Fixed<N> Squared(const Reduced<N>& r) {
    const Fixed<N> z = Multiply(r.magnitude, r.magnitude);
    return 2 * r.scale < 64 * N ? ShiftRight(z, 2 * r.scale) : Fixed<N>{};
}

// sin(r + qπ/2) and cos(r + qπ/2) as ±sin r or ±cos r, from the series the
// quadrant picks.
template <int N>
Unrounded<N> Finish(const Reduced<N>& r, bool cosine, const BothSeries<N>& series) {
    const unsigned quadrant = r.quadrant + (cosine ? 1 : 0);
    const bool useCosine = (quadrant & 1) != 0;
    bool negative = (quadrant & 2) != 0;
    if (!useCosine && r.negative) negative = !negative;

    Fixed<N> value = useCosine ? series.cosine : series.sineOver;
    int scale = 0;
    if (!useCosine) {
        value = Multiply(r.magnitude, value);
        scale = r.scale;
    }
    const int normal = LeadingZeros(value);
    return Unrounded<N>{ShiftLeft(value, normal), scale + normal, negative, r.cancelled};
}

template <int N>
Unrounded<N> Evaluate(const Reduced<N>& r, bool cosine) {
    const bool useCosine = ((r.quadrant + (cosine ? 1 : 0)) & 1) != 0;
    const Fixed<N> z = Squared(r);
    BothSeries<N> series{};
    (useCosine ? series.cosine : series.sineOver) = Series(z, useCosine ? 2 : 3);
    return Finish(r, cosine, series);
}

// Nothing when the rounding cannot be decided at this precision.
template <int N>
std::optional<Extended> Rounded(const Unrounded<N>& e, bool last) {
    if (!last && NearMidpoint(e.value)) return std::nullopt;
    uint64_t below = e.value[N - 2];
    for (int i = 0; i + 2 < N; ++i) below |= e.value[i] != 0 ? 1 : 0;
    return RoundPack(e.negative, -1 - e.scale, e.value[N - 1], below);
}

// The second and third attempts, with 256 and then 512 bits.
Extended Precisely(const Unpacked& u, bool cosine) {
    std::optional<Extended> result = Rounded(Evaluate(Reduce<4>(u), cosine), false);
    if (!result) result = Rounded(Evaluate(Reduce<8>(u), cosine), true);
    return *result;
}

// The arguments with an answer of their own: NaN, infinity, zero, and those
// below 2^-33, where x^2/6 and x^2/2 are under a quarter of the last bit so
// that the sine rounds to x and the cosine to 1.
std::optional<Extended> Special(Extended x, bool cosine) {
    switch (Classify(x)) {
        case Kind::Nan:
            return Extended::FromBits(x.SignExponent(), x.Mantissa() | (uint64_t{1} << 62));
        case Kind::Infinite:
            return Indefinite;
        case Kind::Zero:
            return cosine ? Extended(1) : x;
        case Kind::Finite:
            break;
    }
    if (Unpack(x).exponent < -33) return cosine ? Extended(1) : x;
    return std::nullopt;
}

Extended SineOrCosine(Extended x, bool cosine) {
    if (std::optional<Extended> special = Special(x, cosine)) return *special;
    Unpacked u = Unpack(x);
    const bool negative = u.negative && !cosine;
    u.negative = false;
    std::optional<Extended> result = Rounded(Evaluate(Reduce<2>(u), cosine), false);
    if (!result) result = Precisely(u, cosine);
    return negative ? -*result : *result;
}

}  // namespace

namespace ExtendedParts {

SineSurvey SurveySineOrCosine(Extended x, bool cosine) {
    const Unrounded<2> e = Evaluate(Reduce<2>(Unpack(x)), cosine);
    return SineSurvey{e.value[1], e.value[0], e.cancelled};
}

}  // namespace ExtendedParts

Extended Sin(Extended x) {
    return SineOrCosine(x, false);
}

Extended Cos(Extended x) {
    return SineOrCosine(x, true);
}

// One reduction for both.
SineCosine SinCos(Extended x) {
    if (Special(x, false)) return SineCosine{Sin(x), Cos(x)};
    Unpacked u = Unpack(x);
    const bool negative = u.negative;
    u.negative = false;
    const Reduced<2> r = Reduce<2>(u);
    const BothSeries<2> series = CosineAndSineSeries(Squared(r));
    std::optional<Extended> sine = Rounded(Finish(r, false, series), false);
    std::optional<Extended> cosine = Rounded(Finish(r, true, series), false);
    if (!sine) sine = Precisely(u, false);
    if (!cosine) cosine = Precisely(u, true);
    return SineCosine{negative ? -*sine : *sine, *cosine};
}
