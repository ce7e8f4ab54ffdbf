// SPDX-License-Identifier: MIT
// The start-up checks on the DOS console, and the farewell.
#pragma once

#include <string>
#include <string_view>

#include "program/game/settings.h"
#include "program/keyboard/keyboard.h"
#include "program/text/text.h"

// The game's data files, beside the program: the high-score table is
// HighScoreFileName (highscores.h).
inline constexpr char TitlePictureFileName[] = "zelkaroo.002";
inline constexpr char FontFileName[] = "zelkaroo.003";

// Font kind of every text of the game: the font file when it was found.
inline FontKind GameFontKind() {
    return UseFontFile ? 4 : 2;
}

// The 80-character banner, code page 437.
std::string Banner();
void StartupChecks();
bool FileExists(std::string_view name);
[[noreturn]] void Farewell();
// Alt (56) and X (45) both held: the player quits, from any waiting loop.
inline constexpr uint8_t QuitChord[] = {Scan::Alt, Scan::X};
bool AltXHeld();
