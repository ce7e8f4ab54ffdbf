// SPDX-License-Identifier: MIT
// The extended arithmetic in integers beside the x87 doing the same on the
// same operands (where long double is the x87 format): one worm step, that
// is X + sin(heading) and Y + cos(heading) stored as Real48, then the four
// operations and sine alone over a table of the game's kind of values.
#include <benchmark/benchmark.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "numeric/real48.h"
#include "tests/support/x87.h"

namespace {

constexpr int Count = 1024;

struct Table {
    std::array<float, Count> headings;
    std::array<Extended, Count> a, b;
    Table() {
        uint32_t s = 12345;
        auto next = [&s] { return s = s * 1664525u + 1013904223u; };
        for (int i = 0; i < Count; ++i) {
            headings[i] = static_cast<float>(next() % 640000) / 1000.0f;
            a[i] = Extended(static_cast<int32_t>(next() % 50000)) / 100.0_ext;
            b[i] = Extended(static_cast<int32_t>(next() % 50000 + 1)) / 7.0_ext;
        }
    }
};

const Table& Values() {
    static const Table table;
    return table;
}

void BM_WormStep_Soft(benchmark::State& state) {
    const Table& t = Values();
    Real48 x = Real48::Store(160.0_ext), y = Real48::Store(100.0_ext);
    int i = 0;
    for (auto _ : state) {
        const SineCosine step = SinCos(t.headings[i++ % Count]);
        x = Real48::Store(x.Value() + step.sine);
        y = Real48::Store(y.Value() + step.cosine);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_WormStep_Soft);

void BM_Sin_Soft(benchmark::State& state) {
    const Table& t = Values();
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Sin(Extended(t.headings[i++ % Count])));
}
BENCHMARK(BM_Sin_Soft);

template <int Op>
void BM_Operation_Soft(benchmark::State& state) {
    const Table& t = Values();
    int i = 0;
    for (auto _ : state) {
        const Extended a = t.a[i % Count], b = t.b[i % Count];
        ++i;
        benchmark::DoNotOptimize(Op == 0 ? a + b : Op == 1 ? a * b : a / b);
    }
}
BENCHMARK(BM_Operation_Soft<0>)->Name("BM_Add_Soft");
BENCHMARK(BM_Operation_Soft<1>)->Name("BM_Multiply_Soft");
BENCHMARK(BM_Operation_Soft<2>)->Name("BM_Divide_Soft");

#if LDBL_MANT_DIG == 64
// As the game did before: the x87's sum and the C library's sine, stored by
// the same Real48 rule.
void BM_WormStep_X87(benchmark::State& state) {
    const Table& t = Values();
    Real48 x = Real48::Store(160.0_ext), y = Real48::Store(100.0_ext);
    int i = 0;
    for (auto _ : state) {
        const long double h = t.headings[i++ % Count];
        x = Real48::Store(FromX87(ToX87(x.Value()) + std::sin(h)));
        y = Real48::Store(FromX87(ToX87(y.Value()) + std::cos(h)));
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_WormStep_X87);

void BM_Sin_X87(benchmark::State& state) {
    const Table& t = Values();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::sin(static_cast<long double>(t.headings[i++ % Count])));
    }
}
BENCHMARK(BM_Sin_X87);

template <int Op>
void BM_Operation_X87(benchmark::State& state) {
    const Table& t = Values();
    std::array<long double, Count> a{}, b{};
    for (int i = 0; i < Count; ++i) {
        a[i] = ToX87(t.a[i]);
        b[i] = ToX87(t.b[i]);
    }
    int i = 0;
    for (auto _ : state) {
        const long double x = a[i % Count], y = b[i % Count];
        ++i;
        benchmark::DoNotOptimize(Op == 0 ? x + y : Op == 1 ? x * y : x / y);
    }
}
BENCHMARK(BM_Operation_X87<0>)->Name("BM_Add_X87");
BENCHMARK(BM_Operation_X87<1>)->Name("BM_Multiply_X87");
BENCHMARK(BM_Operation_X87<2>)->Name("BM_Divide_X87");
#endif

}  // namespace
