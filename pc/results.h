// SPDX-License-Identifier: MIT
// --results: what each game of a run scored, as the game reported it at its
// score checks (pc.h: GameScored, GameNamed). A score server replays a demo
// with it and lists what the game itself scored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameResult {
    uint8_t speed = 0;   // GameSpeed, 0..9 (shown to the player as 1..10)
    uint16_t score = 0;  // FinalScore
    bool named = false;  // a place was earned and the name typed (then saved)
    std::string name;    // the typed name, code page 437 bytes
};

// Forgets the games of an earlier run (MachineStart).
void ResetResults();

// One line a game, in the order played:
//   speed=S score=N named=0|1 name=HEX
// (HEX: the name's bytes, two lowercase hex digits each, empty when none).
std::string FormatResults(const std::vector<GameResult>& results);
// The lines back; false on anything else.
bool ParseResults(const std::string& text, std::vector<GameResult>& results);

// Writes FormatResults of the run's games to the file; an output failure when it
// cannot (pc/output_failure.h).
void WriteResults(const std::string& path);
