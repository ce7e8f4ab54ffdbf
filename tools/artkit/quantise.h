// SPDX-License-Identifier: MIT
// Colour reduction for true-colour pictures.
#pragma once

#include "indexed_image.h"

// At most `colours` (1..256) colours: the exact colours when there are few
// enough, else a median cut refined by a few rounds of k-means. No dithering:
// flat areas stay flat, which also keeps the run-length data small. The
// result depends only on the input.
IndexedImage Quantise(const RgbImage& image, int colours);
