// SPDX-License-Identifier: MIT
// The window's scalers: the 320x200 picture (and the 720x400 text screen)
// scaled by nearest neighbour, by sharp and by the CRT look (sharp, then
// scanlines and mask) to the default 1280x960 window, whole and in
// the changed rows of a frame of play, beside a memcpy of the whole target
// (the memory-bandwidth floor of writing it). The counter "x_memcpy" is the
// scaler's time over the memcpy's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "host/common/scale.h"

namespace {

constexpr int TargetWidth = 1280, TargetHeight = 960;

struct Target {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t{TargetWidth} * TargetHeight);
    std::vector<uint32_t> copy = std::vector<uint32_t>(pixels.size());
};

std::vector<uint32_t> Picture(int width, int height) {
    std::vector<uint32_t> p(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
    return p;
}

double MemcpySeconds(Target& t) {
    using Clock = std::chrono::steady_clock;
    constexpr int Rounds = 200;
    const size_t bytes = t.pixels.size() * sizeof(uint32_t);
    for (int i = 0; i < Rounds / 4; ++i) {
        std::memcpy(t.copy.data(), t.pixels.data(), bytes);
        benchmark::ClobberMemory();
    }
    auto start = Clock::now();
    for (int i = 0; i < Rounds; ++i) {
        std::memcpy(t.copy.data(), t.pixels.data(), bytes);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / Rounds;
}

void ScaleWhole(benchmark::State& state, int width, int height, Scaler scaler = Scaler::Nearest) {
    std::vector<uint32_t> picture = Picture(width, height);
    Target t;
    ScaleFunction scale = ScaleFunctionFor(scaler);
    TargetPixels target{t.pixels.data(), TargetWidth, TargetHeight, size_t{TargetWidth}};
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scale({picture.data(), width, height}, target, 0, TargetHeight);
        benchmark::ClobberMemory();
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double iterations =
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["x_memcpy"] = seconds / iterations / MemcpySeconds(t);
}

void BM_ScaleNearestPicture(benchmark::State& state) {
    ScaleWhole(state, 320, 200);
}
BENCHMARK(BM_ScaleNearestPicture)->Unit(benchmark::kMicrosecond);

void BM_ScaleNearestTextScreen(benchmark::State& state) {
    ScaleWhole(state, 720, 400);
}
BENCHMARK(BM_ScaleNearestTextScreen)->Unit(benchmark::kMicrosecond);

void BM_ScaleSharpPicture(benchmark::State& state) {
    ScaleWhole(state, 320, 200, Scaler::Sharp);
}
BENCHMARK(BM_ScaleSharpPicture)->Unit(benchmark::kMicrosecond);

void BM_ScaleSharpTextScreen(benchmark::State& state) {
    ScaleWhole(state, 720, 400, Scaler::Sharp);
}
BENCHMARK(BM_ScaleSharpTextScreen)->Unit(benchmark::kMicrosecond);

void BM_ScaleCrtPicture(benchmark::State& state) {
    ScaleWhole(state, 320, 200, Scaler::Crt);
}
BENCHMARK(BM_ScaleCrtPicture)->Unit(benchmark::kMicrosecond);

void BM_ScaleCrtTextScreen(benchmark::State& state) {
    ScaleWhole(state, 720, 400, Scaler::Crt);
}
BENCHMARK(BM_ScaleCrtTextScreen)->Unit(benchmark::kMicrosecond);

// A frame of play changes a few rows: the head's and the tail's, as the
// window finds them and scales only those.
void ScaleChangedRows(benchmark::State& state, Scaler scaler) {
    ScaleFunction scale = ScaleFunctionFor(scaler);
    std::vector<uint32_t> before = Picture(320, 200), now = before;
    for (int y : {40, 41, 42, 120, 121}) now[static_cast<size_t>(y * 320 + 100)] ^= 0xFF;
    Target t;
    TargetPixels target{t.pixels.data(), TargetWidth, TargetHeight, size_t{TargetWidth}};
    for (auto _ : state) {
        for (const RowSpan& rows : ChangedRows({now.data(), 320, 200}, before.data(), 8)) {
            RowSpan to = TargetRowsOf(rows.begin, rows.end, 200, TargetHeight);
            scale({now.data(), 320, 200}, target, to.begin, to.end);
        }
        benchmark::ClobberMemory();
    }
}

void BM_ScaleChangedRowsOfPlay(benchmark::State& state) {
    ScaleChangedRows(state, Scaler::Nearest);
}
BENCHMARK(BM_ScaleChangedRowsOfPlay)->Unit(benchmark::kMicrosecond);

void BM_ScaleSharpChangedRowsOfPlay(benchmark::State& state) {
    ScaleChangedRows(state, Scaler::Sharp);
}
BENCHMARK(BM_ScaleSharpChangedRowsOfPlay)->Unit(benchmark::kMicrosecond);

void BM_ScaleCrtChangedRowsOfPlay(benchmark::State& state) {
    ScaleChangedRows(state, Scaler::Crt);
}
BENCHMARK(BM_ScaleCrtChangedRowsOfPlay)->Unit(benchmark::kMicrosecond);

}  // namespace
