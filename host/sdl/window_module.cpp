// SPDX-License-Identifier: MIT
// The entry of the window as a module (zelkaroo-window.so): the game loads
// it only when it opens a window, so that a headless run, --help and every
// tool run never load SDL and the libraries it stands on.
#include <cstdio>
#include <string>

#include "host/sdl/window.h"

extern "C" __attribute__((visibility("default"))) Host* ZelkarooWindowModuleCreate(
    const char* build, const HostOptions* options, const WindowProgramStart* start, char* why) {
    // Its classes and the game's must be the same: a module of another build
    // (a stale file beside a newer game) is refused, never run.
    const std::string mine = WindowModuleBuild();
    if (!build || mine != build) {
        std::snprintf(why, 200, "it is of another build (%s) than the game (%s)", mine.c_str(),
                      build ? build : "?");
        return nullptr;
    }
    SetWindowProgramStart(*start);
    return CreateWindowHost(*options).release();
}
