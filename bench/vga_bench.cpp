// The frame buffer operations and one fade step, each beside a plain
// memcpy/memset of the same bytes measured in the same benchmark, reported
// as the counter "x_baseline" (1.0 = as fast as the C library).
//
// The machine runs headless with a frame cost of 0, so writes to display
// memory only do the bookkeeping of the announcement.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "vga/vga.h"

namespace {

BufferSegment Backdrop = 0;

void EnsureMachine() {
    if (MachineRunning()) return;
    MachineOptions options;
    options.headless = true;
    options.frameCostMs = 0;
    std::string error;
    auto host = CreateHeadlessHost(options, error);
    if (!host) {
        std::fprintf(stderr, "headless host: %s\n", error.c_str());
        std::abort();
    }
    MachineStart(options, std::move(host));
    InitGraphics();
    AllocDrawBuffer();
    Backdrop = HeapAllocate(PictureBytes);
    SetGraphicsMode();
    ClearBuffer(DrawBuffer, 7);
    ClearBuffer(Backdrop, 9);
}

using Clock = std::chrono::steady_clock;

// Runs `operation` for the benchmark's iterations, then `baseline` as many
// times, and reports the ratio of the two times.
template <class Operation, class Baseline>
void MeasureAgainst(benchmark::State& state, Operation operation, Baseline baseline,
                    int64_t bytes) {
    EnsureMachine();
    int64_t runs = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        operation();
        benchmark::ClobberMemory();
        ++runs;
    }
    const auto t1 = Clock::now();
    for (int64_t k = 0; k < runs; ++k) {
        baseline();
        benchmark::ClobberMemory();
    }
    const auto t2 = Clock::now();
    const double ours = std::chrono::duration<double>(t1 - t0).count();
    const double base = std::chrono::duration<double>(t2 - t1).count();
    state.counters["x_baseline"] = base > 0 ? ours / base : 0;
    state.SetBytesProcessed(runs * bytes);
}

uint8_t* Bytes(BufferSegment b) {
    uint8_t* p = MemoryAt(b, 0);
    benchmark::DoNotOptimize(p);
    return p;
}

void BM_CopyBufferToScreen(benchmark::State& state) {
    MeasureAgainst(
        state, [] { CopyBuffer(DrawBuffer, VgaScreen); },
        [] { std::memcpy(Bytes(VgaScreen), Bytes(DrawBuffer), PictureBytes); }, PictureBytes);
}
BENCHMARK(BM_CopyBufferToScreen);

void BM_CopyBufferOffScreen(benchmark::State& state) {
    MeasureAgainst(
        state, [] { CopyBuffer(Backdrop, DrawBuffer); },
        [] { std::memcpy(Bytes(DrawBuffer), Bytes(Backdrop), PictureBytes); }, PictureBytes);
}
BENCHMARK(BM_CopyBufferOffScreen);

void BM_ClearBufferScreen(benchmark::State& state) {
    MeasureAgainst(
        state, [] { ClearBuffer(VgaScreen, 3); },
        [] { std::memset(Bytes(VgaScreen), 3, PictureBytes); }, PictureBytes);
}
BENCHMARK(BM_ClearBufferScreen);

void BM_ClearBufferOffScreen(benchmark::State& state) {
    MeasureAgainst(
        state, [] { ClearBuffer(DrawBuffer, 3); },
        [] { std::memset(Bytes(DrawBuffer), 3, PictureBytes); }, PictureBytes);
}
BENCHMARK(BM_ClearBufferOffScreen);

// 200 full rows, one FillSpan each, against one memset per row.
void BM_FillSpanFullRows(benchmark::State& state) {
    MeasureAgainst(
        state,
        [] {
            for (uint16_t y = 0; y < 200; ++y) FillSpan(0, 320, y, 5, DrawBuffer);
        },
        [] {
            uint8_t* p = Bytes(DrawBuffer);
            for (uint32_t y = 0; y < 200; ++y) std::memset(p + y * 320, 5, 320);
        },
        PictureBytes);
}
BENCHMARK(BM_FillSpanFullRows);

// Every pixel of a picture through PutPixel, against one memset of it.
void BM_PutPixelLoop(benchmark::State& state) {
    MeasureAgainst(
        state,
        [] {
            for (uint16_t y = 0; y < 200; ++y) {
                for (uint16_t x = 0; x < 320; ++x)
                    PutPixel(x, y, static_cast<uint8_t>(x), DrawBuffer);
            }
        },
        [] { std::memset(Bytes(DrawBuffer), 6, PictureBytes); }, PictureBytes);
}
BENCHMARK(BM_PutPixelLoop);

// FadeIn(0) writes 65 steps of 768 DAC values; items are steps, and the
// baseline is a memcpy of 64000 bytes per step.
void BM_FadeStep(benchmark::State& state) {
    EnsureMachine();
    SavePalette();
    int64_t runs = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        FadeIn(0);
        ++runs;
    }
    const auto t1 = Clock::now();
    for (int64_t k = 0; k < runs * 65; ++k) {
        std::memcpy(Bytes(Backdrop), Bytes(DrawBuffer), PictureBytes);
        benchmark::ClobberMemory();
    }
    const auto t2 = Clock::now();
    const double ours = std::chrono::duration<double>(t1 - t0).count();
    const double base = std::chrono::duration<double>(t2 - t1).count();
    state.SetItemsProcessed(runs * 65);
    state.counters["ns_per_step"] = runs ? ours * 1e9 / static_cast<double>(runs * 65) : 0;
    state.counters["x_memcpy64000"] = base > 0 ? ours / base : 0;
}
BENCHMARK(BM_FadeStep);

}  // namespace
