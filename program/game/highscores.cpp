// SPDX-License-Identifier: MIT
// The top ten of each speed level: the table in memory, its file
// "zelkaroo.001", the place a finished game earns, the insertion, and the
// new-game screen that shows one speed level's column.
//
// The file is a plain copy of the table's 1500 bytes (see highscores.md).
// Every file operation is checked; a failure stops the program with the run
// time's error report and the DOS error number as exit code.
#include "program/game/highscores.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "pc/pc.h"
#include "program/game/game.h"
#include "program/game/startup.h"
#include "program/text/text.h"
#include "program/vga/vga.h"

HighScoreEntry HighScoreTable[10][10];
uint16_t FinalScore = 0;
uint16_t HighScorePlace = NoPlace;

static_assert(offsetof(HighScoreEntry, name) == 1);
static_assert(offsetof(HighScoreEntry, score) == 13);
static_assert(sizeof(HighScoreTable[0]) == 150, "one rank of all ten speed levels");

namespace {

constexpr uint32_t TableBytes = sizeof(HighScoreTable);
constexpr uint8_t MaxNameLength = 12;

uint8_t* TableBytesPtr() {
    return reinterpret_cast<uint8_t*>(&HighScoreTable[0][0]);
}

// The name as it is used: a stored length above 12 lies outside the format
// and is taken as 12, so nothing beyond the entry is ever read.
std::string_view EntryName(const HighScoreEntry& e) {
    return {reinterpret_cast<const char*>(e.name), std::min(e.nameLength, MaxNameLength)};
}

// Stores a name the way the game always did: the length byte and the used
// characters only; the bytes behind the length keep what they held.
void StoreName(HighScoreEntry& e, std::string_view name) {
    const auto n = static_cast<uint8_t>(std::min<size_t>(name.size(), MaxNameLength));
    e.nameLength = n;
    std::memcpy(e.name, name.data(), n);
}

void Check(uint16_t error, CodeLocation where = CodeLocation::Current()) {
    if (error != 0) RunError(error, where);
}

// The failure path of a save: the half-written temporary file goes, the old
// table file is left as it was, and the error still stops the program.
[[noreturn]] void SaveFailed(const std::string& temporary, uint16_t error, CodeLocation where) {
    DosDelete(temporary);
    RunError(error, where);
}

// A read-only table file refused the save on DOS (creating over it is access
// denied). A rename would replace it regardless, so its writability is asked
// first: opening for writing changes nothing in the file. A missing file is
// fine, the save creates it.
void CheckTargetWritable() {
    DosHandle handle = 0;
    const uint16_t error = DosOpen(HighScoreFileName, DosAccess::Write, handle);
    if (error == FileNotFound) return;
    Check(error);
    Check(DosClose(handle));
}

std::string ScoreText(uint16_t score) {
    std::string text = std::to_string(score);
    if (text.size() > 4) text.resize(4);  // five digits show as their first four
    return text;
}

}  // namespace

void HighScoresFromBytes(std::span<const uint8_t> bytes) {
    const size_t n = std::min<size_t>(bytes.size(), TableBytes);
    if (n != 0) std::memcpy(TableBytesPtr(), bytes.data(), n);
    for (auto& rank : HighScoreTable)
        for (auto& e : rank) e.nameLength = std::min(e.nameLength, MaxNameLength);
}

void LoadHighScores() {
    uint8_t bytes[TableBytes];
    DosHandle handle = 0;
    Check(DosOpen(HighScoreFileName, DosAccess::Read, handle));
    uint32_t got = 0;
    Check(DosRead(handle, bytes, TableBytes, got));
    if (got != TableBytes) RunError(DiskReadError);
    Check(DosClose(handle));
    // A longer file is accepted: only its first 1500 bytes are the table.
    HighScoresFromBytes(bytes);
}

// The table goes to a new file of a name of its own first (no other game's,
// no player's), and replaces the table's file only once it is complete on
// the disk (same folder, so the rename is one step).
void SaveHighScores() {
    CheckTargetWritable();
    DosHandle handle = 0;
    std::string temporary;
    Check(DosCreateUnique(HighScoreFileName, temporary, handle));
    const auto checkSave = [&](uint16_t error, CodeLocation where = CodeLocation::Current()) {
        if (error != 0) SaveFailed(temporary, error, where);
    };
    uint32_t written = 0;
    const uint16_t error = DosWrite(handle, TableBytesPtr(), TableBytes, written);
    if (error != 0 || written != TableBytes) {
        DosClose(handle);
        checkSave(error != 0 ? error : uint16_t{DiskWriteError});
    }
    if (const uint16_t e = DosCommit(handle); e != 0) {
        DosClose(handle);
        checkSave(e);
    }
    checkSave(DosClose(handle));
    checkSave(DosReplace(temporary, HighScoreFileName));
}

// The game read the table once, at its score check, and wrote back what it
// had read: a second game on the same folder that saved in between lost its
// entry. So the save reads the table again under the folder's lock and puts
// the entry where it belongs now; alone on its folder a game writes the
// same bytes as it always did.
void SaveNewHighScore(std::string_view name) {
    DosLockFolder();
    LoadHighScores();
    HighScorePlace = FindHighScorePlace(FinalScore, GameSpeed);
    if (HighScorePlace != NoPlace) {
        InsertHighScore(HighScorePlace, GameSpeed, name, FinalScore);
        SaveHighScores();
    }
    DosUnlockFolder();
}

void CreateHighScoreFile() {
    for (auto& rank : HighScoreTable) {
        rank[GameSpeed].nameLength = 0;
        rank[GameSpeed].score = 0;
    }
    // Another game started on the same folder may have made it since the
    // start-up looked, and saved a score in it already.
    DosLockFolder();
    if (!FileExists(HighScoreFileName)) SaveHighScores();
    DosUnlockFolder();
}

uint16_t FindHighScorePlace(uint16_t score, uint8_t speed) {
    uint16_t place = NoPlace;
    for (int r = 9; r >= 0; --r)
        if (HighScoreTable[r][speed].score < score) place = static_cast<uint16_t>(r);
    return place;
}

void InsertHighScore(uint16_t place, uint8_t speed, std::string_view name, uint16_t score) {
    if (place > 9 || speed > 9) return;
    for (int r = 8; r >= place; --r) {
        HighScoreEntry& to = HighScoreTable[r + 1][speed];
        const HighScoreEntry& from = HighScoreTable[r][speed];
        StoreName(to, EntryName(from));
        to.score = from.score;
    }
    StoreName(HighScoreTable[place][speed], name);
    HighScoreTable[place][speed].score = score;
}

void DrawNewGameScreen() {
    const FontKind kind = GameFontKind();
    CopyBuffer(BackdropBuffer, DrawBuffer);
    SetTextPos(1, 2);
    SetColorRamp(0);
    DrawText("NEW GAME? (Y/N) - Press 0-9 to set speed", kind, DrawBuffer);
    SetTextPos(5, 183);
    SetColorRamp(0);
    DrawText("Game speed:" + std::to_string(GameSpeed + 1), kind, DrawBuffer);
    MakeColorRamp(31, 63);
    const uint8_t speed = GameSpeed % 10;
    for (uint16_t r = 0; r < 10; ++r) {
        const auto y = static_cast<uint16_t>(40 + 12 * r);
        const HighScoreEntry& e = HighScoreTable[r][speed];
        SetTextPos(30, y);
        DrawText(EntryName(e), kind, DrawBuffer);
        // Six pixels a digit while a glyph is eight wide: the column of
        // scores has always stood slightly out of true, and stays so.
        const std::string score = ScoreText(e.score);
        SetTextPos(static_cast<uint16_t>(280 - 6 * score.size()), y);
        SetTextStyle(Slant, 1);
        DrawText(score, kind, DrawBuffer);
        SetTextStyle(Slant, 0);
    }
    CopyBuffer(DrawBuffer, VgaScreen);
}
