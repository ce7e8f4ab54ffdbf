// SPDX-License-Identifier: MIT
// Recording and replaying demos in the machine (--record, --playdemo,
// --timedemo). The machine's parts call the hooks below; the game knows
// nothing of them, except that it reports each frame of play it shows
// (FrameOfPlayShown in pc.h) for the timedemo's count.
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
#include "pc/machine.h"
#include "pc/pc.h"

// A demo that cannot be played, or a replay that leaves its demo.
inline constexpr int DemoExitCode = 65;
// A recording that cannot be written.
inline constexpr int DemoCannotWriteExitCode = 73;

// Before the machine starts (RunMachine, and tests): checks that a recording
// can be written, loads the demo to replay and puts its seed, memory, words,
// pace and CD settings into `options`. False with one line in `error` and
// the exit code in `code` when the run cannot go ahead; nothing is written.
bool PrepareDemoRun(MachineOptions& options, std::string& error, int& code);

// MachineStart, after the DOS layer and the CD extension are set up.
void StartDemoRun(const MachineOptions& options);
// RunProgram, after MachineStop: writes the recording, or checks that the
// replay ended where its demo did and prints the timedemo's line. Answers the
// exit code of the run.
int FinishDemoRun(int code);

// MachineAbort: the machine, not the program, ended the run.
void DemoNoteMachineStop();

// Hooks of the keyboard. At every poll point, just before the waiting bytes
// go to the handler (a replay queues the demo's bytes for this poll here);
// for every byte delivered (a recording keeps it); and for a key of the
// host: false when a replay ignores it.
void DemoPollPoint();
// A replay in the window that is later than its recording was at the same
// point (a prompt that spun on the virtual clock of a headless recording):
// the poll points do not rest until it has caught up.
bool DemoReplayBehind();
void DemoKeyDelivered(uint8_t byte);
bool DemoTakesHostKey(uint8_t make, bool extended, bool down);

// Frames of play counted since the machine started.
uint64_t FramesOfPlay();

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
