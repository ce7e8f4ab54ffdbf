// SPDX-License-Identifier: MIT
#include "app/zelkaroo.h"

#include "program/game/game.h"
#include "program/game/highscores.h"
#include "program/game/settings.h"
#include "program/game/startup.h"

// Gathers the game's constants and load function into one record for the machine; the high score
// file counts as data but not as shipped.
ProgramFacts ZelkarooFacts() {
    ProgramFacts facts;
    facts.quitChord.assign(std::begin(QuitChord), std::end(QuitChord));
    facts.dataFiles = {HighScoreFileName, TitlePictureFileName, FontFileName};
    facts.shippedFiles = {TitlePictureFileName, FontFileName};
    facts.startSpeed = StartGameSpeed;
    facts.load = ZelkarooLoad;
    return facts;
}
