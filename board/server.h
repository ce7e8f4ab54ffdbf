// SPDX-License-Identifier: MIT
// zelkaroo-board's HTTP side: the routes, their limits and their answers.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

#include "board/replay.h"
#include "board/store.h"

struct BoardSettings {
    std::string host = "127.0.0.1";
    int port = 8090;
    size_t maxDemoBytes = 1u << 20;
    double submitsPerMinute = 10;  // per client address, after a burst of as many
    double readsPerMinute = 600;
    unsigned replaysAtOnce = 2;  // more wait their turn
    std::string pageDir;         // the table page (board/page)
    std::string webDir;          // the browser build, served under /play/
    ReplayLimits limits;
};

// Today's challenge: the day (YYYY-MM-DD, UTC) and the seed that goes with it.
struct Challenge {
    std::string day;
    uint32_t seed = 0;
};
Challenge ChallengeOf(const std::string& day);
std::string Today();

// Serves until one of the (blocked) signals in `stop` arrives; false (with a
// line on stderr) when it cannot listen.
bool ServeBoard(const BoardSettings& settings, BoardStore& store, const sigset_t& stop);
