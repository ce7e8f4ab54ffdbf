// SPDX-License-Identifier: MIT
// The frame buffer operations and one fade step, each beside a plain
// memcpy/memset of the same bytes measured in the same iterations, reported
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

#include "host/headless/headless.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "program/vga/vga.h"

namespace {

BufferSegment Backdrop = 0;

void EnsureMachine() {
    if (MachineRunning()) return;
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
    AllocDrawBuffer();
    Backdrop = HeapAllocate(PictureBytes);
    SetGraphicsMode();
    ClearBuffer(DrawBuffer, 7);
    ClearBuffer(Backdrop, 9);
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Each iteration runs `operation` and then `baseline`, timed apart, so both
// see the same caches and clock speed; the benchmark's time is that of
// `operation` alone, and x_baseline the ratio of the two totals.
template <class Operation, class Baseline>
void MeasureAgainst(benchmark::State& state, Operation operation, Baseline baseline,
                    int64_t bytes) {
    EnsureMachine();
    double ours = 0, base = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        operation();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        baseline();
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        base += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    state.counters["x_baseline"] = base > 0 ? ours / base : 0;
    state.SetBytesProcessed(state.iterations() * bytes);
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
BENCHMARK(BM_CopyBufferToScreen)->UseManualTime();

void BM_CopyBufferOffScreen(benchmark::State& state) {
    MeasureAgainst(
        state, [] { CopyBuffer(Backdrop, DrawBuffer); },
        [] { std::memcpy(Bytes(DrawBuffer), Bytes(Backdrop), PictureBytes); }, PictureBytes);
}
BENCHMARK(BM_CopyBufferOffScreen)->UseManualTime();

void BM_ClearBufferScreen(benchmark::State& state) {
    MeasureAgainst(
        state, [] { ClearBuffer(VgaScreen, 3); },
        [] { std::memset(Bytes(VgaScreen), 3, PictureBytes); }, PictureBytes);
}
BENCHMARK(BM_ClearBufferScreen)->UseManualTime();

void BM_ClearBufferOffScreen(benchmark::State& state) {
    MeasureAgainst(
        state, [] { ClearBuffer(DrawBuffer, 3); },
        [] { std::memset(Bytes(DrawBuffer), 3, PictureBytes); }, PictureBytes);
}
BENCHMARK(BM_ClearBufferOffScreen)->UseManualTime();

// 200 full rows, one FillSpan each, against one memset of the same 64000
// bytes.
void BM_FillSpanFullRows(benchmark::State& state) {
    MeasureAgainst(
        state,
        [] {
            for (uint16_t y = 0; y < 200; ++y) FillSpan(0, 320, y, 5, DrawBuffer);
        },
        [] { std::memset(Bytes(DrawBuffer), 5, PictureBytes); }, PictureBytes);
}
BENCHMARK(BM_FillSpanFullRows)->UseManualTime();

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
BENCHMARK(BM_PutPixelLoop)->UseManualTime();

// FadeIn(0) writes 65 steps of 768 DAC values; items are steps, and the
// baseline is a memcpy of 64000 bytes per step.
void BM_FadeStep(benchmark::State& state) {
    EnsureMachine();
    SavePalette();
    double ours = 0, base = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        FadeIn(0);
        const auto t1 = Clock::now();
        for (int k = 0; k < 65; ++k) {
            std::memcpy(Bytes(Backdrop), Bytes(DrawBuffer), PictureBytes);
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        base += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    const auto steps = static_cast<double>(state.iterations() * 65);
    state.SetItemsProcessed(state.iterations() * 65);
    state.counters["ns_per_step"] = steps > 0 ? ours * 1e9 / steps : 0;
    state.counters["x_memcpy64000"] = base > 0 ? ours / base : 0;
}
BENCHMARK(BM_FadeStep)->UseManualTime();

}  // namespace
