// SPDX-License-Identifier: MIT
// Putting the VGA's picture into the window, for the window backend.
//
// Two ways, chosen when the window opens:
//  - without a GPU (or with SDL_FRAMEBUFFER_ACCELERATION=0), the picture is scaled by our own
//  scaler (scale.h)
//    straight into the window's surface, and only the screen's rectangle is
//    sent to the display; the black bars are drawn when the window's size
//    changes. SDL's software renderer would scale, clear and copy the whole
//    window on every present, several times the work.
//  - with a GPU (or a renderer the player asked SDL for by
//    SDL_RENDER_DRIVER), SDL's renderer scales a texture of the picture,
//    nearest neighbour (sharp: nearest by whole numbers into a texture, then
//    linear; the CRT look: sharp, with its weights blended over), with vsync
//    where a GPU offers it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/common/scale.h"

struct SDL_Window;

struct PresentSettings {
    bool integerScale = false;
    Scaler scaler = Scaler::Sharp;
};

class Presenter {
  public:
    virtual ~Presenter() = default;
    // Shows width x height pixels (0xFFRRGGBB) on the 4:3 screen in the
    // window. relayout: the window was resized, exposed or restored, so the
    // bars are drawn again too. False when nothing could be drawn.
    virtual bool Show(const uint32_t* pixels, int width, int height, bool relayout) = 0;
    // The presents wait for the display's refresh.
    virtual bool VSync() const = 0;
    // "surface" or SDL's name of the renderer, for the reports.
    virtual std::string Name() const = 0;
};

// Clears the window to black. Nullptr (with SDL's error set) when neither way
// works in this window.
std::unique_ptr<Presenter> CreatePresenter(SDL_Window* window, const PresentSettings& settings);
