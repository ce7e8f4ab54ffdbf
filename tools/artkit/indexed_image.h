// SPDX-License-Identifier: MIT
// A picture of colour indices with its palette of 8-bit red, green, blue:
// what a paletted PNG and a 256-colour PCX both hold.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;         // width * height indices, rows top to bottom
    std::array<uint8_t, 768> palette{};  // entry i at 3i (red), 3i + 1, 3i + 2
    int colours = 256;                   // palette entries in use (PNG's PLTE length)
};

// A true-colour picture: width * height pixels of red, green, blue.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
