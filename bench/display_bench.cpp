// SPDX-License-Identifier: MIT
// The host's conversion of one picture through the DAC into 0xFFRRGGBB
// pixels, against a memcpy of its 256000 output bytes in the same run. The
// ratio is reported as the counter "x_memcpy" of the conversion (goal: 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "pc/machine.h"

namespace {

struct Pictures {
    std::vector<uint8_t> picture = std::vector<uint8_t>(64000);
    std::vector<uint8_t> dac = std::vector<uint8_t>(768);
    std::vector<uint32_t> out = std::vector<uint32_t>(64000);
    std::vector<uint32_t> copy = std::vector<uint32_t>(64000);
    Pictures() {
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<uint8_t>(i * 31 + i / 320);
        for (size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<uint8_t>(i % 64);
    }
};

// Seconds per memcpy of the 256000 output bytes, measured here so that the
// ratio compares the two on the same machine at the same moment.
double MemcpySeconds(Pictures& p) {
    using Clock = std::chrono::steady_clock;
    constexpr int Rounds = 4000;
    for (int i = 0; i < Rounds / 4; ++i) {  // warm: pages mapped, caches filled
        std::memcpy(p.copy.data(), p.out.data(), 256000);
        benchmark::ClobberMemory();
    }
    auto start = Clock::now();
    for (int i = 0; i < Rounds; ++i) {
        std::memcpy(p.copy.data(), p.out.data(), 256000);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / Rounds;
}

void BM_MemcpyOfThePixels(benchmark::State& state) {
    Pictures p;
    for (auto _ : state) {
        std::memcpy(p.copy.data(), p.out.data(), 256000);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 256000);
}
BENCHMARK(BM_MemcpyOfThePixels);

void BM_ConvertPicture(benchmark::State& state) {
    Pictures p;
    double memcpySeconds = MemcpySeconds(p);
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    for (auto _ : state) {
        ConvertPicture(p.picture.data(), p.dac.data(), p.out.data());
        benchmark::ClobberMemory();
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetBytesProcessed(int64_t(state.iterations()) * 256000);
    state.counters["x_memcpy"] = seconds / double(state.iterations()) / memcpySeconds;
}
BENCHMARK(BM_ConvertPicture);

}  // namespace
