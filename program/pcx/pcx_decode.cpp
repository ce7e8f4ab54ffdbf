// SPDX-License-Identifier: MIT
// The PCX rules on bytes in memory: the header test, the palette for the DAC
// and the run-length decoding. LoadPcx feeds them from the disk; the tests
// and the fuzzer feed them straight from memory.
#include <algorithm>
#include <cstring>

#include "pc/pc.h"
#include "program/pcx/pcx.h"

namespace {

constexpr uint32_t VersionOffset = 1;
constexpr uint32_t EncodingOffset = 2;
constexpr uint32_t YminOffset = 6;
constexpr uint32_t YmaxOffset = 10;
constexpr uint32_t BytesPerLineOffset = 66;
constexpr uint8_t Version = 5;     // "version 3.0 with a palette": the 256-colour kind
constexpr uint8_t RunLength = 1;   // the only encoding PCX ever had
constexpr uint8_t RunFlag = 0xC0;  // both top bits set: a run of (b & 3Fh) copies
constexpr uint8_t RunCount = 0x3F;

static_assert(BytesPerLineOffset + 2 <= PcxHeaderBytes);
static_assert(PcxTrailerBytes == 769, "the marker byte, then 256 entries of red, green, blue");

uint16_t Word(std::span<const uint8_t> bytes, uint32_t offset) {
    return LoadLe16(bytes.data() + offset);
}

}  // namespace

std::optional<PcxHeader> ReadPcxHeader(std::span<const uint8_t> header) {
    if (header.size() < PcxHeaderBytes) return std::nullopt;
    if (header[VersionOffset] != Version || header[EncodingOffset] != RunLength)
        return std::nullopt;
    PcxHeader parsed;
    // Word arithmetic as the game did it: Ymax below Ymin wraps around.
    parsed.lines = static_cast<uint16_t>(Word(header, YmaxOffset) - Word(header, YminOffset) + 1);
    parsed.bytesPerLine = Word(header, BytesPerLineOffset);
    return parsed;
}

void PcxPaletteToDac(std::span<const uint8_t, PcxPaletteBytes> palette,
                     std::span<uint8_t, PcxPaletteBytes> dac) {
    for (uint32_t k = 0; k < PcxPaletteBytes; ++k) dac[k] = static_cast<uint8_t>(palette[k] >> 2);
}

// Lines run on: each line's counter starts at 0 and a run that passes the end
// of its line is written whole, so the next line simply begins where this one
// ended. The header's dimensions are trusted as far as the buffers go: the
// output stops at the end of `out`, and data that ends early (also a run
// byte without its value) ends the decoding.
uint32_t DecodePcx(std::span<const uint8_t> encoded, uint16_t lines, uint16_t bytesPerLine,
                   std::span<uint8_t> out) {
    const size_t end = encoded.size();
    const size_t limit = out.size();
    size_t in = 0;
    size_t at = 0;
    for (uint32_t line = 0; line < lines; ++line) {
        uint32_t counter = 0;
        while (counter < bytesPerLine) {
            if (in >= end || at >= limit) return static_cast<uint32_t>(at);
            const uint8_t b = encoded[in];
            if (b >= RunFlag) {
                if (in + 1 >= end) return static_cast<uint32_t>(at);
                const uint32_t count = b & RunCount;
                const size_t room = std::min<size_t>(count, limit - at);
                std::memset(out.data() + at, encoded[in + 1], room);
                at += room;
                counter += count;
                in += 2;
            } else {
                out[at++] = b;
                ++counter;
                ++in;
            }
        }
    }
    return static_cast<uint32_t>(at);
}

PcxLoadResult LoadPcxBytes(std::span<const uint8_t> file, std::span<uint8_t, PcxPaletteBytes> dac,
                           std::span<uint8_t> out) {
    const auto header = ReadPcxHeader(file.first(std::min<size_t>(file.size(), PcxHeaderBytes)));
    if (!header) return {PcxLoad::Unsuitable, 0};
    if (file.size() < PcxTrailerBytes) return {PcxLoad::ShortData, 0};
    const size_t markerAt = file.size() - PcxTrailerBytes;
    if (file[markerAt] != PcxPaletteMarker) return {PcxLoad::Unsuitable, 0};
    PcxPaletteToDac(file.subspan(markerAt + 1).first<PcxPaletteBytes>(), dac);
    if (markerAt < PcxHeaderBytes) return {PcxLoad::ShortData, 0};
    const auto encoded = file.subspan(PcxHeaderBytes, markerAt - PcxHeaderBytes);
    return {PcxLoad::Loaded, DecodePcx(encoded, header->lines, header->bytesPerLine, out)};
}
