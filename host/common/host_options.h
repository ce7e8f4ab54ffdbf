// SPDX-License-Identifier: MIT
// What the backends read: the window's settings (the config file's
// [window], [keys] and [pad]), the sound's volume, and the headless run's
// script and outputs. The machine never sees these; the app fills them in
// from the command line and the config file and hands them to the backend
// it chooses.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// How the window enlarges the picture (host/common/scale.h has the ways).
enum class Scaler : uint8_t {
    // Each target pixel takes the picture's pixel under its centre: sharp,
    // with rows and columns of slightly unequal width where the scale is not
    // a whole number.
    Nearest,
    // Nearest by the largest whole number that fits (on each axis), then
    // linear to the target's size: every row and column as tall and wide as
    // the next, with one blended line where two meet.
    Sharp,
    // Sharp, then the look of a picture tube: each picture row a scanline,
    // darker where two rows meet, and the faint red, green and blue stripes
    // of the tube's mask. The window's own look: screenshots and captures
    // are sharp.
    Crt,
};

inline constexpr int FarewellUntilKey = -1;
inline constexpr int MaxFarewellMs = 3'600'000;

struct HostOptions {
    bool headless = false;            // no window and no sound, on virtual time
    int musicVolume = 100;            // 0..100, in the window and in the WAV
    std::string screenshotDir = ".";  // where F12 and a script's snap go

    // The window.
    bool fullscreen = false;
    Scaler scaler = Scaler::Sharp;
    bool integerScale = false;
    int windowWidth = 0, windowHeight = 0;  // 0: fit the display
    bool windowPlaced = false;              // else centred
    int windowX = 0, windowY = 0;
    int display = 0;  // where the window opens (0: the primary)
    // After the farewell the window shows the last screen until a key
    // (FarewellUntilKey), for so many milliseconds, or not at all (0).
    int farewellMs = FarewellUntilKey;
    bool pauseWhenInactive = true;  // the game stops while another window has the keyboard
    // The config file's [keys] and [pad] lines (already checked), in order.
    std::vector<std::pair<std::string, std::string>> keyBindings, padBindings;
    // The config file this run read; the window writes its place back to it
    // at the end ("" for none: --no-config, headless, or no home folder).
    std::string configPath;

    // A headless run.
    std::string scriptPath;    // its keys
    std::string audioOutPath;  // the CD drive's sound as a WAV file
    // Every frame as a PNG, at one size and a fixed rate of machine time.
    std::string captureDir;
    int captureWidth = 960, captureHeight = 720;
    int captureRate = 60;
    bool captureFast = false;  // zlib's fastest level
};
