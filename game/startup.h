// SPDX-License-Identifier: MIT
// The start-up checks on the DOS console, and the farewell.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

extern bool UseFontFile;
extern bool SkipTitleImage;

// Font kind of every text of the game: the font file when it was found.
inline FontKind GameFontKind() { return UseFontFile ? 4 : 2; }

// The 80-character banner, code page 437.
std::string Banner();
void StartupChecks();
bool FileExists(std::string_view name);
[[noreturn]] void Farewell();
