// SPDX-License-Identifier: MIT
// PNG files of what the screen shows (script snapshots, captures, screenshots).
#pragma once

#include <cstdint>
#include <string>

// Writes `pixels` (0xFFRRGGBB, width x height) as an RGB PNG; false on
// failure, with `error` "PATH: why" (the system's words for a full disk).
// `fast` compresses for speed rather than size (the same picture).
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string& error, bool fast = false);
