// SPDX-License-Identifier: MIT
// The program's entry point: the PC is set up on the window backend (or
// headless, when asked; a build without the window runs only with
// --headless) and runs the game's main sequence.
#include "app/run.h"
#include "app/zelkaroo.h"
#include "program/game/game.h"

#ifdef ZELKAROO_HAVE_WINDOW
#include "host/sdl/window.h"
constexpr WindowHostFactory Window = CreateWindowHost;
#else
constexpr WindowHostFactory Window = nullptr;
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

// Standard output and error carry exactly the bytes written (no CR before
// each LF, so the console text and the replays' output are those of every
// other machine), the console shows them as UTF-8 (the DOS console's CP437
// arrives converted) and understands the ANSI colours.
void PrepareConsole() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE console = GetStdHandle(which);
        DWORD mode = 0;
        if (GetConsoleMode(console, &mode))
            SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}
#else
void PrepareConsole() {}
#endif

int main(int argc, char** argv) {
    PrepareConsole();
    SetProgramFacts(ZelkarooFacts());
    return RunMachine(argc, argv, ZelkarooMain, Window);
}
