// SPDX-License-Identifier: MIT
// Frame buffers, pixel operations, the DAC, the retrace wait and the fades,
// on a headless machine.
#include "program/vga/vga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

using Dac = std::array<uint8_t, 768>;

// Takes a copy of the live table, 256 entries of three bytes in red, green, blue order, so later
// DAC writes cannot alter a state already kept.
Dac CurrentDac() {
    Dac d{};
    std::memcpy(d.data(), DacTable(), d.size());
    return d;
}

// Wraps the headless host and keeps every distinct DAC state it sees at the
// machine's calls (each Delay passes through it), so a fade's steps can be
// read back afterwards.
class DacRecordingHost : public Host {
  public:
    // Owns the wrapped host and hands every call on to it, so the machine behaves as it would on
    // the headless host alone.
    explicit DacRecordingHost(std::unique_ptr<Host> inner) : inner_(std::move(inner)) {}
    bool RealTime() const override { return inner_->RealTime(); }
    void Service() override {
        Record();
        inner_->Service();
    }
    // Recording comes before the wait, so what is kept is the picture's colours as they stood when
    // the delay began. A step written after a delay is therefore only seen at the next call to the
    // host.
    void WaitUntil(uint64_t untilNs) override {
        Record();
        inner_->WaitUntil(untilNs);
    }
    void AttachAudio(AudioSource* source) override { inner_->AttachAudio(source); }
    void Shutdown() override { inner_->Shutdown(); }

    // Static because the host itself is moved into the machine, which leaves a test no pointer to
    // it. The values outlive a test, so SetUp resets both.
    static inline bool recording = false;
    static inline std::vector<Dac> states;

  private:
    // Compares with the last state only: A, A, B, A is kept as A, B, A, so a colour set that comes
    // back later still counts as a step.
    static void Record() {
        if (!recording) return;
        const Dac now = CurrentDac();
        if (states.empty() || states.back() != now) states.push_back(now);
    }
    std::unique_ptr<Host> inner_;
};

// At 70.086 retraces a second, one period is about 14.27 ms.
constexpr double RetracePeriodNs = 1e9 / 70.086;

class VgaTest : public ::testing::Test {
  protected:
    // Read by SetUp, which gtest calls once the whole object is built, so a derived fixture's
    // override takes effect before the machine starts.
    virtual double FrameCostMs() const { return 0; }
    void SetUp() override {
        MachineOptions options;
        options.frameCostMs = FrameCostMs();
        std::string error;
        auto host = CreateHeadlessHost(HostOptions{}, error);
        ASSERT_TRUE(host) << error;
        // Cleared before the machine gets the host, so no state from an earlier test can lead the
        // list.
        DacRecordingHost::recording = false;
        DacRecordingHost::states.clear();
        MachineStart(options, std::make_unique<DacRecordingHost>(std::move(host)));
        InitGraphics();
        DrawBuffer = 0;
        AllocDrawBuffer();
        SetGraphicsMode();
    }
    // The buffer goes back to the heap while the machine that holds the heap still runs; recording
    // is switched off first, as a test may have left it on by a failed assertion.
    void TearDown() override {
        DacRecordingHost::recording = false;
        FreeDrawBuffer();
        MachineStop();
    }

    // The buffer's bytes and the rest of its segment, where nothing may land.
    static std::vector<uint8_t> Segment(BufferSegment b) {
        // 65,536 bytes against a picture of 64,000: the last 1,536 lie past the buffer, so a write
        // running over the end of row 199 shows up in a comparison.
        std::vector<uint8_t> bytes(0x10000);
        for (uint32_t k = 0; k < bytes.size(); ++k)
            bytes[k] = *MemoryAt(b, static_cast<uint16_t>(k));
        return bytes;
    }
};

TEST_F(VgaTest, FillSpanWritesFromX1UpToButNotX2) {
    struct Case {
        const char* label;
        uint16_t x1, x2, y;
    };
    const Case cases[] = {
        {"empty span", 40, 40, 10},        {"one pixel", 40, 41, 10},
        {"whole row", 0, 320, 7},          {"odd count from 159", 159, 162, 100},
        {"odd count, odd start", 1, 4, 0}, {"even count", 10, 14, 3},
        {"last row", 0, 320, 199},         {"ends on the last byte", 318, 320, 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // 0xEE differs from the colour 64 drawn below, so every byte written is visible, and
        // clearing for each case removes the span of the case before.
        ClearBuffer(DrawBuffer, 0xEE);
        std::vector<uint8_t> expected = Segment(DrawBuffer);
        // The span is half open: 159 to 162 on row 100 covers offsets 32159, 32160 and 32161, and
        // 40 to 40 covers none.
        for (uint32_t x = c.x1; x < c.x2; ++x) expected[c.y * 320u + x] = 64;

        FillSpan(c.x1, c.x2, c.y, 64, DrawBuffer);

        EXPECT_EQ(Segment(DrawBuffer), expected);
    }
}

TEST_F(VgaTest, PlusSignOfTheStartPromptLandsOnScreen) {
    ClearBuffer(VgaScreen, 0);
    FillSpan(159, 162, 100, 64, VgaScreen);
    PutPixel(160, 99, 64, VgaScreen);
    PutPixel(160, 101, 64, VgaScreen);
    // Reads display memory directly instead of through GetPixel, so a fault shared by the pixel
    // routines could not hide. Five lit bytes in all, together with the five positions checked
    // below, leave no room for a stray one.
    const uint8_t* screen = MemoryAt(VgaSegment, 0);
    int lit = 0;
    for (uint32_t k = 0; k < PictureBytes; ++k) lit += screen[k] == 64;
    EXPECT_EQ(lit, 5);
    for (auto [x, y] : {std::pair{159, 100}, {160, 100}, {161, 100}, {160, 99}, {160, 101}}) {
        EXPECT_EQ(screen[y * 320 + x], 64) << x << "," << y;
    }
}

TEST_F(VgaTest, PutPixelAtTheLastCornerWritesTheLastByteOnly) {
    ClearBuffer(DrawBuffer, 3);
    std::vector<uint8_t> expected = Segment(DrawBuffer);
    // 199 * 320 + 319 = 63999, the last byte of the picture.
    expected[63999] = 200;
    PutPixel(319, 199, 200, DrawBuffer);
    EXPECT_EQ(Segment(DrawBuffer), expected);
    EXPECT_EQ(GetPixel(319, 199, DrawBuffer), 200);
    EXPECT_EQ(GetPixel(318, 199, DrawBuffer), 3);
}

TEST_F(VgaTest, GetPixelSeesTheLastWriteOfEveryOperation) {
    const BufferSegment other = HeapAllocate(PictureBytes);
    ClearBuffer(other, 9);
    EXPECT_EQ(GetPixel(17, 33, other), 9);
    PutPixel(17, 33, 10, other);
    EXPECT_EQ(GetPixel(17, 33, other), 10);
    FillSpan(0, 320, 33, 11, other);
    EXPECT_EQ(GetPixel(17, 33, other), 11);
    CopyBuffer(other, DrawBuffer);
    EXPECT_EQ(GetPixel(17, 33, DrawBuffer), 11);
    // Row 34 still holds the 9 of the clear, which shows that the span stayed on row 33 and that
    // the copy carried the untouched rows as well.
    EXPECT_EQ(GetPixel(17, 34, DrawBuffer), 9);
    CopyBuffer(DrawBuffer, VgaScreen);
    EXPECT_EQ(std::memcmp(MemoryAt(VgaSegment, 0), BufferBytes(other), PictureBytes), 0);
    DosFree(other);
}

TEST_F(VgaTest, CopyBytesMovesOnlyTheRangeAsked) {
    const BufferSegment backdrop = HeapAllocate(PictureBytes);
    ClearBuffer(backdrop, 1);
    ClearBuffer(DrawBuffer, 2);
    // The last two arguments are an offset and a count, not a start and an end: bytes 320 to 959
    // are copied, which is rows 1 and 2. The four pixels below sit on either side of both edges.
    CopyBytes(backdrop, DrawBuffer, 320, 640);
    EXPECT_EQ(GetPixel(319, 0, DrawBuffer), 2);
    EXPECT_EQ(GetPixel(0, 1, DrawBuffer), 1);
    EXPECT_EQ(GetPixel(319, 2, DrawBuffer), 1);
    EXPECT_EQ(GetPixel(0, 3, DrawBuffer), 2);
    DosFree(backdrop);
}

TEST_F(VgaTest, DrawBufferIsA64000ByteHeapBlock) {
    // SetUp has already allocated the buffer, so it is given back first to measure the free memory
    // without it.
    FreeDrawBuffer();
    const uint32_t free = DosFreeMemory();
    AllocDrawBuffer();
    EXPECT_NE(DrawBuffer, 0);
    EXPECT_GE(free - DosFreeMemory(), PictureBytes);
    EXPECT_EQ(BufferBytes(DrawBuffer), MemoryAt(DrawBuffer, 0));
    FreeDrawBuffer();
    EXPECT_EQ(DosFreeMemory(), free);
    EXPECT_EQ(DrawBuffer, 0);
}

TEST_F(VgaTest, ModeSwitchesGoThroughTheVideoBios) {
    // SetUp leaves the machine in graphics mode, so text mode comes first to make both switches
    // real changes.
    SetTextMode();
    EXPECT_EQ(CurrentVideoMode(), VideoMode::Text);
    SetGraphicsMode();
    EXPECT_EQ(CurrentVideoMode(), VideoMode::Graphics);
}

// The two copying operations take whichever buffer is not the target as their source. Off screen
// they thus read from display memory, and reading it must leave the generation unchanged.
TEST_F(VgaTest, OnlyWritesToDisplayMemoryChangeThePicture) {
    struct Case {
        const char* label;
        void (*operation)(BufferSegment);
    };
    const Case cases[] = {
        {"ClearBuffer", [](BufferSegment b) { ClearBuffer(b, 5); }},
        {"CopyBuffer",
         [](BufferSegment b) { CopyBuffer(b == VgaScreen ? DrawBuffer : VgaScreen, b); }},
        {"FillSpan", [](BufferSegment b) { FillSpan(0, 3, 0, 5, b); }},
        {"PutPixel", [](BufferSegment b) { PutPixel(1, 1, 5, b); }},
        {"CopyBytes",
         [](BufferSegment b) { CopyBytes(b == VgaScreen ? DrawBuffer : VgaScreen, b, 0, 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        uint64_t before = DisplayGeneration();
        c.operation(DrawBuffer);
        EXPECT_EQ(DisplayGeneration(), before) << "off-screen";
        before = DisplayGeneration();
        c.operation(VgaScreen);
        EXPECT_NE(DisplayGeneration(), before) << "on screen";
    }
}

class VgaFrameCostTest : public VgaTest {
  protected:
    double FrameCostMs() const override { return 10; }
};

// With a frame cost of 10 ms, the charge follows the bytes written to the screen: 64,000 cost 10
// ms and 100 rows of 320, or 32,000, cost 5 ms. Each upper bound allows 1 ms of other machine
// time.
TEST_F(VgaFrameCostTest, AWholePictureOnScreenCostsOneFrameAndOffScreenNothing) {
    const BufferSegment other = HeapAllocate(PictureBytes);
    uint64_t t0 = MachineTimeNs();
    CopyBuffer(DrawBuffer, other);
    ClearBuffer(other, 1);
    EXPECT_LT(MachineTimeNs() - t0, 1'000'000u);

    t0 = MachineTimeNs();
    CopyBuffer(other, VgaScreen);
    const uint64_t copy = MachineTimeNs() - t0;
    EXPECT_GE(copy, 10'000'000u);
    EXPECT_LT(copy, 11'000'000u);

    t0 = MachineTimeNs();
    for (uint16_t y = 0; y < 100; ++y) FillSpan(0, 320, y, 2, VgaScreen);  // half a picture
    const uint64_t half = MachineTimeNs() - t0;
    EXPECT_GE(half, 5'000'000u);
    EXPECT_LT(half, 6'000'000u);
    DosFree(other);
}

TEST_F(VgaTest, DacEntriesReadBackEverySixBitValueOnEveryIndex) {
    for (int index = 0; index < 256; ++index) {
        for (int v = 0; v < 64; ++v) {
            // The offsets 21 and 42 keep the three channels different at every step, so swapped
            // channels cannot pass: v = 50 gives 50, 7 and 28.
            const auto r = static_cast<uint8_t>(v), g = static_cast<uint8_t>((v + 21) & 63),
                       b = static_cast<uint8_t>((v + 42) & 63);
            SetDacEntry(static_cast<uint8_t>(index), r, g, b);
            // 0xFF lies outside the six-bit range, so an output that GetDacEntry failed to set
            // would not match.
            uint8_t gotR = 0xFF, gotG = 0xFF, gotB = 0xFF;
            GetDacEntry(static_cast<uint8_t>(index), gotR, gotG, gotB);
            ASSERT_EQ(gotR, r) << "index " << index << " value " << v;
            ASSERT_EQ(gotG, g) << "index " << index << " value " << v;
            ASSERT_EQ(gotB, b) << "index " << index << " value " << v;
            ASSERT_EQ(DacTable()[3 * index], r);
            ASSERT_EQ(DacTable()[3 * index + 1], g);
            ASSERT_EQ(DacTable()[3 * index + 2], b);
        }
    }
}

TEST_F(VgaTest, SavePaletteCapturesTheDacInIndexOrder) {
    for (int e = 0; e < 256; ++e) {
        // Green comes from the higher bits of the index, which tells apart entries whose red and
        // blue agree: entry 5 is (5, 1, 58) and entry 69 is (5, 17, 58).
        SetDacEntry(static_cast<uint8_t>(e), static_cast<uint8_t>(e & 63),
                    static_cast<uint8_t>((e >> 2) & 63), static_cast<uint8_t>(63 - (e & 63)));
    }
    SavePalette();
    EXPECT_EQ(std::memcmp(SavedPalette, DacTable(), 768), 0);
}

// A palette with every 6-bit value somewhere; entry 1 is (63, 1, 0), the
// two values the fades are known by.
void SetTestPalette() {
    SetDacEntry(1, 63, 1, 0);
    for (int e = 2; e < 256; ++e) {
        SetDacEntry(static_cast<uint8_t>(e), static_cast<uint8_t>(e & 63),
                    static_cast<uint8_t>((e * 5) & 63), static_cast<uint8_t>((e * 11) & 63));
    }
    SetDacEntry(0, 0, 0, 0);
}

// The palette expected at a step of 64, worked from SavedPalette, so SavePalette must have run
// before. The division truncates: 63 gives 0 at step 1, 1 at step 2, 62 at step 63 and 63 only at
// step 64.
Dac FadeStep(int step) {
    Dac d{};
    for (int k = 0; k < 768; ++k) d[k] = static_cast<uint8_t>(SavedPalette[k] * step / 64);
    return d;
}

// Neighbouring steps can round to the same colours, as steps 0 and 1 both do to black, and the
// recorder keeps such a pair once. Expected lists go through the same reduction before they are
// compared.
std::vector<Dac> WithoutRepeats(const std::vector<Dac>& states) {
    std::vector<Dac> out;
    for (const Dac& d : states) {
        if (out.empty() || out.back() != d) out.push_back(d);
    }
    return out;
}

// The byte is 3 * entry + channel, so 3 is the red of entry 1 and 4 its green.
std::vector<int> Channel(const std::vector<Dac>& states, int byte) {
    std::vector<int> out;
    for (const Dac& d : states) out.push_back(d[byte]);
    return out;
}

TEST_F(VgaTest, FadeInWaitsFirstThenClimbsFromBlackToTheSavedColours) {
    SetTestPalette();
    SavePalette();
    // Left showing (not blacked out), so the first delay is seen to come
    // before the first, black, step.
    const Dac saved = CurrentDac();
    const uint64_t t0 = MachineTimeNs();
    DacRecordingHost::recording = true;
    FadeIn(5);
    DacRecordingHost::recording = false;
    const uint64_t elapsed = MachineTimeNs() - t0;
    std::vector<Dac> seen = DacRecordingHost::states;
    // The last step may have no host call after it to record it, so the final DAC is added by
    // hand; if it was recorded after all, the repeat is dropped.
    seen.push_back(CurrentDac());
    seen = WithoutRepeats(seen);

    std::vector<Dac> expected{saved};
    for (int i = 0; i <= 64; ++i) expected.push_back(FadeStep(i));
    EXPECT_EQ(seen, WithoutRepeats(expected));
    EXPECT_EQ(std::memcmp(DacTable(), SavedPalette, 768), 0);

    // After the saved state, a saved 63 runs 0, 0, 1, ..., 62, 63 (the two
    // zeros are one state here); a saved 1 shows only in the last step.
    std::vector<int> red63{63, 0};
    for (int v = 1; v <= 63; ++v) red63.push_back(v);
    EXPECT_EQ(Channel(seen, 3), red63);
    std::vector<int> green1(seen.size(), 0);
    green1.front() = 1;
    green1.back() = 1;
    EXPECT_EQ(Channel(seen, 4), green1);
    // 65 steps, each after its 5 ms delay.
    EXPECT_GE(elapsed, 65 * 5'000'000u);
    EXPECT_LT(elapsed, 66 * 5'000'000u);
}

TEST_F(VgaTest, FadeOutStartsBelowFullAndEndsBlack) {
    SetTestPalette();
    SavePalette();
    const Dac saved = CurrentDac();
    const uint64_t t0 = MachineTimeNs();
    DacRecordingHost::recording = true;
    FadeOut(5);
    DacRecordingHost::recording = false;
    const uint64_t elapsed = MachineTimeNs() - t0;
    std::vector<Dac> seen = DacRecordingHost::states;
    seen.push_back(CurrentDac());
    seen = WithoutRepeats(seen);

    // The saved colours lead the list, so a fade that wrote its first step before calling the host
    // would fail. The steps run from 63 to 0, which makes 64 delays where FadeIn has 65.
    std::vector<Dac> expected{saved};
    for (int n = 63; n >= 0; --n) expected.push_back(FadeStep(n));
    EXPECT_EQ(seen, WithoutRepeats(expected));
    EXPECT_EQ(CurrentDac(), Dac{});

    // After the saved state: 62, 61, ..., 1, 0 (and 0 again); a saved 1 is
    // dark from the first step.
    std::vector<int> red63{63};
    for (int v = 62; v >= 0; --v) red63.push_back(v);
    EXPECT_EQ(Channel(seen, 3), red63);
    EXPECT_EQ(Channel(seen, 4)[1], 0);
    EXPECT_GE(elapsed, 64 * 5'000'000u);
    EXPECT_LT(elapsed, 65 * 5'000'000u);

    // Nothing but the capture changed, so a FadeIn brings the colours back.
    FadeIn(0);
    EXPECT_EQ(CurrentDac(), saved);
}

// The first call only fixes the phase. The second must let the current retrace end and then meet
// the next, a whole period of about 14.27 ms, give or take 0.3 ms; returning at once would give a
// wait near zero.
TEST_F(VgaTest, WaitRetraceDuringARetraceWaitsForTheNextOne) {
    WaitRetrace();
    EXPECT_TRUE(PortIn(0x3DA) & 0x08) << "returns with the retrace under way";
    const uint64_t t0 = MachineTimeNs();
    WaitRetrace();
    const double waited = static_cast<double>(MachineTimeNs() - t0);
    EXPECT_NEAR(waited, RetracePeriodNs, 300'000.0);
}

TEST_F(VgaTest, BlackPaletteCalledDuringARetraceWaitsForTheNextOne) {
    SetTestPalette();
    // Without this call the wait measured below would depend on where in the period the test
    // happened to start.
    WaitRetrace();
    const uint64_t t0 = MachineTimeNs();
    BlackPalette();
    const double waited = static_cast<double>(MachineTimeNs() - t0);
    EXPECT_NEAR(waited, RetracePeriodNs, 300'000.0);
    EXPECT_EQ(CurrentDac(), Dac{});
}

}  // namespace
