// Scaling the VGA's picture into the window.
//
// Both pictures of the VGA fill a 4:3 screen: 320x200 with pixels 5:6, the
// 720x400 text screen with pixels 20:27. PlaceScreen puts that screen in the
// window at the largest size that fits (or the largest whole multiple of
// 320x240), centred, with black bars on the spare sides. A Scaler then fills
// the screen's rectangle from the picture.
//
// Every way of scaling is one function of the same shape (ScaleFunction);
// the window's scaling setting names one, and ScaleFunctionFor answers it.
// A new way is one more enumerator and one more function beside Nearest.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// Where the 4:3 screen goes in a window of outWidth x outHeight pixels.
ScreenRect PlaceScreen(int outWidth, int outHeight, bool integerScale);

// A picture of 0xFFRRGGBB pixels, rows packed.
struct SourcePicture {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0;
};

// Where a scaler writes: width x height pixels, rows `pitch` pixels apart.
struct TargetPixels {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    size_t pitch = 0;
};

enum class Scaler : uint8_t {
    // Each target pixel takes the picture's pixel under its centre: sharp,
    // with rows and columns of slightly unequal width where the scale is not
    // a whole number.
    Nearest,
};

using ScaleFunction = void (*)(const SourcePicture& from, const TargetPixels& to);

void ScaleNearest(const SourcePicture& from, const TargetPixels& to);

ScaleFunction ScaleFunctionFor(Scaler scaler);
