// SPDX-License-Identifier: MIT
// PNG files through libpng.
#pragma once

#include <string>

#include "indexed_image.h"

// A paletted PNG (1, 2, 4 or 8 bits) with its indices and palette exactly as
// stored. `paletted` is false for any other kind, with nothing read.
bool ReadPalettedPng(const std::string& path, IndexedImage& image, bool& paletted,
                     std::string& error);
// Any PNG as 8-bit red, green, blue; transparent parts over black.
bool ReadRgbPng(const std::string& path, RgbImage& image, std::string& error);
// A paletted PNG with image.colours palette entries (host/common/png.h).
bool WritePalettedPng(const std::string& path, const IndexedImage& image, std::string& error);
