// SPDX-License-Identifier: MIT
// The start-up report on the DOS console before the display leaves text
// mode, and the farewell that brings the console back at the very end.
#include "program/game/startup.h"

#include "pc/pc.h"
#include "program/cdaudio/cdaudio.h"
#include "program/game/game.h"
#include "program/game/highscores.h"
#include "program/keyboard/keyboard.h"
#include "program/vga/vga.h"

namespace {

// Colours of the 16-colour text palette.
constexpr uint8_t Black = 0, Blue = 1, LightGrey = 7, Yellow = 14, White = 15;

// Free conventional memory the game insists on. The message has always asked
// for 300 KB while the test is 200 KiB; both are kept as players saw them.
constexpr uint32_t MinimumFreeKiB = 200;

constexpr char WaveWord[] = "ZWIRL!";

// Code page 437: 84h is a-umlaut.
constexpr const char* PartingMessages[10] = {
    "Winners don't use drugs. Or even hex-editors.",
    "Is there life outside Zelkaroo?",
    "Cool way to get confused. And cheap.",
    "Zelkaroo, made in mets\x84",
    "VAHVASTI SUOMALAINEN! KOSKENKORVA!",
    "Ooopps.. that was a wrong key. Type ZELKAROO and press enter!",
    "Just a bored player?",
    "Where do you want to go today? TO ZELKAROO!",
    "Too hard to get score over 2000? Slam your keyboard, and it's even more harder.",
    "Aaahh... Old good Disk Operating System again.. %)",
};

// The two free fields of the banner, this port's own.
constexpr std::string_view CreditText = "C++ port, 2026";
constexpr std::string_view ContactText = "see the README";

void CheckMemory() {
    ConsoleWrite("Memory...");
    if (DosFreeMemory() / 1024 < MinimumFreeKiB) {
        ConsoleWriteLine("not enough. This game needs least 300 KB free conventional memory.");
        RemoveKeyHandler();
        DosExit(1);
    }
    ConsoleWriteLine("enough");
}

// Whether the table's file is there although it cannot be read (no read
// permission, or something that is not a file). FileExists says "missing"
// then, as it always did, but creating a new table over it would wipe the
// player's scores: that is stopped as any failed operation on the table is,
// with access denied, and the file is left alone.
void StopIfTableUnreadable() {
    DosHandle handle = 0;
    const uint16_t error = DosOpen(HighScoreFileName, DosAccess::Read, handle);
    if (error == 0) DosClose(handle);
    if (error == FileAccessDenied) RunError(FileAccessDenied);
}

void CheckHighScoreFile() {
    ConsoleWrite("Top 10 data...");
    if (FileExists(HighScoreFileName)) {
        ConsoleWriteLine("found.");
        return;
    }
    StopIfTableUnreadable();
    CreateHighScoreFile();
    ConsoleWriteLine("not found. New created.");
    Delay(1000);
}

void CheckTitlePicture() {
    ConsoleWrite("Images...");
    SkipTitleImage = false;
    if (FileExists(TitlePictureFileName)) {
        ConsoleWriteLine("found.");
        return;
    }
    ConsoleWriteLine("Image(s) not found. Will be skipped.");
    SkipTitleImage = true;
    Delay(1000);
}

void CheckFontFile() {
    ConsoleWrite("Font...");
    UseFontFile = true;
    if (FileExists(FontFileName)) {
        // Once the file is there its glyphs are used, whatever the read gave.
        LoadFont(FontFileName);
        ConsoleWriteLine("found.");
        return;
    }
    ConsoleWriteLine("Font not found. Using system font.");
    UseFontFile = false;
    Delay(1000);
}

// The hidden word, in any letter case, as the first argument.
void CheckWaveWord() {
    std::string word = DosArgument(1);
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    WaveMode = word == WaveWord;
}

void FreeBlock(BufferSegment& buffer) {
    if (buffer == 0) return;
    DosFree(buffer);
    buffer = 0;
}

}  // namespace

std::string Banner() {
    std::string line(80, ' ');
    line[2] = '\xFE';
    line.replace(4, 15, "Zelkaroo v.1.30");
    line.replace(20, CreditText.size(), CreditText);
    line[42] = '\xB3';
    line.replace(46, ContactText.size(), ContactText);
    line[77] = '\xFE';
    return line;
}

bool FileExists(std::string_view name) {
    if (name.empty()) return false;
    DosHandle handle = 0;
    if (DosOpen(name, DosAccess::Read, handle) != 0) return false;
    return DosClose(handle) == 0;
}

void StartupChecks() {
    ConsoleSetColors(White, Blue);
    ConsoleWrite(Banner());  // fills the row, so the cursor wraps
    ConsoleSetColors(Yellow, Black);
    ConsoleWriteLine();
    CheckMemory();
    CheckHighScoreFile();
    CheckTitlePicture();
    CheckFontFile();
    CheckWaveWord();
}

void Farewell() {
    GameStageBegins(GameStage::Other);
    SetTextMode();
    FreeBlock(BackdropBuffer);
    FreeDrawBuffer();
    SavePalette();
    BlackPalette();
    ConsoleSetColors(White, Blue);
    ConsoleWrite(Banner());
    ConsoleSetColors(LightGrey, Black);
    ConsoleWriteLine(PartingMessages[Random(10)]);
    FadeIn(5);
    CdStop();
    CdStop();
    RemoveKeyHandler();
    if (WaveMode) FreeBlock(WaveBuffer);
    if (UseFontFile) FreeFont();
    DosExit(0);
}

bool AltXHeld() {
    return KeyHeld(QuitChord[0]) && KeyHeld(QuitChord[1]);
}
