// SPDX-License-Identifier: MIT
// One frame of play (steps 1 to 14 in the game's order, no frame delay and a
// frame cost of 0) at the start length and at the longest worm, with and
// without wave mode; and the backdrop build. Each is reported beside a memcpy
// of one 64000-byte picture timed in the same run, as the counter
// "x_memcpy64000" (the frame itself copies one picture to the screen, so 1.0
// is the floor).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/headless/headless.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "program/game/frame.h"
#include "program/game/game.h"
#include "program/game/pills.h"
#include "program/game/playfield.h"
#include "program/game/startup.h"
#include "program/game/worm.h"
#include "program/keyboard/keyboard.h"
#include "program/text/text.h"
#include "program/vga/vga.h"

namespace {

using Clock = std::chrono::steady_clock;

// A machine of our own for each benchmark, stopped at its end, so that the
// other benchmarks of the program find none running and set up theirs.
class PlayBench {
  public:
    PlayBench() {
        if (MachineRunning()) MachineStop();
        MachineOptions options;
        options.frameCostMs = 0;
        std::string error;
        auto host = CreateHeadlessHost(HostOptions{}, error);
        if (!host) {
            std::fprintf(stderr, "headless host: %s\n", error.c_str());
            std::abort();
        }
        MachineStart(options, std::move(host));
        InitGraphics();
        InitText();
        DrawBuffer = 0;
        AllocDrawBuffer();
        BackdropBuffer = HeapAllocate(PictureBytes);
        WaveBuffer = HeapAllocate(PictureBytes);
        scratch_ = HeapAllocate(PictureBytes);
        SetGraphicsMode();
        for (int i = 0; i < 64; ++i) {
            WaveTable[i] = static_cast<int16_t>(RoundToInt(10.0_ext * Sin(Extended(i) / 10.0_ext)));
        }
        UseFontFile = false;
        for (auto& k : KeyState) k = 0;
        RandomSeed(20240601);
        ClearBuffer(DrawBuffer, 0);
        BuildBackdrop();
        CopyBuffer(DrawBuffer, BackdropBuffer);
        ClearBuffer(WaveBuffer, 0);
        SetGamePalette();
    }
    ~PlayBench() { MachineStop(); }

    uint8_t* Scratch() const { return BufferBytes(scratch_); }

  private:
    BufferSegment scratch_ = 0;
};

void MemcpyPicture(uint8_t* to) {
    std::memcpy(to, BufferBytes(DrawBuffer), PictureBytes);
    benchmark::ClobberMemory();
}

void ReportAgainstMemcpy(benchmark::State& state, double seconds, int64_t runs, uint8_t* to) {
    const auto t0 = Clock::now();
    for (int64_t k = 0; k < runs; ++k) MemcpyPicture(to);
    const double base = std::chrono::duration<double>(Clock::now() - t0).count();
    state.counters["x_memcpy64000"] = base > 0 ? seconds / base : 0;
    state.counters["ns_memcpy64000"] = runs ? base * 1e9 / static_cast<double>(runs) : 0;
    state.SetItemsProcessed(runs);
}

// Steps 1 to 14 of a frame, as the main sequence calls them.
void PlayFrame() {
    // Circling with the arrow held turns the heading up without end; a game
    // keeps it within a few turns, where sine and cosine cost what they do
    // in play. Taking whole turns off changes nothing of the picture.
    constexpr float Turn = 6.2831855f;
    if (Heading > 4 * Turn) Heading -= 2 * Turn;
    DrawScore();
    PillPickup();
    DrawPill(PillX, PillY, DrawBuffer);
    TailErase();
    DrawBody();
    CheckCollision();
    AdvanceWorm();
    SteerWorm();
    if (AltXHeld()) std::abort();
    ShowFrame();
}

// The worm circles the middle of the playfield with the left arrow held (a
// full turn every 90 frames), so it never leaves it however long it runs; the
// length is held where the benchmark puts it.
void StartCirclingWorm(int16_t length) {
    WormX = Real48::Store(160.0_ext);
    WormY = Real48::Store(100.0_ext);
    Heading = 0.0f;
    Confusion = Real48{};
    for (auto& p : Trail) p = TrailPoint{160, 100};
    WormLength = length;
    TargetLength = static_cast<uint16_t>(length);
    Crashed = false;
    PlaceNewPill();
    CopyBuffer(BackdropBuffer, DrawBuffer);
    PlayStretchBegins();
    KeyState[Scan::Left] = 1;
    for (int frame = 0; frame < 2 * TrailPoints; ++frame) {
        PlayFrame();
        TargetLength = static_cast<uint16_t>(length);
    }
}

void BM_FrameOfPlay(benchmark::State& state) {
    PlayBench bench;
    WaveMode = state.range(1) != 0;
    const auto length = static_cast<int16_t>(state.range(0));
    StartCirclingWorm(length);
    int64_t runs = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        PlayFrame();
        TargetLength = static_cast<uint16_t>(length);
        benchmark::ClobberMemory();
        ++runs;
    }
    const double ours = std::chrono::duration<double>(Clock::now() - t0).count();
    if (WormLength != length) state.SkipWithError("the worm's length drifted");
    ReportAgainstMemcpy(state, ours, runs, bench.Scratch());
    WaveMode = false;
}
BENCHMARK(BM_FrameOfPlay)
    ->ArgNames({"WormLength", "WaveMode"})
    ->Args({20, 0})
    ->Args({1498, 0})
    ->Args({20, 1})
    ->Args({1498, 1});

// Once per run before the first game: noise, bands, chequer, two titles and
// three in-place averaging passes through single pixels.
void BM_BuildBackdrop(benchmark::State& state) {
    PlayBench bench;
    int64_t runs = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        ClearBuffer(DrawBuffer, 0);
        BuildBackdrop();
        benchmark::ClobberMemory();
        ++runs;
    }
    const double ours = std::chrono::duration<double>(Clock::now() - t0).count();
    ReportAgainstMemcpy(state, ours, runs, bench.Scratch());
}
BENCHMARK(BM_BuildBackdrop)->Unit(benchmark::kMicrosecond);

}  // namespace
