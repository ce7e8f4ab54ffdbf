// SPDX-License-Identifier: MIT
// The PCX loader on arbitrary bytes, twice over: once as a whole file
// (header, marker and palette at the end, then the decoding into a picture
// of exactly 64000 bytes, so that AddressSanitizer sees any write past it),
// and once as bare run-length data with the line count and line length
// taken from its first four bytes. A refused file must leave the palette
// and the picture as they were; nothing may be written past the picture.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "program/pcx/pcx.h"

namespace {

constexpr uint8_t Untouched = 0xEE;

const std::vector<uint8_t>& UntouchedPicture() {
    static const std::vector<uint8_t> picture(PictureBytes, Untouched);
    return picture;
}

void TryFile(std::span<const uint8_t> file) {
    std::array<uint8_t, PcxPaletteBytes> dac;
    dac.fill(Untouched);
    const auto picture = std::make_unique<uint8_t[]>(PictureBytes);
    std::memset(picture.get(), Untouched, PictureBytes);
    const std::span<uint8_t> out(picture.get(), PictureBytes);

    const PcxLoadResult result = LoadPcxBytes(file, dac, out);
    if (result.written > PictureBytes) std::abort();
    const bool dacUntouched =
        std::all_of(dac.begin(), dac.end(), [](uint8_t b) { return b == Untouched; });
    const bool dacSet = std::all_of(dac.begin(), dac.end(), [](uint8_t b) { return b <= 63; });
    // Refused: untouched. Loaded: 6-bit values. Short data: either, as the
    // palette comes before the data.
    if (result.status == PcxLoad::Unsuitable && !dacUntouched) std::abort();
    if (result.status == PcxLoad::Loaded && !dacSet) std::abort();
    if (result.status == PcxLoad::ShortData && !dacUntouched && !dacSet) std::abort();
    // Exactly `written` bytes from the start of the picture, and nothing
    // at all unless it loaded.
    const uint32_t written = result.status == PcxLoad::Loaded ? result.written : 0;
    if (result.status != PcxLoad::Loaded && result.written != 0) std::abort();
    if (std::memcmp(out.data() + written, UntouchedPicture().data(), PictureBytes - written) != 0) {
        std::abort();
    }
}

void TryData(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4) return;
    const auto lines = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    const auto bytesPerLine = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
    const auto picture = std::make_unique<uint8_t[]>(PictureBytes);
    const uint32_t written =
        DecodePcx(bytes.subspan(4), lines, bytesPerLine, std::span(picture.get(), PictureBytes));
    if (written > PictureBytes || written > uint32_t{lines} * (bytesPerLine + 63u)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    TryFile(bytes);
    TryData(bytes);
    return 0;
}
