// The 256-colour PCX title picture: palette into the DAC, pixels into a buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "vga/vga.h"

// Reads the file and loads it: quiet on an unsuitable file or too little
// memory, fatal (run-time error) on a failing file operation.
void LoadPcx(std::string_view fileName, BufferSegment target);

// The decoding rule on bytes already in memory: run-length data into `out`,
// `lines` lines of `bytesPerLine` bytes, never writing past `out` nor reading
// past `encoded`. Returns the number of bytes written.
uint32_t DecodePcx(std::span<const uint8_t> encoded, uint16_t lines, uint16_t bytesPerLine,
                   std::span<uint8_t> out);
