// Enlarging the picture for a screenshot's large copy and the captured
// frames, the way the window does it:
//
//   nearest  every pixel of the output takes the pixel under its centre; at
//            a size that is not a whole multiple, rows and columns come out
//            unevenly (200 rows in 960: 4 or 5 pixels tall).
//   sharp    first a whole-number nearest upscale (the largest that fits,
//            on each axis), then linear to the size asked for: every row
//            is equally tall, with at most one blended line where two meet.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/machine.h"

// Pixels are 0xFFRRGGBB, width x height, rows top to bottom.
std::vector<uint32_t> ScalePicture(const uint32_t* pixels, int width, int height, int outWidth,
                                   int outHeight, WindowScaler scaler = WindowScaler::Nearest);
std::vector<uint32_t> ScalePictureSharp(const uint32_t* pixels, int width, int height, int outWidth,
                                        int outHeight);

// The whole-number upscale sharp starts from: the largest multiple of
// `size` that fits in `out` (at least 1).
inline int SharpFactor(int size, int out) {
    return out >= size ? out / size : 1;
}
