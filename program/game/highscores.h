// SPDX-License-Identifier: MIT
// The top ten of each speed level, in memory and in "zelkaroo.001".
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#pragma pack(push, 1)
struct HighScoreEntry {
    uint8_t nameLength;  // 0..12 (larger values are read as 12)
    uint8_t name[12];    // only the first nameLength bytes belong to the name
    uint16_t score;      // little-endian on disk, as in memory
};
#pragma pack(pop)
static_assert(sizeof(HighScoreEntry) == 15);

// Rank major: rank r (0 best) at speed s starts at byte 150 * r + 15 * s.
using HighScoreTableType = HighScoreEntry[10][10];
extern HighScoreEntry HighScoreTable[10][10];
static_assert(sizeof(HighScoreTable) == 1500);

inline constexpr char HighScoreFileName[] = "zelkaroo.001";
inline constexpr uint16_t NoPlace = 255;

extern uint16_t FinalScore;
extern uint16_t HighScorePlace;

void CreateHighScoreFile();
void LoadHighScores();
void SaveHighScores();
// After the name entry: FinalScore under `name` in the table as the file
// holds it now (HighScorePlace found again), saved when it still earns a place.
void SaveNewHighScore(std::string_view name);
void DrawNewGameScreen();

// The best rank at `speed` whose score is strictly below `score`, or NoPlace.
uint16_t FindHighScorePlace(uint16_t score, uint8_t speed);
// Moves the entries from `place` down one rank and stores name and score there.
void InsertHighScore(uint16_t place, uint8_t speed, std::string_view name, uint16_t score);
// The table from file bytes (the first 1500; a shorter span leaves the rest).
void HighScoresFromBytes(std::span<const uint8_t> bytes);
