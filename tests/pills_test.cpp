// SPDX-License-Identifier: MIT
// Pills: the capsule, its colour ramps, placement, the catch box and the
// effects of eating one.
#include <cmath>
#include <set>

#include "support/play_machine.h"

namespace {

// Checks how the pill is drawn, caught, placed and coloured by setting the game's shared state
// directly and then calling the function under test. SetUp fills the backdrop and the frame with
// 7, so a pixel that still reads 7 was not drawn on. A test puts pill and head in position with
// Place, then Eaten runs one pickup. A successful pickup also rolls the next pill, so PillX, PillY
// and PillKind no longer hold what Place stored. Where chance matters, a test seeds the generator,
// reads the coming draws, and seeds it again so the game meets the same ones.
class Pills : public PlayMachine {
  protected:
    void SetUp() override {
        PlayMachine::SetUp();
        ClearBuffer(BackdropBuffer, 7);
        ClearBuffer(DrawBuffer, 7);
    }
    // Puts the pill at (x, y) of the given kind with the head at (hx, hy).
    static void Place(uint16_t x, uint16_t y, uint8_t kind, Extended hx, Extended hy) {
        PillX = x;
        PillY = y;
        PillKind = kind;
        WormX = Real48::Store(hx);
        WormY = Real48::Store(hy);
    }
    // Tells a catch by the length: the smallest gain is 30, so a caught pill cannot leave
    // TargetLength as it was. The call has lasting effects, so each check needs its own Place
    // first.
    static bool Eaten() {
        const uint16_t before = TargetLength;
        PillPickup();
        return TargetLength != before;
    }
};

// Rows 0 to 4 use colours 137 to 143 and rows 5 to 9 use 129 to 134, so each half draws from one
// of the two eight-entry ramps, 136 to 143 and 128 to 135, that the colour tests look at.
TEST_F(Pills, CapsuleIsShadedInTwoHalves) {
    // 0: not drawn (the background 7 stays).
    const int expected[10][5] = {
        {0, 142, 141, 140, 0},     {143, 142, 141, 140, 139}, {142, 141, 140, 139, 138},
        {142, 141, 140, 139, 138}, {141, 140, 139, 138, 137}, {134, 133, 132, 131, 130},
        {134, 133, 132, 131, 130}, {134, 133, 132, 131, 130}, {133, 132, 131, 130, 129},
        {0, 132, 131, 130, 0},
    };
    DrawPill(100, 50, DrawBuffer);
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 5; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            EXPECT_EQ(At(DrawBuffer, 100 + c, 50 + r), expected[r][c] ? expected[r][c] : 7);
        }
    }
    // Nothing around it.
    for (int x = 98; x <= 106; ++x) {
        // The capsule covers rows 50 to 59 and columns 100 to 104, so rows 49 and 60 here, and
        // columns 99 and 105 below, are its direct neighbours.
        EXPECT_EQ(At(DrawBuffer, x, 49), 7);
        EXPECT_EQ(At(DrawBuffer, x, 60), 7);
    }
    for (int y = 50; y < 60; ++y) {
        EXPECT_EQ(At(DrawBuffer, 99, y), 7);
        EXPECT_EQ(At(DrawBuffer, 105, y), 7);
    }
}

// The catch box runs from 2 pixels before the capsule's left and top edges
// to 3 pixels past its right and bottom ones, all bounds included.
TEST_F(Pills, CatchBoxIsInclusiveOnAllFourSides) {
    // The offset must survive the rounding in Place: if it were lost in the store, a "just past"
    // head would land exactly on the bound and count as eaten.
    const Extended tiny = Scale(1.0_ext, -30);  // far above a Real48 step near 100
    struct Case {
        const char* label;
        Extended dx, dy;
        bool eaten;
    };
    // With the pill at (100, 80) the last column is 104 and the last row 89, so the head is caught
    // for x from 98 to 107 and y from 78 to 92: offsets -2 to 7 and -2 to 12.
    const Case cases[] = {
        {"dx = -2.0 is eaten", -2.0_ext, 0, true},
        {"dx just below -2.0 is not", -2.0_ext - tiny, 0, false},
        {"dx = 7.0 is eaten", 7.0_ext, 0, true},
        {"dx just past 7.0 is not", 7.0_ext + tiny, 0, false},
        {"dy = -2.0 is eaten", 0, -2.0_ext, true},
        {"dy just below -2.0 is not", 0, -2.0_ext - tiny, false},
        {"dy = 12.0 is eaten", 0, 12.0_ext, true},
        {"dy just past 12.0 is not", 0, 12.0_ext + tiny, false},
        {"top-left corner", -2.0_ext, -2.0_ext, true},
        {"bottom-right corner", 7.0_ext, 12.0_ext, true},
        {"inside", 2.5_ext, 4.25_ext, true},
        {"far away", 40.0_ext, 40.0_ext, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetWorm();
        Place(100, 80, 0, 100 + c.dx, 80 + c.dy);
        EXPECT_EQ(Eaten(), c.eaten);
    }
}

TEST_F(Pills, EatenCapsuleIsErasedFromTheFrame) {
    ClearBuffer(BackdropBuffer, 9);
    ClearBuffer(DrawBuffer, 9);
    DrawPill(60, 70, DrawBuffer);
    // Both marks touch the capsule's 5 by 10 box, columns 60 to 64 and rows 70 to 79, from
    // outside. They would turn to 9 if the erase copied one column too many on either side.
    At(DrawBuffer, 59, 70) = 200;  // beside the capsule: not restored
    At(DrawBuffer, 65, 79) = 200;
    Place(60, 70, 3, 61.0_ext, 72.0_ext);
    ASSERT_TRUE(Eaten());
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 5; ++c) EXPECT_EQ(At(DrawBuffer, 60 + c, 70 + r), 9) << c << "," << r;
    }
    EXPECT_EQ(At(DrawBuffer, 59, 70), 200);
    EXPECT_EQ(At(DrawBuffer, 65, 79), 200);
}

TEST_F(Pills, EachKindGrowsAndConfusesAsItsGroupDoes) {
    struct Case {
        uint8_t kind;
        int minGain;  // the gain is this, +5 or +10
        Extended confusionChange;
    };
    const Case cases[] = {
        {0, 30, 0.005_ext}, {3, 30, 0.005_ext}, {4, 30, 0.025_ext}, {5, 30, 0.025_ext},
        {6, 60, 0.005_ext}, {7, 60, 0.005_ext}, {8, 30, -0.01_ext}, {9, 30, -0.01_ext},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        std::set<int> gains;
        // The gain depends on a draw, so many seeds are tried to let all three values turn up; one
        // seed would show only one of them.
        for (uint32_t seed = 0; seed < 60; ++seed) {
            ResetWorm();
            RandomSeed(seed);
            // Starting at 0.05 keeps even the green pills' -0.01 clear of the floor at zero, so
            // the full change is visible.
            const Real48 start = Real48::Store(0.05_ext);
            Confusion = start;
            Place(100, 80, c.kind, 100, 80);
            ASSERT_TRUE(Eaten());
            gains.insert(TargetLength - 20);
            // The sum starts from the stored value, not from 0.05, and is stored again. It thus
            // goes through the same two roundings as the game, which is what allows an exact
            // comparison.
            EXPECT_EQ(Confusion, Real48::Store(start.Value() + c.confusionChange));
        }
        // Comparing whole sets demands that each of the three gains occurred and that no other
        // did. For kind 6 that is 60, 65 and 70.
        EXPECT_EQ(gains, (std::set<int>{c.minGain, c.minGain + 5, c.minGain + 10}));
    }
}

// Confusion never goes negative: a green pill cures a small one outright.
TEST_F(Pills, GreenPillFloorsConfusionAtZero) {
    // One unit in the last place of an Extended would vanish in the narrower Real48. Adding 2^-44,
    // about 5.7e-14, is a few Real48 steps at this size, so the stored value is still above 0.01.
    const Extended justAbove =
        Extended::FromBits((0.01_ext).SignExponent(), (0.01_ext).Mantissa() + 1) +
        Scale(1.0_ext, -44);
    // Rounds after each addition, as two separate pickups do; adding 0.01 in one go could store a
    // different last bit.
    const Real48 twoMild = Real48::Store(Real48::Store(0.005_ext).Value() + 0.005_ext);
    // The case built on twoMild expects a positive remainder, which holds only if the stored sum
    // really lies above 0.01.
    ASSERT_GT(twoMild.Value(), 0.01_ext);
    struct Case {
        const char* label;
        Real48 before;
        Extended after;
    };
    const Case cases[] = {
        {"zero stays zero", Real48{}, 0},
        {"0.005 becomes zero", Real48::Store(0.005_ext), 0},
        // Two mild pills store a hair above 0.01, so a green one leaves a
        // sliver of about 3e-15: the game's own arithmetic, kept.
        {"two mild pills, 0.005 + 0.005", twoMild, twoMild.Value() - 0.01_ext},
        {"just below 0.01", Real48::Store(0.0099999_ext), 0},
        {"0.025 leaves about 0.015", Real48::Store(0.025_ext),
         Real48::Store(0.025_ext).Value() - 0.01_ext},
        {"just above 0.01 leaves a sliver", Real48::Store(justAbove),
         Real48::Store(justAbove).Value() - 0.01_ext},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (uint8_t kind : {8, 9}) {
            ResetWorm();
            Confusion = c.before;
            Place(100, 80, kind, 100, 80);
            ASSERT_TRUE(Eaten());
            EXPECT_EQ(Confusion, Real48::Store(c.after));
            EXPECT_GE(Confusion.Value(), 0.0_ext);
        }
    }
    ResetWorm();
    Confusion = Real48::Store(0.025_ext);
    Place(100, 80, 8, 100, 80);
    Eaten();
    EXPECT_NEAR(static_cast<double>(Confusion.Value()), 0.015, 1e-12);
}

TEST_F(Pills, PlacementStaysInTheLeftPartOfThePlayfield) {
    std::set<int> kinds;
    int minX = 1000, maxX = 0, minY = 1000, maxY = 0;
    // Random(155) + 30 gives 30 to 184 and Random(130) + 30 gives 30 to 159. The exact bounds are
    // expected, so there must be enough rounds to hit both ends: a given x comes up about 32 times
    // in 5000.
    for (int i = 0; i < 5000; ++i) {
        PlaceNewPill();
        minX = std::min<int>(minX, PillX);
        maxX = std::max<int>(maxX, PillX);
        minY = std::min<int>(minY, PillY);
        maxY = std::max<int>(maxY, PillY);
        kinds.insert(PillKind);
    }
    EXPECT_EQ(minX, 30);
    EXPECT_EQ(maxX, 184);
    EXPECT_EQ(minY, 30);
    EXPECT_EQ(maxY, 159);
    EXPECT_EQ(kinds.size(), 10u);
}

// A pickup draws the length gain, PillX, PillY, PillKind and the colour
// side, in this order and nothing else.
TEST_F(Pills, DrawsComeInTheGameOrder) {
    RandomSeed(4242);
    // Declarators in one declaration are initialised from left to right, so these six draws happen
    // in the order written. Swapping two names would change the order being tested.
    const uint32_t gain = Random(3), x = Random(155), y = Random(130), kind = Random(10),
                   side = Random(2), after = Random(100000);
    RandomSeed(4242);
    Place(100, 80, 0, 100, 80);
    ASSERT_TRUE(Eaten());
    EXPECT_EQ(TargetLength, 20 + 30 + 5 * gain);
    EXPECT_EQ(PillX, 30 + x);
    EXPECT_EQ(PillY, 30 + y);
    EXPECT_EQ(PillKind, kind);
    // The grey ramp lies on the half the side draw gave (no kind's colour is grey).
    const std::array<uint8_t, 3> darkGrey{31, 31, 31};
    // Side 0 puts the colour at 128 and the grey at 136, side 1 the reverse. Entry 0 of the grey
    // ramp is 31, 31, 31.
    EXPECT_EQ(Dac(side == 0 ? 136 : 128), darkGrey);
    EXPECT_NE(Dac(side == 0 ? 128 : 136), darkGrey);
    // The sixth draw matches only if the pickup used exactly five; one more or one fewer would
    // shift the sequence.
    EXPECT_EQ(Random(100000), after);
}

// One half of the capsule shows the kind's colour as a ramp from half its
// intensity, the other half grey; which one is a coin toss.
TEST_F(Pills, RampsGiveTheKindsColourOnOneHalf) {
    struct Case {
        uint8_t kind;
        std::array<uint8_t, 3> top;  // the colour ramp's entry 7
    };
    const Case cases[] = {
        {0, {0, 59, 59}}, {3, {0, 59, 59}}, {4, {59, 0, 0}}, {5, {59, 0, 0}},
        {6, {59, 0, 59}}, {7, {59, 0, 59}}, {8, {0, 59, 0}}, {9, {0, 59, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        std::set<int> sides;
        for (uint32_t seed = 0; seed < 20; ++seed) {
            RandomSeed(seed);
            const int side = static_cast<int>(Random(2));
            // Seeding again makes SetPillColours draw the same side that was just read.
            RandomSeed(seed);
            SetPillColours(c.kind);
            sides.insert(side);
            const int ramp = side == 0 ? 128 : 136, grey = side == 0 ? 136 : 128;
            for (int i = 0; i < 8; ++i) {
                // Runs from 31 at entry 0 to 31 + 4 * 7 = 59 at entry 7; the colour ramp uses the
                // same values in its lit channels and 0 in the others.
                const auto g = static_cast<uint8_t>(31 + 4 * i);
                EXPECT_EQ(Dac(grey + i), (std::array<uint8_t, 3>{g, g, g}));
                std::array<uint8_t, 3> colour{};
                for (int k = 0; k < 3; ++k)
                    colour[k] = c.top[k] ? static_cast<uint8_t>(31 + 4 * i) : 0;
                EXPECT_EQ(Dac(ramp + i), colour);
            }
            EXPECT_EQ(Dac(ramp + 7), c.top);
        }
        // Makes sure the seeds led to both layouts, so neither went unchecked.
        EXPECT_EQ(sides.size(), 2u);
    }
}

TEST_F(Pills, RampStepIsTheNearestEighthOfTheUpperHalf) {
    RandomSeed(1);
    const int side = static_cast<int>(Random(2));
    RandomSeed(1);
    SetPillRamp(PillColour{62, 10, 1});  // bases 31, 5, 0; steps 31/8 -> 4, 5/8 -> 1, 1/8 -> 0
    const int ramp = side == 0 ? 128 : 136;
    EXPECT_EQ(Dac(ramp + 0), (std::array<uint8_t, 3>{31, 5, 0}));
    // Seven steps above the base: 31 + 7 * 4 = 59, 5 + 7 * 1 = 12, and 0 stays 0.
    EXPECT_EQ(Dac(ramp + 7), (std::array<uint8_t, 3>{59, 12, 0}));
}

TEST_F(Pills, PlacingANewPillChangesOnlyThePillColours) {
    // The marker 1, 2, 3 cannot come out of a kind's ramps: grey has three equal channels, and a
    // colour channel is either 0 or at least 31. Every entry written therefore counts as changed.
    for (int i = 0; i < 256; ++i) SetDacEntry(static_cast<uint8_t>(i), 1, 2, 3);
    PlaceNewPill();
    for (int i = 0; i < 256; ++i) {
        if (i >= 128 && i <= 143) continue;
        EXPECT_EQ(Dac(i), (std::array<uint8_t, 3>{1, 2, 3})) << i;
    }
    int changed = 0;
    for (int i = 128; i <= 143; ++i) changed += Dac(i) != std::array<uint8_t, 3>{1, 2, 3};
    EXPECT_EQ(changed, 16);
}

TEST_F(Pills, KindAboveNineChangesNothing) {
    for (int i = 0; i < 256; ++i) SetDacEntry(static_cast<uint8_t>(i), 1, 2, 3);
    RandomSeed(3);
    const uint32_t first = Random(1000);
    RandomSeed(3);
    SetPillColours(10);
    SetPillColours(255);
    for (int i = 128; i <= 143; ++i) EXPECT_EQ(Dac(i), (std::array<uint8_t, 3>{1, 2, 3}));
    // Had either call drawn a number, the generator would have moved on and this would not be the
    // first value of seed 3.
    EXPECT_EQ(Random(1000), first);
}

}  // namespace
