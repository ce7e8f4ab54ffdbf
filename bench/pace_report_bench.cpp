// SPDX-License-Identifier: MIT
// What --pace-report costs. The first benchmark replays the first long run
// headless (32 games) without (0) and with (1) the report; the difference is
// the report's share of a run. The second feeds the recorder frames
// directly: its time a frame, and the heap it holds after them per frame
// ("heap_bytes_per_frame", glibc only), which stays near 0 however many
// frames a run has.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/zelkaroo.h"
#include "demo/demo_run.h"
#include "host/headless/headless.h"
#include "pc/machine.h"
#include "pc/pace_report.h"
#include "pc/pc.h"
#include "program/game/game.h"

namespace {

void BM_ReplayLongRunPaceReport(benchmark::State& state) {
    bool report = state.range(0) != 0;
    std::filesystem::path root(ZELKAROO_SOURCE_DIR);
    std::string demo = (root / "tests" / "long" / "long-1.zdm").string();
    std::filesystem::path out = std::filesystem::temp_directory_path() / "zelkaroo-bench-pace.txt";
    std::string console;
    for (auto _ : state) {
        SetProgramFacts(ZelkarooFacts());
        MachineOptions options;
        DemoOptions replay;
        replay.playDemoPath = demo;
        options.timeoutMs = UINT64_MAX / 1'000'000;
        if (report) options.paceReportPath = out.string();
        std::string error;
        int code = 0;
        ConsoleMirrorTo(&console, false);
        if (!PrepareDemoRun(options, replay, error, code)) {
            state.SkipWithError(error.c_str());
            break;
        }
        std::unique_ptr<Host> host = CreateHeadlessHost(HostOptions{}, error);
        code = RunProgram(options, std::move(host), ZelkarooMain);
        console.clear();
        if (code != 0) {
            state.SkipWithError(("the replay ended with " + std::to_string(code)).c_str());
            break;
        }
    }
    ConsoleMirrorTo(nullptr, false);
    std::filesystem::remove(out);
}
BENCHMARK(BM_ReplayLongRunPaceReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

size_t HeapInUse() {
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

void BM_PaceRecorderFrames(benchmark::State& state) {
    constexpr uint64_t Ms = 1'000'000;
    uint64_t frames = 0;
    double heapPerFrame = 0;
    for (auto _ : state) {
        size_t heapBefore = HeapInUse();
        auto recorder = std::make_unique<PaceRecorder>();
        recorder->Reset(true, 0, 0, 0);
        recorder->Stage(GameStage::Play, 0, 0, 0);
        uint64_t wall = 0, machine = 0;
        auto n = static_cast<uint64_t>(state.range(0));
        for (uint64_t i = 1; i <= n; ++i) {
            // 14 ms frames with a wall clock that wanders by up to 2 ms.
            machine += 14 * Ms;
            wall += 13 * Ms + (i * 7919) % (2 * Ms);
            recorder->Poll(i, wall, machine);
            recorder->Presented(wall + Ms / 2);
        }
        recorder->Finish(wall, machine, 0);
        heapPerFrame = static_cast<double>(HeapInUse() - heapBefore) / static_cast<double>(n);
        benchmark::DoNotOptimize(recorder->Report("bench"));
        frames += n;
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["heap_bytes_per_frame"] = heapPerFrame;
}
BENCHMARK(BM_PaceRecorderFrames)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
