// SPDX-License-Identifier: MIT
// A submitted demo replayed by the game itself, in a child process of its
// own under limits: a hostile demo can cost at most its budget, and nothing
// it does reaches the server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/results.h"

struct ReplayLimits {
    std::string game;                                       // the zelkaroo program
    uint64_t maxMachineTimeUs = 6ull * 3600 * 1000 * 1000;  // 6 hours of play
    uint64_t maxPolls = 4'000'000'000;
    unsigned wallSeconds = 60;  // the whole replay, killed after
    unsigned cpuSeconds = 60;
    uint64_t memoryBytes = 512ull << 20;
};

struct ReplayOutcome {
    bool accepted = false;
    std::string reason;  // one line when refused
    uint32_t seed = 0;
    std::vector<GameResult> games;  // what each game of the run scored, in order
};

// Checks the demo (format, budget), replays it headless to its recorded end
// and reads back what each game scored.
ReplayOutcome ReplayDemo(const std::vector<uint8_t>& demo, const ReplayLimits& limits);
