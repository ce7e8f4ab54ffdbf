// SPDX-License-Identifier: MIT
// Composing a frame of play: the score and its glow, the tail erase, the
// body, the collision test, showing the frame (wave mode too), the death flash.
#pragma once

#include <cstdint>

extern bool Crashed;
extern uint8_t WavePhase;

// The module's variables as the program is loaded (every run starts so).
void FrameLoad();
void DrawScore();
void ScoreGlow();
void TailErase();
void DrawBody();
void CheckCollision();
void ShowFrame();
void DeathFlash();
