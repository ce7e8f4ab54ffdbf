// SPDX-License-Identifier: MIT
// Many replays in one process (a score server, the timedemo benchmark) end
// as fresh processes do: every stored demo and long run, several times over
// in a shuffled order, each to the final state and trace its .hash keeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "demo/demo_run.h"
#include "host/headless/headless.h"
#include "pc/machine.h"
#include "program/game/game.h"
#include "support/sha256.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> StoredDemos() {
    std::vector<fs::path> demos;
    fs::path root(ZELKAROO_SOURCE_DIR);
    for (const char* folder : {"tests/expected/demos", "tests/expected/long"})
        for (const auto& entry : fs::directory_iterator(root / folder))
            if (entry.path().extension() == ".zdm") demos.push_back(entry.path());
    std::sort(demos.begin(), demos.end());
    return demos;
}

// A headless replay as `--headless --playdemo DEMO --trace --final-state`
// runs it; what NAME.hash holds: the final state, then the trace's hash.
std::string Replay(const fs::path& demo, const fs::path& work, std::string& console) {
    MachineOptions options;
    DemoOptions replay;
    replay.playDemoPath = demo.string();
    options.dataDir = (work / "player").string();
    options.tracePath = (work / "trace.csv").string();
    options.finalStatePath = (work / "final.state").string();
    fs::remove(options.tracePath);
    fs::remove(options.finalStatePath);
    std::string error;
    int code = 0;
    if (!PrepareDemoRun(options, replay, error, code)) return "refused: " + error;
    std::unique_ptr<Host> host = CreateHeadlessHost(HostOptions{}, error);
    if (!host) return "no host: " + error;
    ConsoleMirrorTo(&console, false);
    code = RunProgram(options, std::move(host), ZelkarooMain);
    ConsoleMirrorTo(nullptr, false);
    console.clear();
    if (code != 0) return "exit code " + std::to_string(code);
#ifdef ZELKAROO_HAVE_NETTLE
    return ReadText(options.finalStatePath) + "trace " + Sha256Hex(ReadText(options.tracePath)) +
           "\n";
#else
    return {};
#endif
}

}  // namespace

TEST(ReplayInProcess, EveryStoredDemoEndsAsRecordedOverAndOverInAnyOrder) {
#ifndef ZELKAROO_HAVE_NETTLE
    GTEST_SKIP() << "built without nettle: no SHA-256 for the traces";
#endif
    // Of this process alone: other builds' tests may run beside it.
    fs::path work =
        fs::temp_directory_path() / ("zelkaroo-replay-in-process-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "player");
    std::vector<fs::path> demos = StoredDemos();
    ASSERT_GE(demos.size(), 6u);
    std::vector<fs::path> order;
    for (int round = 0; round < 3; ++round) order.insert(order.end(), demos.begin(), demos.end());
    std::mt19937 shuffle(25);
    std::shuffle(order.begin(), order.end(), shuffle);
    std::string console;
    for (size_t i = 0; i < order.size(); ++i) {
        const fs::path& demo = order[i];
        SCOPED_TRACE("replay " + std::to_string(i + 1) + " of " + std::to_string(order.size()) +
                     ": " + demo.filename().string());
        std::string expected = ReadText(fs::path(demo).replace_extension(".hash"));
        EXPECT_EQ(Replay(demo, work, console), expected);
    }
    EXPECT_TRUE(fs::is_empty(work / "player"));
    fs::remove_all(work);
}
