// SPDX-License-Identifier: MIT
// A poll point with nothing due, headless: what every spin of a prompt
// costs (a whole timedemo passes millions of them). With a replay's tap
// plugged too, between two of its keys.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/headless/headless.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

void StartQuietMachine() {
    if (MachineRunning()) MachineStop();
    MachineOptions options;
    options.timeoutMs = UINT64_MAX / 1'000'000;
    std::string error;
    auto host = CreateHeadlessHost(HostOptions{}, error);
    if (!host) {
        std::fprintf(stderr, "headless host: %s\n", error.c_str());
        std::abort();
    }
    MachineStart(options, std::move(host));
}

void BM_PollPointNothingDue(benchmark::State& state) {
    StartQuietMachine();
    for (auto _ : state) PollPoint();
    state.SetItemsProcessed(state.iterations());
    MachineStop();
}
BENCHMARK(BM_PollPointNothingDue);

}  // namespace
