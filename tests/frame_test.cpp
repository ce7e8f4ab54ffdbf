// SPDX-License-Identifier: MIT
// Composing a frame of play: the score and its glow, the tail erase, the
// body, the collision test, wave mode and the death flash.
#include <cmath>
#include <cstdio>
#include <vector>

#include "program/game/pills.h"
#include "program/game/playfield.h"
#include "support/play_machine.h"

namespace {

using Colour = std::array<uint8_t, 3>;

class FrameTest : public PlayMachine {
  protected:
    void SetUp() override {
        PlayMachine::SetUp();
        for (int i = 0; i < 64; ++i)
            WaveTable[i] = static_cast<int16_t>(RoundToInt(10.0_ext * Sin(Extended(i) / 10.0_ext)));
    }
};

// The score strip as the rules compose it, from the real text renderer and
// glow: the backdrop's rows 0..24, the text at (276, 5), the glow over it.
std::vector<uint8_t> ExpectedStrip(const char* text) {
    const BufferSegment scratch = HeapAllocate(PictureBytes);
    CopyBuffer(BackdropBuffer, scratch);
    const BufferSegment saved = DrawBuffer;
    DrawBuffer = scratch;
    SetTextPos(276, 5);
    DrawText(text, 2, scratch);
    ScoreGlow();
    DrawBuffer = saved;
    std::vector<uint8_t> strip(BufferBytes(scratch), BufferBytes(scratch) + 8000);
    DosFree(scratch);
    return strip;
}

TEST_F(FrameTest, ScoreShowsLengthLessTwentyInFourDigits) {
    for (int i = 0; i < 64000; ++i)
        Pixels(BackdropBuffer)[i] = static_cast<uint8_t>(32 + (i * 7) % 32);
    struct Case {
        int16_t length;
        const char* text;
    };
    const Case cases[] = {{0, "0000"},  {19, "0000"},  {20, "0000"},  {21, "0001"},
                          {27, "0007"}, {143, "0123"}, {1498, "1478"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Leftovers of the last frame in the strip, and a body below it.
        for (int i = 0; i < 8000; ++i) Pixels(DrawBuffer)[i] = 99;
        At(DrawBuffer, 100, 25) = 70;
        PlayStretchBegins();
        WormLength = c.length;
        DrawScore();
        EXPECT_EQ(std::vector<uint8_t>(Pixels(DrawBuffer), Pixels(DrawBuffer) + 8000),
                  ExpectedStrip(c.text));
        EXPECT_EQ(At(DrawBuffer, 100, 25), 70);
        // The next frame with the same score gives the same strip.
        DrawScore();
        EXPECT_EQ(std::vector<uint8_t>(Pixels(DrawBuffer), Pixels(DrawBuffer) + 8000),
                  ExpectedStrip(c.text));
    }
    // Score after score as a game runs them (each digit turning over) and
    // jumps back and forth, each strip as a whole new glow gives it.
    std::vector<int16_t> lengths;
    for (int16_t length = 20; length <= 131; ++length) lengths.push_back(length);
    for (int16_t length : {1020, 1019, 129, 1498, 20, 1120, 1121}) lengths.push_back(length);
    for (int16_t length : lengths) {
        SCOPED_TRACE(length);
        WormLength = length;
        DrawScore();
        char text[8];
        std::snprintf(text, sizeof text, "%04d", length - 20);
        ASSERT_EQ(std::vector<uint8_t>(Pixels(DrawBuffer), Pixels(DrawBuffer) + 8000),
                  ExpectedStrip(text));
    }
    // The finished strip is kept while its inputs stay; the backdrop is built
    // once a run, so the next run (the program loaded anew) sees a changed
    // pixel under the glow with the same score.
    WormLength = 143;
    DrawScore();
    At(BackdropBuffer, 300, 10) = 0;
    At(BackdropBuffer, 318, 21) = 0;
    At(BackdropBuffer, 319, 15) = 0;  // the ring the glow reads, outside its area
    FrameLoad();
    DrawScore();
    EXPECT_EQ(std::vector<uint8_t>(Pixels(DrawBuffer), Pixels(DrawBuffer) + 8000),
              ExpectedStrip("0123"));
}

// Frame after frame of play, the score leaves rows 0..24 as the strip alone:
// a body that ran along them, the trail points it left there while they
// stay in the trail, and a pill drawn over them are all gone again.
TEST_F(FrameTest, ScoreStripIsPutBackWhereverTheFrameDrewIntoIt) {
    for (int i = 0; i < 64000; ++i)
        Pixels(BackdropBuffer)[i] = static_cast<uint8_t>(32 + (i * 7) % 32);
    CopyBuffer(BackdropBuffer, DrawBuffer);
    const std::vector<uint8_t> strip = ExpectedStrip("0010");
    WormLength = 30;
    TargetLength = 30;
    for (auto& p : Trail) p = TrailPoint{160, 100};
    PillX = 100;
    PillY = 100;
    WormX = Real48::Store(60.0_ext);
    WormY = Real48::Store(25.0_ext);
    Heading = 1.5707964f;  // along the row, to +x
    PlayStretchBegins();
    // The head leaves for the middle, where it circles; the points it left
    // on row 25 stay in the trail for 30 frames. Long after, the pill is
    // drawn over the strip for three frames.
    for (int frame = 0; frame < 1600; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 20) {
            WormX = Real48::Store(160.0_ext);
            WormY = Real48::Store(100.0_ext);
        }
        if (frame >= 20) Heading = StoreSingle(Heading + 0.07_ext);
        if (frame == 1560) PillY = 18;
        if (frame == 1563) PillY = 100;
        DrawScore();
        ASSERT_EQ(std::vector<uint8_t>(Pixels(DrawBuffer), Pixels(DrawBuffer) + 8000), strip);
        DrawPill(PillX, PillY, DrawBuffer);
        TailErase();
        DrawBody();
        AdvanceWorm();
        if (frame == 19) {  // the body is on row 24
            int body = 0;
            for (int x = 0; x < 320; ++x) body += At(DrawBuffer, x, 24) >= 64 ? 1 : 0;
            EXPECT_GT(body, 10);
        }
    }
}

TEST_F(FrameTest, ScoreIsDrawnInTheGamesFont) {
    // A solid font block: with the font file every text cell is filled.
    FontBlock = HeapAllocate(4096);
    std::memset(MemoryAt(FontBlock), 0xFF, 4096);
    UseFontFile = true;
    ClearBuffer(BackdropBuffer, 40);
    WormLength = 20;
    DrawScore();
    // The middle of the four cells (x 276..307, y 5..20) is black, the glow
    // keeps its inner part black as well.
    for (int x = 280; x <= 303; ++x) EXPECT_EQ(At(DrawBuffer, x, 12), 0) << x;
    EXPECT_EQ(At(DrawBuffer, 200, 12), 40);
}

// In place, x outer: the left and upper neighbours are already new.
TEST_F(FrameTest, GlowAveragesInPlaceAndDarkens) {
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 320; ++x) At(DrawBuffer, x, y) = 40;
    }
    ScoreGlow();
    EXPECT_EQ(At(DrawBuffer, 275, 4), 39);  // (40 * 4) / 4 - 1
    EXPECT_EQ(At(DrawBuffer, 275, 5), 38);  // upper neighbour already 39: 159 / 4 - 1
    EXPECT_EQ(At(DrawBuffer, 276, 4), 38);  // left neighbour already 39
    EXPECT_EQ(At(DrawBuffer, 274, 4), 40);  // outside: x 275..318, y 4..21
    EXPECT_EQ(At(DrawBuffer, 319, 10), 40);
    EXPECT_EQ(At(DrawBuffer, 280, 3), 40);
    EXPECT_EQ(At(DrawBuffer, 280, 22), 40);

    // Black stays black, never wraps below 0.
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 320; ++x) At(DrawBuffer, x, y) = 0;
    }
    At(DrawBuffer, 300, 12) = 3;  // neighbours see 3 / 4 = 0
    ScoreGlow();
    for (int y = 4; y <= 21; ++y) {
        for (int x = 275; x <= 318; ++x) ASSERT_EQ(At(DrawBuffer, x, y), 0) << x << "," << y;
    }
}

// The glow is computed by a faster route than the plain pass; on strips of
// random pixels it must give exactly what the plain pass in place gives.
TEST_F(FrameTest, GlowEqualsThePlainPassInPlaceXOuter) {
    uint32_t state = 2024;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state >> 24);
    };
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        uint8_t expected[25][320];
        for (int y = 0; y < 25; ++y) {
            for (int x = 0; x < 320; ++x) expected[y][x] = At(DrawBuffer, x, y) = next();
        }
        for (int x = 275; x <= 318; ++x) {
            for (int y = 4; y <= 21; ++y) {
                const uint16_t sum = expected[y][x - 1] + expected[y][x + 1] + expected[y - 1][x] +
                                     expected[y + 1][x];
                uint8_t v = static_cast<uint8_t>(sum / 4);
                expected[y][x] = v != 0 ? v - 1 : 0;
            }
        }
        ScoreGlow();
        for (int y = 0; y < 25; ++y) {
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(At(DrawBuffer, x, y), expected[y][x]) << x << "," << y;
        }
    }
}

TEST_F(FrameTest, BodyPointsTakeTheirColoursNewestFirst) {
    // 44 points on a grid 4 pixels apart, so no pluses overlap.
    WormLength = 44;
    for (int k = 0; k < WormLength; ++k) {
        Trail[k] = TrailPoint{static_cast<uint16_t>(40 + 4 * (k % 20)),
                              static_cast<uint8_t>(40 + 4 * (k / 20))};
    }
    DrawBody();
    struct Case {
        int k;
        uint8_t colour;
    };
    const Case cases[] = {{0, 96},  {1, 97},  {10, 106}, {11, 75}, {20, 84},
                          {31, 95}, {32, 64}, {33, 65},  {42, 74}, {43, 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const int x = Trail[c.k].x, y = Trail[c.k].y;
        for (auto [dx, dy] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            EXPECT_EQ(At(DrawBuffer, x + dx, y + dy), c.colour);
        }
        EXPECT_EQ(At(DrawBuffer, x + 1, y + 1), 0);  // a plus, not a square
    }
}

TEST_F(FrameTest, OlderPointsStayOnTopAndEmptyWormDrawsNothing) {
    WormLength = 0;
    DrawBody();
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(Pixels(DrawBuffer)[i], 0);

    WormLength = 15;
    for (int k = 0; k < 15; ++k) Trail[k] = TrailPoint{100, 100};
    Trail[3] = TrailPoint{101, 100};
    DrawBody();
    EXPECT_EQ(At(DrawBuffer, 100, 100), 64 + 14);  // point 14 was drawn last
    EXPECT_EQ(At(DrawBuffer, 102, 100), 96 + 3);   // only point 3 reaches here
}

TEST_F(FrameTest, TailEraseRestoresThePlusBehindTheBody) {
    ClearBuffer(BackdropBuffer, 12);
    ClearBuffer(DrawBuffer, 80);
    WormLength = 30;
    Trail[30] = TrailPoint{150, 90};
    TailErase();
    for (auto [dx, dy] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        EXPECT_EQ(At(DrawBuffer, 150 + dx, 90 + dy), 12);
    }
    int restored = 0;
    for (int i = 0; i < 64000; ++i) restored += Pixels(DrawBuffer)[i] == 12;
    EXPECT_EQ(restored, 5);
}

TEST_F(FrameTest, CollisionComesFromTheBodyBeyondTheNeckAndFromWalls) {
    struct Case {
        const char* label;
        uint8_t drawn, backdrop;
        bool crash;
    };
    const Case cases[] = {
        {"floor", 5, 5, false},
        {"body colour 64", 64, 5, true},
        {"body colour 95", 95, 5, true},
        {"neck colour 96 is harmless", 96, 5, false},
        {"neck colour 106 is harmless", 106, 5, false},
        {"pill colour 128 is harmless", 128, 5, false},
        {"pill colour 143 is harmless", 143, 5, false},
        {"a wall colour drawn in the frame only is not a wall", 40, 5, false},
        {"wall 32 under the neck", 100, 32, true},
        {"wall 63 under the pill", 130, 63, true},
        {"wall under the body", 70, 45, true},
        {"brightest floor 31", 31, 31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Crashed = false;
        At(DrawBuffer, 150, 120) = c.drawn;
        At(BackdropBuffer, 150, 120) = c.backdrop;
        WormX = Real48::Store(150.0_ext);
        WormY = Real48::Store(120.0_ext);
        CheckCollision();
        EXPECT_EQ(Crashed, c.crash);
    }
}

TEST_F(FrameTest, CollisionLooksAtTheRoundedHeadAndNeverClearsACrash) {
    At(DrawBuffer, 150, 120) = 70;
    struct Case {
        Extended x, y;
        bool crash;
    };
    const Case cases[] = {{150.5_ext, 120.0_ext, true},   {149.5_ext, 120.0_ext, true},
                          {151.5_ext, 120.0_ext, false},  {150.0_ext, 120.5_ext, true},
                          {150.0_ext, 119.5_ext, true},   {150.0_ext, 121.5_ext, false},
                          {150.49_ext, 119.51_ext, true}, {150.51_ext, 120.0_ext, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<double>(c.x) << "," << static_cast<double>(c.y));
        Crashed = false;
        WormX = Real48::Store(c.x);
        WormY = Real48::Store(c.y);
        CheckCollision();
        EXPECT_EQ(Crashed, c.crash);
    }
    Crashed = true;
    WormX = Real48::Store(100.0_ext);
    CheckCollision();
    EXPECT_TRUE(Crashed);
}

TEST_F(FrameTest, WithoutWaveModeTheFrameIsCopiedStraight) {
    for (int i = 0; i < 64000; ++i) Pixels(DrawBuffer)[i] = static_cast<uint8_t>(i * 13);
    ShowFrame();
    EXPECT_EQ(std::memcmp(Pixels(VgaScreen), Pixels(DrawBuffer), 64000), 0);
    EXPECT_EQ(WavePhase, 0);
}

TEST_F(FrameTest, WaveModeShiftsRowsByTheTableAtTheirPhase) {
    WaveMode = true;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) At(DrawBuffer, x, y) = static_cast<uint8_t>(x % 200 + 1);
    }
    const std::vector<uint8_t> frame(Pixels(DrawBuffer), Pixels(DrawBuffer) + 64000);
    ClearBuffer(WaveBuffer, 0xEE);  // what earlier frames left there
    ShowFrame();
    struct Case {
        int row, shift;
    };
    ASSERT_EQ(WaveTable[13], 10);
    ASSERT_EQ(WaveTable[32], -1);
    ASSERT_EQ(WaveTable[63], 0);
    const Case cases[] = {{13, 10}, {32, -1}, {63, 0}, {0, 0}, {44, -10}, {77, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        for (int x = 0; x < 320; ++x) {
            const int from = x - c.shift;
            const int expected = from >= 0 && from < 320 ? frame[c.row * 320 + from] : 0xEE;
            ASSERT_EQ(At(VgaScreen, x, c.row), expected) << x;
        }
    }
    EXPECT_EQ(std::vector<uint8_t>(Pixels(DrawBuffer), Pixels(DrawBuffer) + 64000), frame);
    EXPECT_EQ(WavePhase, 1);
    // One frame later the wave has moved up a row: row 12 takes entry 13.
    ShowFrame();
    EXPECT_EQ(At(VgaScreen, 10, 12), frame[12 * 320]);
    EXPECT_EQ(WavePhase, 2);
}

// Frame after frame, the screen shows what bending every row into the whole
// of WaveBuffer and copying that to the screen shows, whatever the screen
// held before: with the game's table (shifts up to 10), one of shifts up to
// 31 and one whose shifts reach past the row.
TEST_F(FrameTest, WaveModeShowsTheBentBufferFrameAfterFrame) {
    WaveMode = true;
    const std::vector<int16_t> tables[] = {
        {},
        {0, 17, -17, 16, -16, 31, -31, 1, -1, 5, 30, -30},
        {0, 17, -17, 16, -16, 159, -160, 160, -1, 319, 320, -320, -400, 1000, 31, -31},
    };
    for (const std::vector<int16_t>& table : tables) {
        SCOPED_TRACE(table.size());
        for (size_t i = 0; i < 64 && !table.empty(); ++i) WaveTable[i] = table[i % table.size()];
        uint32_t seed = 7;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<uint8_t>(seed >> 23);
        };
        for (int i = 0; i < 64000; ++i) Pixels(WaveBuffer)[i] = next();
        std::vector<uint8_t> model(Pixels(WaveBuffer), Pixels(WaveBuffer) + 64000);
        WavePhase = 60;
        for (int frame = 0; frame < 70; ++frame) {
            SCOPED_TRACE(frame);
            for (int i = 0; i < 64000; ++i) Pixels(DrawBuffer)[i] = next();
            for (int r = 0; r < 200; ++r) {
                const int shift = WaveTable[(WavePhase + r) % 64];
                for (int x = 0; x < 320; ++x) {
                    const int from = x - shift;
                    if (from >= 0 && from < 320) model[r * 320 + x] = At(DrawBuffer, from, r);
                }
            }
            ClearBuffer(VgaScreen, static_cast<uint8_t>(frame));
            ShowFrame();
            ASSERT_EQ(std::vector<uint8_t>(Pixels(VgaScreen), Pixels(VgaScreen) + 64000), model);
        }
    }
}

TEST_F(FrameTest, WavePhaseWrapsAfter64Frames) {
    WaveMode = true;
    WavePhase = 62;
    ShowFrame();
    EXPECT_EQ(WavePhase, 63);
    ShowFrame();
    EXPECT_EQ(WavePhase, 0);
}

// Keeps entry 79's colour at every 5 ms delay of the machine.
class DacRecorder : public Host {
  public:
    explicit DacRecorder(std::unique_ptr<Host> inner) : inner_(std::move(inner)) {}
    bool RealTime() const override { return inner_->RealTime(); }
    void Service() override { inner_->Service(); }
    void WaitUntil(uint64_t untilNs) override {
        if (recording && untilNs >= MachineTimeNs() + 4'000'000) {
            const uint8_t* d = DacTable();
            seen.push_back({d[3 * 79], d[3 * 79 + 1], d[3 * 79 + 2]});
            otherUnchanged = otherUnchanged && d[3 * 63 + 2] == 63 && d[3 * 128] == 31;
        }
        inner_->WaitUntil(untilNs);
    }
    void AttachAudio(AudioSource* source) override { inner_->AttachAudio(source); }
    void Shutdown() override { inner_->Shutdown(); }
    static inline bool recording = false;
    static inline bool otherUnchanged = true;
    static inline std::vector<Colour> seen;

  private:
    std::unique_ptr<Host> inner_;
};

class DeathFlashTest : public FrameTest {
  protected:
    std::unique_ptr<Host> WrapHost(std::unique_ptr<Host> host) override {
        DacRecorder::seen.clear();
        DacRecorder::recording = false;
        DacRecorder::otherUnchanged = true;
        return std::make_unique<DacRecorder>(std::move(host));
    }
};

TEST_F(DeathFlashTest, BodyTurnsRedThenFadesToBlack) {
    SetGamePalette();
    const uint64_t start = MachineTimeNs();
    DacRecorder::recording = true;
    DeathFlash();
    DacRecorder::recording = false;
    EXPECT_GE(MachineTimeNs() - start, 128 * 5'000'000ull);
    // Entry 79 starts as (63, 60, 0): green drops one step a pass.
    ASSERT_EQ(DacRecorder::seen.size(), 128u);
    for (int pass = 0; pass < 64; ++pass) {
        EXPECT_EQ(DacRecorder::seen[pass],
                  (Colour{63, static_cast<uint8_t>(std::max(0, 59 - pass)), 0}))
            << pass;
    }
    for (int j = 0; j < 64; ++j) {
        EXPECT_EQ(DacRecorder::seen[64 + j], (Colour{static_cast<uint8_t>(63 - j), 0, 0})) << j;
    }
    EXPECT_TRUE(DacRecorder::otherUnchanged);
    for (int i = 64; i <= 127; ++i) EXPECT_EQ(Dac(i), (Colour{0, 0, 0})) << i;
    EXPECT_EQ(Dac(63), (Colour{31, 31, 63}));
    EXPECT_EQ(Dac(128), (Colour{31, 31, 31}));
}

}  // namespace
