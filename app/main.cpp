// The program's entry point: the PC is set up on the window backend (or
// headless, when asked) and runs the game's main sequence.
#include "app/run.h"
#include "app/zelkaroo.h"
#include "game/game.h"
#include "host/sdl/window.h"

int main(int argc, char** argv) {
    SetProgramFacts(ZelkarooFacts());
    return RunMachine(argc, argv, ZelkarooMain, CreateWindowHost);
}
