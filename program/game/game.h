// SPDX-License-Identifier: MIT
// The program's main sequence: start-up, the title, the loop of games, the
// frame loop and the prompts.
#pragma once

#include <cstdint>

#include "program/game/settings.h"
#include "program/game/startup.h"

void ReadSpeedKeys();
// The whole program, from the start-up steps to the farewell.
void ZelkarooMain();
