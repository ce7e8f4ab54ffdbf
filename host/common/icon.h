// SPDX-License-Identifier: MIT
// The game's icon: a red and yellow worm curled round a pill on a tile of
// the title picture's sunset and grid floor. Drawn here from a handful of
// numbers, so the window, the desktop's icon files and the SVG all come from
// one drawing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The icon at size x size pixels, 0xAARRGGBB, rows top to bottom
// (transparent outside the tile's rounded corners).
std::vector<uint32_t> DrawIcon(int size);

// The same drawing as an SVG document.
std::string IconSvg();
