// SPDX-License-Identifier: MIT
// What the machine is told of the game: its files, its quit chord and its
// start speed, from the game's own headers.
#pragma once

#include "pc/machine.h"

ProgramFacts ZelkarooFacts();
