// SPDX-License-Identifier: MIT
// The program's main sequence: start-up, the title, the loop of games, the
// frame loop and the prompts.
#pragma once

#include <cstdint>

#include "program/game/settings.h"
#include "program/game/startup.h"

void ReadSpeedKeys();
// Every variable of the program as DOS loads it: the machine has this done
// at each start, so that a run after others in one process (a replay
// server, a benchmark) begins exactly as a fresh process does.
void ZelkarooLoad();
// The whole program, from the start-up steps to the farewell.
void ZelkarooMain();
