// SPDX-License-Identifier: MIT
// The program's main sequence: the start-up order, the title picture, the
// loop of games with its prompts, the order of the steps of one frame, the
// score check and every way out through the farewell.
//
// Input is polled: a key counts while it is held. Alt+X is asked in every
// waiting loop and once per frame, and leaves at once through Farewell.
#include "program/game/game.h"

#include <string>

#include "numeric/real48.h"
#include "pc/pc.h"
#include "program/cdaudio/cdaudio.h"
#include "program/game/frame.h"
#include "program/game/highscores.h"
#include "program/game/nameentry.h"
#include "program/game/pills.h"
#include "program/game/playfield.h"
#include "program/game/startup.h"
#include "program/game/trace.h"
#include "program/game/worm.h"
#include "program/keyboard/keyboard.h"
#include "program/pcx/pcx.h"
#include "program/text/text.h"
#include "program/vga/vga.h"

namespace {

constexpr uint16_t TitleTicks = 3000;  // about three seconds, 1 ms each
constexpr int16_t StartLength = 20;

// Rows 185..198 of the speed line; rows 183, 184 and 199 are left alone.
constexpr uint16_t SpeedLineOffset = 185 * 320;
constexpr uint16_t SpeedLineBytes = 14 * 320;

void LeaveOnAltX() {
    if (AltXHeld()) Farewell();
}

void DrawSpeedLine(BufferSegment buffer) {
    SetTextPos(5, 183);
    DrawText("Game speed:" + std::to_string(GameSpeed + 1), GameFontKind(), buffer);
}

// Bringing up a finished picture: set colours first, then this, then FadeIn.
void BlackOut() {
    SavePalette();
    BlackPalette();
}

void BuildWaveTable() {
    for (int i = 0; i < 64; ++i)
        WaveTable[i] = static_cast<int16_t>(RoundToInt(10.0_ext * Sin(Extended(i) / 10.0_ext)));
}

void TitleStage() {
    ClearBuffer(VgaScreen, 0);
    ClearBuffer(DrawBuffer, 0);
    LoadPcx(TitlePictureFileName, DrawBuffer);
    BlackOut();
    CopyBuffer(DrawBuffer, VgaScreen);
    FadeIn(5);
    GameStageBegins(GameStage::Title);
    uint16_t counter = 0;
    do {
        LeaveOnAltX();
        Delay(1);
        ++counter;
    } while (!KeyHeld(Scan::Space) && counter != TitleTicks);
    GameStageBegins(GameStage::Other);
    // Its palette has not changed since the fade-in's capture.
    FadeOut(5);
    ClearBuffer(VgaScreen, 0);
    ClearBuffer(DrawBuffer, 0);
}

void ResetGame() {
    WormX = Real48::Store(160.0_ext);
    WormY = Real48::Store(100.0_ext);
    WormLength = 0;
    TargetLength = StartLength;
    Confusion = Real48::Store(0.0_ext);
    for (TrailPoint& p : Trail) p = TrailPoint{160, 100};
    Heading = StoreSingle(Extended(Random(640)) / 100.0_ext);
    Crashed = false;
    PlaceNewPill();
}

void GameSetup() {
    ClearBuffer(VgaScreen, 0);
    SetGamePalette();
    BlackOut();
    CopyBuffer(BackdropBuffer, VgaScreen);
    FadeIn(5);
    ResetGame();
    TraceGameStart();
    // The worm's start point, a small plus in the first body colour.
    PutPixel(160, 99, 64, VgaScreen);
    PutPixel(160, 101, 64, VgaScreen);
    FillSpan(159, 162, 100, 64, VgaScreen);
    SetTextPos(2, 2);
    SetColorRamp(0);
    DrawText("Press up arrow to begin - esc to cancel", GameFontKind(), VgaScreen);
    DrawSpeedLine(VgaScreen);
}

// True when the player chose to play, false for Esc (Esc wins over Up).
bool StartPrompt() {
    GameStageBegins(GameStage::Prompt);
    do {
        ReadSpeedKeys();
        LeaveOnAltX();
    } while (!KeyHeld(Scan::Up) && !KeyHeld(Scan::Esc));
    const bool play = !KeyHeld(Scan::Esc);
    GameStageBegins(GameStage::Other);
    return play;
}

// One frame in the game's fixed order; a crash found in step 7 still lets
// the frame finish, so the frame that found it is shown.
void PlayFrame() {
    DrawScore();                         // 1, 2
    PillPickup();                        // 3
    DrawPill(PillX, PillY, DrawBuffer);  // 4
    TailErase();                         // 5
    DrawBody();                          // 6
    CheckCollision();                    // 7
    AdvanceWorm();                       // 8, 9, 10
    SteerWorm();                         // 11, 12
    TraceFrame();
    LeaveOnAltX();                                // 13: the frame is not shown
    ShowFrame();                                  // 14
    FrameOfPlayShown();                           // counted by --timedemo
    Delay(static_cast<uint16_t>(2 * GameSpeed));  // 15
}

void Play() {
    CopyBuffer(BackdropBuffer, DrawBuffer);
    PlayStretchBegins();
    GameStageBegins(GameStage::Play);
    do PlayFrame();
    while (!KeyHeld(Scan::Esc) && !Crashed);  // 16
    if (Crashed) {                            // a game left with Esc skips it
        GameStageBegins(GameStage::DeathFlash);
        DeathFlash();
    }
    GameStageBegins(GameStage::Other);
}

// After every game, also one left at the start prompt: a place earned at the
// current speed asks for the name, stores it and saves the file.
void ScoreCheck() {
    LoadHighScores();
    FinalScore = WormLength > StartLength ? static_cast<uint16_t>(WormLength - StartLength) : 0;
    HighScorePlace = FindHighScorePlace(FinalScore, GameSpeed);
    GameScored(GameSpeed, FinalScore);
    if (HighScorePlace == NoPlace) return;
    NameEntry();
    SaveNewHighScore(TypedName);
    GameNamed(TypedName);
}

// One press of P starts one new random track; the prompt waits for its release.
void NextTrack() {
    if (CdAudio.RedBookAddressing) {
        CdStop();
        CdStop();
    }
    CdPlayRandomTrack();
    while (KeyHeld(Scan::P)) LeaveOnAltX();
}

// True for another game (Y or Enter), false for the farewell (N or Esc,
// which win when both kinds are held).
bool NewGamePrompt() {
    SavePalette();
    FadeOut(5);
    ClearBuffer(VgaScreen, 0);
    SetGamePalette();
    BlackOut();
    DrawNewGameScreen();
    FadeIn(5);
    LoadHighScores();

    GameStageBegins(GameStage::Prompt);
    enum class Answer { None, Yes, No } answer = Answer::None;
    do {
        LeaveOnAltX();
        if (KeyHeld(Scan::Y) || KeyHeld(Scan::Enter)) answer = Answer::Yes;
        if (KeyHeld(Scan::N) || KeyHeld(Scan::Esc)) answer = Answer::No;
        if (KeyHeld(Scan::P)) NextTrack();
        const uint8_t old = GameSpeed;
        ReadSpeedKeys();
        if (GameSpeed != old) DrawNewGameScreen();
    } while (answer == Answer::None);
    GameStageBegins(GameStage::Other);

    SavePalette();
    FadeOut(5);
    return answer == Answer::Yes;
}

void StartUp() {
    InitGraphics();
    InitText();
    InstallKeyHandler();
    WaveMode = false;
    BuildWaveTable();
    RandomSeed(DosTimeOfDaySeed());
    GameSpeed = StartGameSpeed;
    StartupChecks();
    if (WaveMode) {
        WaveBuffer = HeapAllocate(PictureBytes);
        // Cleared, so the row ends that no wave copy reaches start black
        // rather than showing whatever the memory held.
        ClearBuffer(WaveBuffer, 0);
    }
    ConsoleWriteLine("Initializing CD-ROM drive(s)...");
    CdSurvey();
    if (CdAudio.DoorOpen) CdCloseTray();
    CdPlayRandomTrack();
    AllocDrawBuffer();
    BackdropBuffer = HeapAllocate(PictureBytes);
    SetGraphicsMode();
    ClearBuffer(DrawBuffer, 0);
    if (!SkipTitleImage) TitleStage();
    BuildBackdrop();
    CopyBuffer(DrawBuffer, BackdropBuffer);
}

}  // namespace

void ReadSpeedKeys() {
    const uint8_t old = GameSpeed;
    // The 0 key first, then 1..9: of several digits held, the last one wins.
    if (KeyHeld(Scan::Digit0)) GameSpeed = 0;
    for (uint8_t scan = Scan::Digit1; scan <= Scan::Digit9; ++scan)
        if (KeyHeld(scan)) GameSpeed = static_cast<uint8_t>(scan - 1);
    if (GameSpeed == old) return;
    CopyBytes(BackdropBuffer, VgaScreen, SpeedLineOffset, SpeedLineBytes);
    SetColorRamp(0);
    DrawSpeedLine(VgaScreen);
}

void ZelkarooLoad() {
    GameSpeed = StartGameSpeed;
    WaveMode = UseFontFile = SkipTitleImage = false;
    for (int16_t& shift : WaveTable) shift = 0;
    BackdropBuffer = WaveBuffer = 0;
    WormX = WormY = Confusion = Real48{};
    Heading = 0.0f;
    WormLength = 0;
    TargetLength = 0;
    for (TrailPoint& p : Trail) p = TrailPoint{};
    SteerLeftHeld = SteerRightHeld = false;
    PillX = PillY = 0;
    PillKind = 0;
    for (auto& speeds : HighScoreTable)
        for (HighScoreEntry& entry : speeds) entry = HighScoreEntry{};
    FinalScore = 0;
    HighScorePlace = NoPlace;
    TypedName.clear();
    FrameLoad();
    WormLoad();
    TraceLoad();
    KeyboardLoad();
    TextLoad();
    VgaLoad();
    CdLoad();
}

void ZelkarooMain() {
    StartUp();
    for (;;) {
        GameSetup();
        if (StartPrompt()) Play();
        ScoreCheck();
        if (!NewGamePrompt()) Farewell();
    }
}
