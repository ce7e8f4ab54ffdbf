// SPDX-License-Identifier: MIT
// The extended arithmetic in integers: against the x87 itself where the host
// has one (long double is then the x87 format), and sine and cosine against
// results computed once with a multi-precision library.
#include "numeric/extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "numeric/extended_internal.h"
#include "support/x87.h"

namespace {

std::string Hex(Extended x) {
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%016llx", x.SignExponent(),
                  static_cast<unsigned long long>(x.Mantissa()));
    return text;
}

Extended Bits(uint16_t signExponent, uint64_t mantissa) {
    return Extended::FromBits(signExponent, mantissa);
}

// Operands that make rounding hard: random mantissas, mantissas with a few
// bits set or long runs of ones (exact halves and carries), exponents close
// together (cancellation) or far apart (sticky bits), now and then a zero,
// a denormal, an infinity or a value near the ends of the range.
class Operands {
  public:
    explicit Operands(uint64_t seed) : rng_(seed) {}

    Extended Next() {
        const uint64_t pick = rng_() % 64;
        const uint16_t sign = (rng_() & 1) ? Extended::SignBit : 0;
        if (pick == 0) return Bits(sign, 0);
        if (pick == 1) return Bits(sign | 0x7FFF, uint64_t{1} << 63);
        if (pick == 2) return Bits(sign, (rng_() >> 1) >> (rng_() % 64));  // a denormal
        int exponent = Extended::Bias + static_cast<int>(rng_() % 140) - 70;
        if (pick == 3) exponent = static_cast<int>(rng_() % 80) + 1;
        if (pick == 4) exponent = 0x7FFE - static_cast<int>(rng_() % 80);
        return Bits(static_cast<uint16_t>(sign | exponent), Mantissa());
    }

  private:
    uint64_t Mantissa() {
        const uint64_t top = uint64_t{1} << 63;
        switch (rng_() % 4) {
            case 0:
                return top | rng_();
            case 1:  // a few bits
                return top | (uint64_t{1} << (rng_() % 63)) | (rng_() & 0xFF) << (rng_() % 56);
            case 2:  // a run of ones
                return ~uint64_t{0} << (rng_() % 64) | top;
            default:  // ones below, then random
                return top | (rng_() & ~(~uint64_t{0} << (rng_() % 64)));
        }
    }
    std::mt19937_64 rng_;
};

TEST(Extended, IntegersAndFloatsComeInExactly) {
    struct Case {
        const char* label;
        Extended value;
        const char* hex;
    };
    const Case cases[] = {
        {"zero", Extended(0), "0000:0000000000000000"},
        {"one", Extended(1), "3fff:8000000000000000"},
        {"minus three", Extended(-3), "c000:c000000000000000"},
        {"640", Extended(640u), "4008:a000000000000000"},
        {"the most negative 64-bit integer", Extended(INT64_MIN), "c03e:8000000000000000"},
        {"the largest 64-bit unsigned", Extended(UINT64_MAX), "403e:ffffffffffffffff"},
        {"float one half", Extended(0.5f), "3ffe:8000000000000000"},
        {"float 0.07", Extended(0.07f), "3ffb:8f5c290000000000"},
        {"float minus zero", Extended(-0.0f), "8000:0000000000000000"},
        {"the smallest float denormal", Extended(std::ldexp(1.0f, -149)), "3f6a:8000000000000000"},
        {"float infinity", Extended(HUGE_VALF), "7fff:8000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Hex(c.value), c.hex);
    }
}

// Each constant is the extended value nearest the decimal, as the compiler
// of the game made it; the tie-breaking and the long ones are checked too.
TEST(Extended, DecimalConstantsAreTheNearestValue) {
    struct Case {
        const char* label;
        Extended value;
        const char* hex;
    };
    const Case cases[] = {
        {"0.07, the turn", 0.07_ext, "3ffb:8f5c28f5c28f5c29"},
        {"0.005", 0.005_ext, "3ff7:a3d70a3d70a3d70a"},
        {"0.025", 0.025_ext, "3ff9:cccccccccccccccd"},
        {"0.01", 0.01_ext, "3ff8:a3d70a3d70a3d70a"},
        {"100.0", 100.0_ext, "4005:c800000000000000"},
        {"-2.0, the catch box", -2.0_ext, "c000:8000000000000000"},
        {"0.1", 0.1_ext, "3ffb:cccccccccccccccd"},
        {"1e-5", 1e-5_ext, "3fee:a7c5ac471b478423"},
        {"1e20", 1e20_ext, "4041:ad78ebc5ac620000"},
        {"a tie, rounded to even", 18446744073709551617_ext, "403f:8000000000000000"},
        {"a tie, rounded up to even", 18446744073709551619_ext, "403f:8000000000000002"},
        {"many digits", 3.14159265358979323846264338327950288_ext, "4000:c90fdaa22168c235"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Hex(c.value), c.hex);
    }
}

TEST(Extended, ComparesAsReals) {
    const Extended nan = ExtendedParts::Indefinite;
    EXPECT_TRUE(Extended(0) == -Extended(0));
    EXPECT_TRUE(-1.5_ext < -1.25_ext);
    EXPECT_TRUE(Extended(-1) < Extended(0));
    EXPECT_TRUE(Extended(HUGE_VALF) > Scale(1_ext, 13000));
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < Extended(1));
    EXPECT_FALSE(nan > Extended(1));
    EXPECT_TRUE(nan != nan);
}

TEST(Extended, ScaleIsExactInRangeAndRoundsAtTheEnds) {
    EXPECT_EQ(Scale(3_ext, 10), 3072_ext);
    EXPECT_EQ(Scale(1_ext, -16382 - 63), Bits(0, 1));   // the smallest denormal
    EXPECT_EQ(Scale(1_ext, -16382 - 65), Extended(0));  // a quarter of it
    EXPECT_TRUE(Scale(1_ext, 20000).IsInfinite());
}

TEST(Extended, RoundsToIntegersAndFloatsNearestEven) {
    EXPECT_EQ(RoundToInt64(2.5_ext), 2);
    EXPECT_EQ(RoundToInt64(-3.5_ext), -4);
    EXPECT_EQ(RoundToInt64(0.5_ext), 0);
    EXPECT_EQ(RoundToInt64(9223372036854775808.0_ext), INT64_MIN);  // 2^63 does not fit
    EXPECT_EQ(RoundToInt64(-9223372036854775808.0_ext), INT64_MIN);
    EXPECT_EQ(ToFloat(Extended(1) + Scale(1_ext, -24)), 1.0f);
    EXPECT_EQ(ToFloat(Extended(1) + Scale(1_ext, -24) + Scale(1_ext, -63)),
              1.0f + std::ldexp(1.0f, -23));
    EXPECT_EQ(ToFloat(Scale(1_ext, -150)), 0.0f);  // half the smallest denormal, to even
    EXPECT_EQ(ToFloat(Scale(3_ext, -151)), std::ldexp(1.0f, -149));
    EXPECT_EQ(ToFloat(1e39_ext), HUGE_VALF);
    EXPECT_EQ(ToDouble(0.1_ext), 0.1);
}

// The four 32-bit products against schoolbook multiplication in 16-bit
// pieces, and against the compiler's 128-bit type where there is one.
TEST(Extended, PortableWideProductIsTheFullProduct) {
    std::mt19937_64 rng(5);
    for (int i = 0; i < 100000; ++i) {
        const uint64_t a = rng() >> (rng() % 64), b = rng() >> (rng() % 64);
        const ExtendedParts::Wide p = ExtendedParts::MultiplyWidePortable(a, b);
        uint32_t digits[8] = {};
        for (int x = 0; x < 4; ++x) {
            uint32_t carry = 0;
            for (int y = 0; y < 4; ++y) {
                const uint32_t t =
                    digits[x + y] + ((a >> (16 * x)) & 0xFFFF) * ((b >> (16 * y)) & 0xFFFF) + carry;
                digits[x + y] = t & 0xFFFF;
                carry = t >> 16;
            }
            digits[x + 4] = carry;
        }
        uint64_t high = 0, low = 0;
        for (int d = 3; d >= 0; --d) low = (low << 16) | digits[d];
        for (int d = 7; d >= 4; --d) high = (high << 16) | digits[d];
        ASSERT_EQ(p.high, high) << a << " " << b;
        ASSERT_EQ(p.low, low) << a << " " << b;
        const ExtendedParts::Wide q = ExtendedParts::MultiplyWide(a, b);
        ASSERT_EQ(q.high, high) << a << " " << b;
        ASSERT_EQ(q.low, low) << a << " " << b;
    }
}

struct SineCase {
    uint16_t xSignExponent;
    uint64_t x;
    uint16_t sinSignExponent;
    uint64_t sin;
    uint16_t cosSignExponent;
    uint64_t cos;
    const char* why;
};

// Made by tools/extmath/sine_cases.py with mpmath: the float headings whose
// results lie nearest a rounding midpoint, the wave table's arguments, the
// edges of the argument reduction and a sample of the whole range.
const SineCase SineCases[] = {
#include "extended_sine_cases.inc"
};

TEST(ExtendedSine, CorrectlyRoundedOnTheHardCases) {
    for (const SineCase& c : SineCases) {
        const Extended x = Bits(c.xSignExponent, c.x);
        SCOPED_TRACE(testing::Message() << Hex(x) << " " << c.why);
        EXPECT_EQ(Hex(Sin(x)), Hex(Bits(c.sinSignExponent, c.sin)));
        EXPECT_EQ(Hex(Cos(x)), Hex(Bits(c.cosSignExponent, c.cos)));
        EXPECT_EQ(Hex(Sin(-x)), Hex(-Bits(c.sinSignExponent, c.sin)));
        EXPECT_EQ(Hex(Cos(-x)), Hex(Bits(c.cosSignExponent, c.cos)));
        const SineCosine both = SinCos(x);
        EXPECT_EQ(Hex(both.sine), Hex(Bits(c.sinSignExponent, c.sin)));
        EXPECT_EQ(Hex(both.cosine), Hex(Bits(c.cosSignExponent, c.cos)));
    }
}

TEST(ExtendedSine, TinyArgumentsZeroAndTheNonFinite) {
    const Extended tiny = Scale(1_ext, -40);
    EXPECT_EQ(Sin(tiny), tiny);
    EXPECT_EQ(Cos(tiny), Extended(1));
    EXPECT_EQ(Hex(Sin(-Extended(0))), "8000:0000000000000000");
    EXPECT_EQ(Cos(Extended(0)), Extended(1));
    EXPECT_TRUE(Sin(Extended(HUGE_VALF)).IsNan());
    EXPECT_TRUE(Cos(ExtendedParts::Indefinite).IsNan());
}

#if LDBL_MANT_DIG == 64
// Equal bits, or both NaN (the x87's choice of NaN payload is not the game's
// business).
bool Same(Extended a, Extended b) {
    return (a.IsNan() && b.IsNan()) || Hex(a) == Hex(b);
}

TEST(ExtendedOnX87, HandPickedEdgesGiveTheX87sBits) {
    const Extended ulp = Scale(1_ext, -63);
    const Extended one = Extended(1), two = Extended(2);
    const Extended maxFinite = Bits(0x7FFE, ~uint64_t{0});
    const Extended minNormal = Bits(1, uint64_t{1} << 63);
    const Extended pairs[][2] = {
        {one, ulp / two},                                // a tie at an even last bit
        {one + ulp, ulp / two},                          // a tie at an odd one
        {one, ulp / two + Scale(ulp, -70)},              // just past the tie
        {two - ulp, ulp},                                // a carry into the exponent
        {one, -(ulp / two)},                             // the tie below a power of two
        {one, -Scale(ulp, -2)},                          // a quarter below it
        {1e30_ext, -1e30_ext},                           // exact cancellation is +0
        {-Extended(0), -Extended(0)},                    // -0 + -0 is -0
        {maxFinite, maxFinite},                          // overflow to infinity
        {minNormal, -Bits(1, (uint64_t{1} << 63) | 1)},  // into the denormals
        {Bits(0, 3), Bits(0, 5)},                        // denormals add exactly
        {Extended(HUGE_VALF), -Extended(HUGE_VALF)},     // the invalid operation
        {Extended(0), Extended(0)},                      // 0 / 0
        {Extended(7), Extended(0)},                      // division by zero
        {Bits(1, uint64_t{3} << 62), 0.5_ext},           // a product that turns denormal
        {0.07_ext, Extended(0.07f)},
        {160.0_ext, 0.841470984807896506652_ext},
    };
    for (const auto& p : pairs) {
        const Extended a = p[0], b = p[1];
        SCOPED_TRACE(Hex(a) + " " + Hex(b));
        const long double x = ToX87(a), y = ToX87(b);
        EXPECT_TRUE(Same(a + b, FromX87(x + y))) << Hex(a + b);
        EXPECT_TRUE(Same(a - b, FromX87(x - y))) << Hex(a - b);
        EXPECT_TRUE(Same(a * b, FromX87(x * y))) << Hex(a * b);
        EXPECT_TRUE(Same(a / b, FromX87(x / y))) << Hex(a / b);
        EXPECT_EQ(a < b, x < y);
        EXPECT_EQ(a == b, x == y);
    }
}

TEST(ExtendedOnX87, SeededSweepGivesTheX87sBits) {
    Operands operands(20261222);
    for (int i = 0; i < 300000; ++i) {
        const Extended a = operands.Next(), b = operands.Next();
        const long double x = ToX87(a), y = ToX87(b);
        const Extended results[] = {a + b, a - b, a * b, a / b};
        const long double expected[] = {x + y, x - y, x * y, x / y};
        for (int k = 0; k < 4; ++k) {
            ASSERT_TRUE(Same(results[k], FromX87(expected[k])))
                << "operation " << k << " on " << Hex(a) << " " << Hex(b) << ": " << Hex(results[k])
                << " instead of " << Hex(FromX87(expected[k]));
        }
        ASSERT_EQ(a < b, x < y) << Hex(a) << " " << Hex(b);
        ASSERT_EQ(a <= b, x <= y) << Hex(a) << " " << Hex(b);
        ASSERT_EQ(a == b, x == y) << Hex(a) << " " << Hex(b);
    }
}

TEST(ExtendedOnX87, ConversionsGiveTheX87s) {
    Operands operands(7);
    std::mt19937_64 rng(8);
    for (int i = 0; i < 200000; ++i) {
        const Extended a = operands.Next();
        const long double x = ToX87(a);
        // Integers near the value's own scale, so that the halves come up.
        const Extended near = Scale(
            a, -(((a.SignExponent() & 0x7FFF) - Extended::Bias) - static_cast<int>(rng() % 64)));
        const long double y = ToX87(near);
        ASSERT_EQ(RoundToInt64(near), std::llrint(y)) << Hex(near);
        const float f = ToFloat(a);
        const float g = static_cast<float>(x);
        ASSERT_TRUE((std::isnan(f) && std::isnan(g)) || std::memcmp(&f, &g, 4) == 0) << Hex(a);
        const double d = ToDouble(a);
        const double e = static_cast<double>(x);
        ASSERT_TRUE((std::isnan(d) && std::isnan(e)) || std::memcmp(&d, &e, 8) == 0) << Hex(a);
        const auto n = static_cast<int64_t>(rng() >> (rng() % 64)) * ((rng() & 1) ? -1 : 1);
        ASSERT_EQ(Hex(Extended(n)), Hex(FromX87(static_cast<long double>(n))));
        const auto fbits = static_cast<uint32_t>(rng());
        float fv = 0;
        std::memcpy(&fv, &fbits, 4);
        ASSERT_TRUE(Same(Extended(fv), FromX87(static_cast<long double>(fv)))) << fbits;
    }
}

// Random decimal constants against the C library's reading, which rounds
// correctly: digits, a point somewhere, an exponent now and then.
TEST(ExtendedOnX87, DecimalConstantsMatchTheLibrarysReading) {
    std::mt19937_64 rng(9);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int digits = 1 + static_cast<int>(rng() % 25);
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + rng() % 10);
        // (A char inserted, assign and append: GCC 12 at -O3 sees false
        // overlapping copies in insert(i, "."), = "..." and "e" + ....)
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(rng() % (text.size() + 1)), '.');
        if (text == ".") text.assign("0.0");
        if (rng() % 3 == 0)
            text.append("e").append(std::to_string(static_cast<int>(rng() % 80) - 40));
        const ExtendedDecimal::Bits bits = ExtendedDecimal::Parse(text.c_str());
        const long double expected = std::strtold(text.c_str(), nullptr);
        ASSERT_EQ(Hex(Bits(bits.signExponent, bits.mantissa)), Hex(FromX87(expected))) << text;
    }
}
#else
TEST(ExtendedOnX87, NeedsAnX87) {
    GTEST_SKIP() << "long double is not the x87 format here";
}
#endif

}  // namespace
