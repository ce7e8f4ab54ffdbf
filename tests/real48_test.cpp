// SPDX-License-Identifier: MIT
// The game's arithmetic: the 6-byte real and its store rule, the float
// heading, rounding to integers, and the one random generator.
#include "numeric/real48.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "pc/pc.h"

namespace {

using Bytes = std::array<uint8_t, 6>;

std::string Hex(const Bytes& b) {
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3], b[4],
                  b[5]);
    return text;
}

// The whole part of a positive value below 2^63, from its bits.
uint64_t WholePart(Extended positive) {
    const int e = (positive.SignExponent() & Extended::ExponentMask) - Extended::Bias;
    return e < 0 ? 0 : positive.Mantissa() >> (63 - e);
}

// An independent model of the store rule for normal values: scale the
// magnitude to 40 integer bits, add one half and cut (exact in the 64-bit
// mantissa), put the sign back.
Extended ModelStore(Extended x) {
    const Extended magnitude = x.Negative() ? -x : x;
    const int e = (magnitude.SignExponent() & Extended::ExponentMask) - Extended::Bias;
    const Extended scaled = Scale(magnitude, 39 - e);
    const Extended stored = Scale(Extended(WholePart(scaled + 0.5_ext)), e - 39);
    return x.Negative() ? -stored : stored;
}

TEST(Real48Store, BytesFollowTheSixByteLayout) {
    struct Case {
        const char* label;
        Extended value;
        const char* hex;
    };
    const Case cases[] = {
        {"zero", 0.0_ext, "000000000000"},
        {"negative zero stores as plain zero", -0.0_ext, "000000000000"},
        {"one: exponent 129, hidden leading 1", 1.0_ext, "810000000000"},
        {"minus one: sign in the top bit of byte 5", -1.0_ext, "810000000080"},
        {"start x 160 = 1.25 * 2^7", 160.0_ext, "880000000020"},
        {"start y 100 = 1.5625 * 2^6", 100.0_ext, "870000000048"},
        {"one half", 0.5_ext, "800000000000"},
        {"smallest fraction bit is byte 1 bit 0", 1.0_ext + Scale(1.0_ext, -39), "810100000000"},
        {"largest fraction", 2.0_ext - Scale(1.0_ext, -39), "81ffffffff7f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Hex(Real48::Store(c.value).bytes), c.hex);
    }
}

TEST(Real48Store, CutsTo40BitsWithHalvesAwayFromZeroAndCarries) {
    const Extended ulp = Scale(1.0_ext, -39);  // last kept bit at 1.0
    struct Case {
        const char* label;
        Extended value;
        Extended stored;
    };
    const Case cases[] = {
        {"exact half rounds up", 1.0_ext + ulp / 2, 1.0_ext + ulp},
        {"just below half rounds down", 1.0_ext + ulp / 2 - Scale(1.0_ext, -63), 1.0_ext},
        {"just above half rounds up", 1.0_ext + ulp / 2 + Scale(1.0_ext, -63), 1.0_ext + ulp},
        {"negative half goes away from zero", -(1.0_ext + ulp / 2), -(1.0_ext + ulp)},
        {"half at an odd last bit still rounds up", 1.0_ext + ulp + ulp / 2, 1.0_ext + 2 * ulp},
        {"carry out of the mantissa raises the exponent", 2.0_ext - ulp / 2, 2.0_ext},
        {"negative carry", -(2.0_ext - ulp / 4), -2.0_ext},
        {"carry near the right wall's range of x", 256.0_ext - Scale(1.0_ext, -33), 256.0_ext},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Real48::Store(c.value).Value(), c.stored);
    }
    EXPECT_EQ(Hex(Real48::Store(2.0_ext - ulp / 2).bytes), "820000000000");
}

TEST(Real48Store, UnderflowIsExactlyZero) {
    const Extended smallest = Scale(1.0_ext, -128);  // exponent byte 1
    EXPECT_EQ(Hex(Real48::Store(smallest).bytes), "010000000000");
    EXPECT_EQ(Real48::Store(smallest).Value(), smallest);
    struct Case {
        const char* label;
        Extended value;
    };
    const Case zeroes[] = {
        {"half the smallest", smallest / 2},
        {"just below the smallest", smallest * 0.75_ext},
        {"negative tiny", -smallest / 3},
        {"extended denormal", Scale(1.0_ext, -16400)},
    };
    for (const Case& c : zeroes) {
        SCOPED_TRACE(c.label);
        const Real48 r = Real48::Store(c.value);
        EXPECT_EQ(Hex(r.bytes), "000000000000");
        EXPECT_EQ(r.Value(), 0.0_ext);
        EXPECT_FALSE(r.Value().Negative());
    }
}

// The worm's positions are 160 + sin(h), 100 + cos(h) and their sums: the
// store must agree with the model on every one, and a stored value must
// store again unchanged.
TEST(Real48Store, WormPositionsMatchTheRoundingModel) {
    int rounded = 0;
    for (int i = 0; i < 2000; ++i) {
        const auto h = static_cast<float>(i) * 0.0137f;
        for (Extended base : {160.0_ext, 100.0_ext, 12.25_ext, 297.5_ext, 0.005_ext, 0.025_ext}) {
            const Extended x = base + Sin(Extended(h));
            SCOPED_TRACE(testing::Message() << "base " << static_cast<double>(base) << " h " << h);
            const Real48 r = Real48::Store(x);
            ASSERT_EQ(r.Value(), ModelStore(x));
            ASSERT_EQ(Real48::Store(r.Value()), r);
            if (r.Value() != x) ++rounded;
        }
    }
    EXPECT_GT(rounded, 1000);  // the cut really happens on these values
}

TEST(RoundToInt, NearestWithTiesToEven) {
    struct Case {
        Extended value;
        int32_t expected;
    };
    const Case cases[] = {{0.5_ext, 0},     {1.5_ext, 2},        {2.5_ext, 2},
                          {-0.5_ext, 0},    {-1.5_ext, -2},      {159.5_ext, 160},
                          {160.5_ext, 160}, {161.5_ext, 162},    {99.5_ext, 100},
                          {100.5_ext, 100}, {100.4999_ext, 100}, {100.5001_ext, 101},
                          {-2.5_ext, -2},   {0.49999999_ext, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(RoundToInt(c.value), c.expected);
    }
}

TEST(StoreSingle, NearestWithTiesToEvenFromExtended) {
    const Extended half = Scale(1.0_ext, -24);  // half a float ulp at 1.0
    EXPECT_EQ(StoreSingle(1.0_ext + half), 1.0f);
    EXPECT_EQ(StoreSingle(1.0_ext + 3 * half), 1.0f + std::ldexp(1.0f, -22));
    EXPECT_EQ(StoreSingle(1.0_ext + half + Scale(1.0_ext, -60)), 1.0f + std::ldexp(1.0f, -23));
    // One rounding from extended, not two: a value just above a float tie
    // that a double in between would turn into the tie itself.
    const Extended justAboveTie = 1.0_ext + half + Scale(1.0_ext, -62);
    EXPECT_EQ(StoreSingle(justAboveTie), 1.0f + std::ldexp(1.0f, -23));
}

TEST(Random, DrawWithZeroOrOneGivesZero) {
    RandomSeed(1);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(Random(0), 0u);
        EXPECT_EQ(Random(1), 0u);
    }
}

TEST(Random, SameSeedSameDraws) {
    RandomSeed(2024);
    uint32_t first[50];
    for (auto& v : first) v = Random(640);
    RandomSeed(2024);
    for (uint32_t v : first) EXPECT_EQ(Random(640), v);
    RandomSeed(2025);
    int same = 0;
    for (uint32_t v : first) same += Random(640) == v;
    EXPECT_LT(same, 5);
}

TEST(Random, DrawsStayInRangeAndCoverIt) {
    RandomSeed(7);
    for (uint32_t n : {2u, 3u, 10u, 32u, 130u, 155u, 640u}) {
        SCOPED_TRACE(n);
        std::vector<int> seen(n, 0);
        for (uint32_t i = 0; i < 200 * n; ++i) {
            const uint32_t v = Random(n);
            ASSERT_LT(v, n);
            ++seen[v];
        }
        for (uint32_t v = 0; v < n; ++v) EXPECT_GT(seen[v], 120) << v;  // about 200 each
    }
}

// With n = 3 * 2^30, taking the raw 32-bit value mod n would make the values
// below 2^30 twice as likely as the others (a share of 1/2 instead of 1/3).
TEST(Random, LargeRangesAreUnbiased) {
    RandomSeed(99);
    const uint32_t n = 3u << 30;
    int low = 0;
    const int draws = 30000;
    for (int i = 0; i < draws; ++i) low += Random(n) < (1u << 30);
    EXPECT_NEAR(static_cast<double>(low) / draws, 1.0 / 3, 0.02);
}

}  // namespace
