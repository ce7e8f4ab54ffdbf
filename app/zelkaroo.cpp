// SPDX-License-Identifier: MIT
#include "app/zelkaroo.h"

#include "game/highscores.h"
#include "game/settings.h"
#include "game/startup.h"

// Gathers the game's constants into one ProgramFacts; the high-score file is listed in dataFiles
// but, unlike picture and font, not in shippedFiles.
ProgramFacts ZelkarooFacts() {
    ProgramFacts facts;
    facts.quitChord.assign(std::begin(QuitChord), std::end(QuitChord));
    facts.dataFiles = {HighScoreFileName, TitlePictureFileName, FontFileName};
    facts.shippedFiles = {TitlePictureFileName, FontFileName};
    facts.startSpeed = StartGameSpeed;
    return facts;
}
