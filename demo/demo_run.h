// SPDX-License-Identifier: MIT
// Recording and replaying demos in the machine (--record, --playdemo,
// --timedemo). The demo plugs into the machine's one tap (MachineTap in
// pc/machine.h) for the run it records or replays; the machine names
// nothing of it, and the game knows nothing of it, except that it reports
// each frame of play it shows (FrameOfPlayShown in pc.h) for the timedemo's
// count.
//
// Recording appends each key byte, as it reaches the keyboard handler, with
// the number of the poll point it arrived at. A replay hands the demo's bytes
// to the keyboard at those poll numbers, serves the DOS files from the
// demo's copies in memory, and checks that the game ends where the recording
// did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "demo/demo.h"
#include "pc/exit_codes.h"
#include "pc/machine.h"
#include "pc/pc.h"

// The demo of a run: one at a time, or none.
struct DemoOptions {
    std::string recordPath;    // record the run to this file
    std::string playDemoPath;  // replay this demo on the run's host
    std::string timeDemoPath;  // replay it headless as fast as it goes
    bool Replay() const { return !playDemoPath.empty() || !timeDemoPath.empty(); }
    bool Any() const { return !recordPath.empty() || Replay(); }
};

// Before the machine starts (the app, and tests): checks that a recording
// can be written, loads the demo to replay and puts its seed, memory, words,
// pace and CD settings into `options` (and `replay`), and plugs the demo
// into the machine's tap when the run records or replays. False with one
// line in `error` and the exit code in `code` when the run cannot go ahead;
// nothing is written.
bool PrepareDemoRun(MachineOptions& options, const DemoOptions& demo, std::string& error,
                    int& code);

// After the machine stopped (RunProgram does it through the tap): writes the
// recording, or checks that the replay ended where its demo did and prints
// the timedemo's line, and unplugs the demo. Answers the exit code of the
// run.
int FinishDemoRun(int code);

// The figures of the last replay: the frames of play, the wall time of play
// (from each frame to the next of the same game, so without the prompts, the
// title and the death flash), and the whole replay's wall time.
struct TimeDemoResult {
    uint64_t frames = 0;
    uint64_t timedFrames = 0;  // the frames the time of play covers
    double playSeconds = 0;
    double totalSeconds = 0;
    double FramesPerSecond() const {
        return playSeconds > 0 ? static_cast<double>(timedFrames) / playSeconds : 0.0;
    }
};
TimeDemoResult LastTimeDemo();
