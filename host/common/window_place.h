// SPDX-License-Identifier: MIT
// Where the window opens: its display, size and place, from the desktop's
// displays and what the player asked for (or the config file remembered).
// A function of plain values, so that every case is a test.
#pragma once

#include <vector>

#include "host/common/scale.h"

struct WindowDisplay {
    ScreenRect bounds;  // the display on the desktop
    ScreenRect usable;  // less its panels (the bounds where the desktop says none)
};

struct WindowRequest {
    int display = 0;            // wanted; one that is gone means the primary (0)
    int width = 0, height = 0;  // 0: the largest multiple of 320x240 that fits
    bool placed = false;        // x, y given (the frame's top left); else centred
    int x = 0, y = 0;
};

struct WindowPlace {
    int display = 0;
    int width = 0, height = 0;
    bool centred = true;  // else the frame's top left at x, y
    int x = 0, y = 0;
};

// Room left on the desktop for the window's title bar and frame.
inline constexpr int WindowDecorationWidth = 32, WindowDecorationHeight = 64;

// A remembered place is kept where the whole window (its inside, its frame
// aside) lies on one display; else it is moved onto the wanted display, as
// little as it takes. No display at all: a 1024x768 desktop.
WindowPlace PlaceWindow(const std::vector<WindowDisplay>& displays, const WindowRequest& request);
