// SPDX-License-Identifier: MIT
// PNG files: what the screen shows (script snapshots, captures, screenshots),
// the game's icon, and the tools' paletted pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture to make a PNG of: width x height pixels, row after row, either
// words or palette indices.
struct PngPicture {
    int width = 0;
    int height = 0;
    // 0xAARRGGBB words, written as red, green, blue (and alpha when `alpha`;
    // without it the alpha byte is not looked at).
    const uint32_t* words = nullptr;
    bool alpha = false;
    // Or: one byte a pixel, an index into `colours` red, green, blue triples
    // of `palette` (1 to 256), written as a paletted PNG with the indices
    // and the palette exactly as given, at the fewest bits a pixel (1, 2, 4
    // or 8) that hold `colours` entries.
    const uint8_t* indices = nullptr;
    const uint8_t* palette = nullptr;
    int colours = 0;
    // Compressed for speed rather than size (the same picture).
    bool fast = false;
};

// The PNG file's bytes; empty if libpng cannot make one.
std::vector<uint8_t> EncodePng(const PngPicture& picture);

// Writes the PNG through WriteHostFile (pc/host_file.h): made in memory
// first, so a failure leaves whatever was at `path` as it was. False on
// failure, with `error` "PATH: why" (the system's words for a full disk).
bool WritePng(const std::string& path, const PngPicture& picture, std::string& error);

// The screen's pictures: `pixels` (0xFFRRGGBB, width x height) as an RGB PNG.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string& error, bool fast = false);
