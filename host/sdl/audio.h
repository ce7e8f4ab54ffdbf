// SPDX-License-Identifier: MIT
// The window's sound: the SDL audio device playing an AudioSource.
#pragma once

#include "pc/machine.h"

// Opens the device (44.1 kHz stereo source, resampled by SDL) and starts
// pulling from the source; false when no device opens (the game then runs
// silently; the caller says so once). volume is 0..100.
bool OpenWindowAudio(AudioSource* source, int volume);
void CloseWindowAudio();
// While the game is paused the device pulls nothing, so the drive's clock
// (its sound device's progress) stands still with the machine and the music
// goes on where it stopped.
void PauseWindowAudio(bool paused);
