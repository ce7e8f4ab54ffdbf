// SPDX-License-Identifier: MIT
// PNG files of what the screen shows (script snapshots, captures, screenshots).
#pragma once

#include <cstdint>
#include <string>

// Writes `pixels` (0xFFRRGGBB, width x height) as an RGB PNG; false on failure.
// `fast` compresses for speed rather than size (the same picture).
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              bool fast = false);
