// SPDX-License-Identifier: MIT
// Worm motion and steering: growth, the trail, the move, the turns and the
// confusion jitter, on a headless machine (the arrows are read through the
// key table).
#include <cmath>
#include <cstring>

#include "support/play_machine.h"

namespace {

class Worm : public PlayMachine {
  protected:
    static void Frame() {
        AdvanceWorm();
        SteerWorm();
    }
    static uint32_t Bits(float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    }
};

TEST_F(Worm, WithoutConfusionOrKeysHeadingStaysBitForBit) {
    for (float start : {0.0f, 1.0f, 3.14159f, 6.39f, 4.71f, 100.37f, -2.5f}) {
        SCOPED_TRACE(start);
        ResetWorm();
        Heading = start;
        const Extended x0 = WormX.Value(), y0 = WormY.Value();
        for (int frame = 0; frame < 60; ++frame) {
            Frame();
            ASSERT_EQ(Bits(Heading), Bits(start));
        }
        // Sixty steps of one pixel length along the same line.
        const Extended dx = WormX.Value() - x0, dy = WormY.Value() - y0;
        EXPECT_NEAR(static_cast<double>(dx), 60 * std::sin(static_cast<double>(start)), 1e-6);
        EXPECT_NEAR(static_cast<double>(dy), 60 * std::cos(static_cast<double>(start)), 1e-6);
    }
}

TEST_F(Worm, EveryMoveIsStoredAsReal48) {
    Heading = 0.7f;
    for (int frame = 0; frame < 50; ++frame) {
        const Extended x = WormX.Value() + Sin(Extended(Heading));
        const Extended y = WormY.Value() + Cos(Extended(Heading));
        AdvanceWorm();
        ASSERT_EQ(WormX, Real48::Store(x));
        ASSERT_EQ(WormY, Real48::Store(y));
    }
}

// Heading 0 moves down, pi/2 right; a Heading far past 2 pi from long
// turning still moves the worm one pixel length the right way.
TEST_F(Worm, HeadingPointsWhereTheRulesSay) {
    struct Case {
        const char* label;
        float heading;
        double dx, dy;
    };
    const Case cases[] = {
        {"0 moves down", 0.0f, 0, 1},
        {"pi/2 moves right", 1.5707964f, 1, 0},
        {"pi moves up", 3.1415927f, 0, -1},
        {"3 pi/2 moves left", 4.712389f, -1, 0},
        {"many turns on still right", 1.5707964f + 20 * 6.2831855f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetWorm();
        Heading = c.heading;
        AdvanceWorm();
        EXPECT_NEAR(static_cast<double>(WormX.Value()) - 160, c.dx, 2e-5);
        EXPECT_NEAR(static_cast<double>(WormY.Value()) - 100, c.dy, 2e-5);
    }
}

TEST_F(Worm, ArrowsTurnBy007PerFrameStoredAsFloat) {
    struct Case {
        const char* label;
        bool left, right;
        double turn;  // after 90 frames
    };
    const Case cases[] = {
        {"left turns up (worm's left)", true, false, 6.3},
        {"right turns down", false, true, -6.3},
        {"both cancel", true, true, 0},
        {"none", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetWorm();
        Heading = 1.0f;
        KeyState[Scan::Left] = c.left;
        KeyState[Scan::Right] = c.right;
        float before = Heading;
        SteerWorm();
        EXPECT_EQ(SteerLeftHeld, c.left);
        EXPECT_EQ(SteerRightHeld, c.right);
        if (c.left && !c.right) {
            EXPECT_EQ(Heading, StoreSingle(0.07_ext + before));
        }
        if (c.right && !c.left) {
            EXPECT_EQ(Heading, StoreSingle(before - 0.07_ext));
        }
        for (int frame = 1; frame < 90; ++frame) {
            before = Heading;
            SteerWorm();
            ASSERT_NEAR(Heading - before, c.turn / 90, 1e-6);
        }
        EXPECT_NEAR(Heading - 1.0f, c.turn, 1e-4);
    }
}

TEST_F(Worm, LeftArrowTurnsTheWormToItsOwnLeft) {
    Heading = 0.0f;  // crawling down the screen: its left is the screen's right
    KeyState[Scan::Left] = 1;
    for (int frame = 0; frame < 10; ++frame) Frame();
    EXPECT_GT(WormX.Value(), 160.0_ext);
}

// +Confusion, 0 or -Confusion, each about a third of the frames; the draw
// is made even when the confusion is 0, so the random sequence never
// depends on it.
TEST_F(Worm, JitterTurnsByConfusionOneWayTheOtherOrNot) {
    Confusion = Real48::Store(0.1_ext);
    Heading = 2.0f;
    int plus = 0, none = 0, minus = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const float before = Heading;
        SteerWorm();
        const double d = static_cast<double>(Heading) - before;
        if (std::fabs(d - 0.1) < 1e-5) {
            ++plus;
        } else if (d == 0) {
            ++none;
        } else if (std::fabs(d + 0.1) < 1e-5) {
            ++minus;
        } else {
            ADD_FAILURE() << "turned by " << d;
        }
    }
    EXPECT_GT(plus, 150);
    EXPECT_GT(none, 150);
    EXPECT_GT(minus, 150);

    RandomSeed(77);
    Confusion = Real48{};
    SteerWorm();
    const uint32_t next = Random(1000);
    RandomSeed(77);
    Random(3);
    EXPECT_EQ(Random(1000), next);
}

TEST_F(Worm, JitterIsFormedInExtendedThenStoredAsFloat) {
    Confusion = Real48::Store(0.0123456789_ext);
    Heading = 1.2345678f;
    RandomSeed(5);
    const uint32_t r = Random(3);
    RandomSeed(5);
    const Extended c = Confusion.Value();
    const float expected = StoreSingle((Heading + c) - Extended(r) * c);
    SteerWorm();
    EXPECT_EQ(Heading, expected);
}

TEST_F(Worm, GrowsOnePointPerFrameUpToTheTarget) {
    for (int frame = 1; frame <= 25; ++frame) {
        AdvanceWorm();
        EXPECT_EQ(WormLength, std::min(frame, 20)) << frame;
    }
    TargetLength = static_cast<uint16_t>(TargetLength + 35);
    for (int frame = 1; frame <= 40; ++frame) {
        AdvanceWorm();
        EXPECT_EQ(WormLength, 20 + std::min(frame, 35)) << frame;
    }
}

TEST_F(Worm, StopsGrowingWhereTheTrailEnds) {
    TargetLength = 5000;
    WormLength = MaxWormLength - 2;
    for (int k = 0; k < TrailPoints; ++k) Trail[k] = TrailPoint{static_cast<uint16_t>(k % 300), 50};
    for (int frame = 0; frame < 5; ++frame) AdvanceWorm();
    EXPECT_EQ(WormLength, MaxWormLength);
    EXPECT_EQ(MaxWormLength, 1498);
    // The shift reaches the last point of the table and no further.
    EXPECT_EQ(+Trail[TrailPoints - 1].x, (TrailPoints - 1 - 5) % 300);
}

// Trail[0] takes the position before the move, rounded to the nearest
// integer with ties to even; older points move up by one.
TEST_F(Worm, TrailShiftsAndTakesTheRoundedHead) {
    struct Case {
        Extended x, y;
        uint16_t tx;
        uint8_t ty;
    };
    const Case cases[] = {
        {160.5_ext, 100.5_ext, 160, 100},
        {161.5_ext, 101.5_ext, 162, 102},
        {150.49_ext, 99.51_ext, 150, 100},
        {20.0_ext, 178.0_ext, 20, 178},
    };
    WormLength = 5;
    TargetLength = 5;
    for (int k = 0; k < 8; ++k)
        Trail[k] = TrailPoint{static_cast<uint16_t>(k), static_cast<uint8_t>(k)};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.x));
        const TrailPoint newest = Trail[0], fifth = Trail[4];
        WormX = Real48::Store(c.x);
        WormY = Real48::Store(c.y);
        AdvanceWorm();
        EXPECT_EQ(+Trail[0].x, c.tx);
        EXPECT_EQ(+Trail[0].y, c.ty);
        EXPECT_EQ(+Trail[1].x, +newest.x);
        EXPECT_EQ(+Trail[5].x, +fifth.x);
    }
}

}  // namespace
