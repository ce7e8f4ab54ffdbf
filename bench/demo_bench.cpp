// SPDX-License-Identifier: MIT
// The timedemo: every stored demo and long run replayed in-process as
// --timedemo does it (headless, no frame cost), reported as frames of play
// per second and beside a memcpy of 64000 bytes per frame measured in the
// same iterations: "x_memcpy" is the share of that memory-copy bound the
// game reaches (1.0 = a frame costs no more than copying one picture).
//
// The second benchmark plays a scripted game with and without --record, to
// show what recording costs during play.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/option_table.h"
#include "app/zelkaroo.h"
#include "demo/demo.h"
#include "demo/demo_run.h"
#include "host/headless/headless.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "program/game/game.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every stored demo and long run.
std::vector<std::string> StoredDemos() {
    std::vector<std::string> demos;
    std::filesystem::path root(ZELKAROO_SOURCE_DIR);
    for (const char* folder : {"tests/expected/demos", "tests/expected/long"}) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(root / folder, ec))
            if (entry.path().extension() == ".zdm") demos.push_back(entry.path().string());
    }
    std::sort(demos.begin(), demos.end());
    return demos;
}

// One run of the game as the command line would start it; the exit code.
int RunGame(Settings settings, std::string& error) {
    SetProgramFacts(ZelkarooFacts());
    int code = 0;
    if (!PrepareDemoRun(settings.machine, settings.demo, error, code)) return code;
    std::unique_ptr<Host> host = CreateHeadlessHost(settings.host, error);
    if (!host) return -1;
    return RunProgram(settings.machine, std::move(host), ZelkarooMain);
}

// The demo as --timedemo replays it, each replay followed by the bound: one
// picture copied per frame of play it timed. x_memcpy is the frames of
// play against that bound (1.0: a frame costs what the copy does);
// whole_memcpys_per_frame is the whole replay, prompts and all, in copies
// per frame of play.
void BM_TimeDemo(benchmark::State& state, const std::string& path) {
    std::string console;
    std::vector<uint8_t> from(64000, 7), to(64000);
    double play = 0, whole = 0, copy = 0;
    uint64_t timed = 0, frames = 0;
    for (auto _ : state) {
        Settings options;
        options.demo.timeDemoPath = path;
        options.machine.timeoutMs = UINT64_MAX / 1'000'000;
        std::string error;
        std::fflush(stdout);
        int code = RunGame(options, error);
        ConsoleMirrorTo(&console, false);
        console.clear();
        if (code != 0) {
            state.SkipWithError(
                ("the replay ended with " + std::to_string(code) + " " + error).c_str());
            return;
        }
        TimeDemoResult r = LastTimeDemo();
        play += r.playSeconds;
        whole += r.totalSeconds;
        timed += r.timedFrames;
        frames += r.frames;
        const auto t0 = Clock::now();
        for (uint64_t i = 0; i < r.timedFrames; ++i) {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::ClobberMemory();
            from[i % 64000] = static_cast<uint8_t>(i);
        }
        copy += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    ConsoleMirrorTo(nullptr, false);
    const double copyPerFrame = timed > 0 ? copy / static_cast<double>(timed) : 0;
    state.counters["frames_per_s"] = play > 0 ? static_cast<double>(timed) / play : 0;
    state.counters["memcpy_frames_per_s"] = copy > 0 ? static_cast<double>(timed) / copy : 0;
    state.counters["x_memcpy"] = play > 0 ? copy / play : 0;
    state.counters["whole_memcpys_per_frame"] =
        frames > 0 && copyPerFrame > 0 ? whole / static_cast<double>(frames) / copyPerFrame : 0;
}

[[maybe_unused]] const bool TimeDemosRegistered = [] {
    for (const std::string& path : StoredDemos()) {
        std::string name = std::filesystem::path(path).stem().string();
        benchmark::RegisterBenchmark(("BM_TimeDemo/" + name).c_str(), BM_TimeDemo, path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    return true;
}();

// A game of the circling demo's keys, played from its script, with the
// recording on (1) or off (0): the same run, the difference is the recording.
void BM_PlayScripted(benchmark::State& state) {
    bool record = state.range(0) != 0;
    std::filesystem::path root(ZELKAROO_SOURCE_DIR);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zelkaroo-bench-play";
    std::filesystem::create_directories(dir);
    for (const char* name : {"zelkaroo.002", "zelkaroo.003"})
        std::filesystem::copy_file(root / "data" / name, dir / name,
                                   std::filesystem::copy_options::overwrite_existing);
    std::string console;
    for (auto _ : state) {
        std::vector<uint8_t> table(1500, 0);
        std::FILE* f = std::fopen((dir / "zelkaroo.001").c_str(), "wb");
        if (f) {
            std::fwrite(table.data(), 1, table.size(), f);
            std::fclose(f);
        }
        Settings options;
        options.machine.dataDir = dir.string();
        options.machine.seed = 11;
        options.machine.frameCostMs = 0;
        options.host.scriptPath = (root / "tests" / "demos" / "circle.keys").string();
        if (record) options.demo.recordPath = (dir / "bench.zdm").string();
        ConsoleMirrorTo(&console, false);
        std::string error;
        int code = RunGame(options, error);
        console.clear();
        if (code != 0) {
            state.SkipWithError(("the game ended with " + std::to_string(code)).c_str());
            break;
        }
    }
    ConsoleMirrorTo(nullptr, false);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlayScripted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
