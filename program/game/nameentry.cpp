// SPDX-License-Identifier: MIT
// The name-entry screen: the picture flashes to white, and the new record
// holder types a name straight from the key table, one character per press.
#include "program/game/nameentry.h"

#include "program/game/game.h"
#include "program/game/playfield.h"
#include "program/game/startup.h"
#include "program/keyboard/keyboard.h"
#include "program/text/text.h"
#include "program/vga/vga.h"

std::string TypedName;

// Letters are always capitals (Shift is not looked at); the order is the order
// of the tests, so of two keys held together the later one wins.
const NameKey NameKeyMap[NameKeyCount] = {
    {16, 'Q'}, {17, 'W'}, {18, 'E'},
    {19, 'R'}, {20, 'T'}, {21, 'Y'},
    {22, 'U'}, {23, 'I'}, {24, 'O'},
    {25, 'P'},  //
    {30, 'A'}, {31, 'S'}, {32, 'D'},
    {33, 'F'}, {34, 'G'}, {35, 'H'},
    {36, 'J'}, {37, 'K'}, {38, 'L'},  //
    {44, 'Z'}, {45, 'X'}, {46, 'C'},
    {47, 'V'}, {48, 'B'}, {49, 'N'},
    {50, 'M'},  //
    {57, ' '}, {12, '-'}, {53, '/'},
    {11, '0'},  //
    {2, '1'},  {3, '2'},  {4, '3'},
    {5, '4'},  {6, '5'},  {7, '6'},
    {8, '7'},  {9, '8'},  {10, '9'},  //
    {51, ','}, {52, '.'}, {14, NameBackspace},
};

namespace {

void FlashToWhite() {
    for (int pass = 0; pass < 64; ++pass) {
        for (int i = 0; i < 256; ++i) {
            uint8_t rgb[3];
            GetDacEntry(static_cast<uint8_t>(i), rgb[0], rgb[1], rgb[2]);
            for (uint8_t& c : rgb)
                if (c < 63) ++c;
            SetDacEntry(static_cast<uint8_t>(i), rgb[0], rgb[1], rgb[2]);
        }
        Delay(5);
    }
}

void DrawNameScreen() {
    const FontKind kind = GameFontKind();
    CopyBuffer(BackdropBuffer, DrawBuffer);
    SetTextPos(30, 30);
    SetColorRamp(63);
    DrawText("YOU ARE REALLY CONFUSED!-)", kind, DrawBuffer);
    SetColorRamp(53);
    DrawText("GIMME YOUR NAME:" + TypedName, kind, DrawBuffer);
    CopyBuffer(DrawBuffer, VgaScreen);
}

}  // namespace

NameKey ReadNameKey() {
    NameKey key{0, NoNameKey};
    for (const NameKey& k : NameKeyMap)
        if (KeyHeld(k.scanCode)) key = k;
    return key;
}

void ApplyNameKey(uint8_t code) {
    if (code == NoNameKey) return;
    if (code == NameBackspace) {
        if (!TypedName.empty()) TypedName.pop_back();
    } else if (TypedName.size() < MaxTypedName) {
        TypedName.push_back(static_cast<char>(code));
    } else {
        TypedName.back() = static_cast<char>(code);  // the 11th place is overwritten
    }
}

void NameEntry() {
    FlashToWhite();
    SavePalette();
    FadeOut(5);
    ClearBuffer(VgaScreen, 0);
    SetGamePalette();
    SavePalette();
    BlackPalette();
    TypedName.clear();
    DrawNameScreen();
    FadeIn(5);

    GameStageBegins(GameStage::NameEntry);
    do {
        if (AltXHeld()) Farewell();
        const NameKey key = ReadNameKey();
        if (key.code == NoNameKey) continue;  // to the Enter test at the end of the pass
        ApplyNameKey(key.code);
        DrawNameScreen();
        WaitRetrace();
        // One character per press: only the key that gave it is waited for.
        // Alt+X still leaves from here; X is a name key, so a quit pressed
        // within a pass would otherwise type an X and be missed.
        while (KeyHeld(key.scanCode))
            if (AltXHeld()) Farewell();
    } while (!KeyHeld(Scan::Enter));
    GameStageBegins(GameStage::Other);
}
