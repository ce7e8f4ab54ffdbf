// SPDX-License-Identifier: MIT
// The program's interrupt routines and the handlers behind INT 2Fh.
#pragma once

#include <cstdint>

#include "pc/pc.h"

InterruptRoutine RoutineAt(FarPointer address);
// A routine of the BIOS ROM, found at its ROM address.
void SetBiosRoutine(FarPointer address, InterruptRoutine routine);
// INT 2Fh function `function` (AH) goes to `handler` (nullptr: nobody answers).
using MultiplexHandler = void (*)(Registers&);
void SetMultiplexHandler(uint8_t function, MultiplexHandler handler);
// Power-on: no INT 2Fh handler installed (the program's routines keep their
// addresses).
void ResetInterrupts();
