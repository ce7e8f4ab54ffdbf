// SPDX-License-Identifier: MIT
// Composing a frame of play: the score and its glow, the tail erase, the
// body, the collision test, showing the frame (wave mode too), the death flash.
#pragma once

#include <cstdint>

extern bool Crashed;
extern uint8_t WavePhase;

// The module's variables as the program is loaded (every run starts so).
void FrameLoad();
// DrawBuffer was drawn anew for a stretch of play (the first frame puts the
// score strip back); from here until the next call, only the frame's own
// steps draw into it.
void PlayStretchBegins();
void DrawScore();
void ScoreGlow();
void TailErase();
void DrawBody();
void CheckCollision();
void ShowFrame();
void DeathFlash();
