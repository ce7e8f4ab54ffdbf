// SPDX-License-Identifier: MIT
// Arbitrary bytes as the high-score file: the table is read from them and the
// new-game screen drawn from it, at a speed level taken from the input. No
// stored value may make the reader or the drawing reach outside the table,
// the name, or the picture.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "host/headless/headless.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "program/game/game.h"
#include "program/game/highscores.h"
#include "program/game/startup.h"
#include "program/text/text.h"
#include "program/vga/vga.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MachineOptions options;
    options.frameCostMs = 0;
    std::string error;
    MachineStart(options, CreateHeadlessHost(HostOptions{}, error));
    InitGraphics();
    InitText();
    AllocDrawBuffer();
    BackdropBuffer = HeapAllocate(PictureBytes);
    SetGraphicsMode();
    ClearBuffer(BackdropBuffer, 7);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    // The byte after the table picks the speed level and the font kind.
    const uint8_t extra = size > 1500 ? data[1500] : 0;
    GameSpeed = extra % 10;
    UseFontFile = false;
    std::memset(HighScoreTable, 0, sizeof(HighScoreTable));  // each input on its own
    HighScoresFromBytes(bytes);
    for (const auto& rank : HighScoreTable)
        for (const auto& e : rank)
            if (e.nameLength > 12) __builtin_trap();
    DrawNewGameScreen();
    return 0;
}
