// SPDX-License-Identifier: MIT
// The 256-colour PCX title picture: palette into the DAC, pixels into a buffer.
// The fields the loader uses are written down in pcx/pcx.md.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "program/vga/vga.h"

inline constexpr uint32_t PcxHeaderBytes = 128;
inline constexpr uint32_t PcxPaletteBytes = 768;
// The marker byte before the palette, and the 768 palette bytes after it.
inline constexpr uint32_t PcxTrailerBytes = 1 + PcxPaletteBytes;
inline constexpr uint8_t PcxPaletteMarker = 12;
// Below this much free heap the loader does nothing at all.
inline constexpr uint32_t PcxMemoryGuard = 65000;

// What the loader takes from the 128-byte header.
struct PcxHeader {
    uint16_t lines = 0;         // Ymax - Ymin + 1, in 16 bits
    uint16_t bytesPerLine = 0;  // decoded bytes of each line
};

// The header rules: all 128 bytes there, version 5, encoding 1 (run-length).
// nullopt for any other header.
std::optional<PcxHeader> ReadPcxHeader(std::span<const uint8_t> header);

// The file's 8-bit palette as the DAC's 6-bit entries (each byte >> 2).
void PcxPaletteToDac(std::span<const uint8_t, PcxPaletteBytes> palette,
                     std::span<uint8_t, PcxPaletteBytes> dac);

// Reads the file and loads it: quiet on an unsuitable file or too little
// memory, fatal (run-time error) on a failing file operation.
void LoadPcx(std::string_view fileName, BufferSegment target);

// The decoding rule on bytes already in memory: run-length data into `out`,
// `lines` lines of `bytesPerLine` bytes, never writing past `out` nor reading
// past `encoded`. Returns the number of bytes written.
uint32_t DecodePcx(std::span<const uint8_t> encoded, uint16_t lines, uint16_t bytesPerLine,
                   std::span<uint8_t> out);

// The whole loader on a file already in memory, step for step as LoadPcx
// takes it from the disk (without the memory guard): the header, the marker
// and palette at the end, the palette for the DAC, then the decoding.
enum class PcxLoad : uint8_t {
    Loaded,      // `dac` and `out` hold the picture (`written` bytes of it)
    Unsuitable,  // refused; `dac` and `out` untouched
    ShortData,   // the file ends before its marker or its data (LoadPcx: run-time error
                 // 100); when only the data is short, `dac` already holds the palette
};
struct PcxLoadResult {
    PcxLoad status = PcxLoad::Unsuitable;
    uint32_t written = 0;
};
PcxLoadResult LoadPcxBytes(std::span<const uint8_t> file, std::span<uint8_t, PcxPaletteBytes> dac,
                           std::span<uint8_t> out);
