// SPDX-License-Identifier: MIT
// The program's entry point: the PC is set up on the window backend (or
// headless, when asked; a build without the window runs only with
// --headless) and runs the game's main sequence.
#include "app/run.h"
#include "app/zelkaroo.h"
#include "game/game.h"

#ifdef ZELKAROO_HAVE_WINDOW
#include "host/sdl/window.h"
constexpr WindowHostFactory Window = CreateWindowHost;
#else
constexpr WindowHostFactory Window = nullptr;
#endif

int main(int argc, char** argv) {
    SetProgramFacts(ZelkarooFacts());
    return RunMachine(argc, argv, ZelkarooMain, Window);
}
