// SPDX-License-Identifier: MIT
// The game's PCX flavour: version 5, run-length encoded, 8 bits in one plane,
// the 256-colour palette at the end behind its marker byte 12.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "indexed_image.h"

// Encodes the picture. Runs stop at the end of each line (as every PCX
// writer does; the game's decoder would also take runs that carry on).
std::vector<uint8_t> EncodePcx(const IndexedImage& image);

// Reads a 256-colour PCX of any size the way the game decodes it; false with
// the reason for files the game could not show as they are meant.
bool DecodePcxFile(const std::vector<uint8_t>& file, IndexedImage& image, std::string& error);
