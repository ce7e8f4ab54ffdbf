// SPDX-License-Identifier: MIT
// Decoding the shipped title picture, beside a plain copy of one picture's
// 64000 bytes: the copy is the floor any decoder of a 320x200 picture stands
// on, so the ratio of the two says what the run-length rule costs.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "program/pcx/pcx.h"

namespace {

std::vector<uint8_t> ReadShippedPicture() {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(ZELKAROO_SOURCE_DIR "/data/zelkaroo.002", "rb")) {
        uint8_t chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        std::fclose(f);
    }
    return bytes;
}

void BM_DecodeShippedTitlePicture(benchmark::State& state) {
    const std::vector<uint8_t> file = ReadShippedPicture();
    std::array<uint8_t, PcxPaletteBytes> dac{};
    std::vector<uint8_t> picture(PictureBytes);
    if (LoadPcxBytes(file, dac, picture).status != PcxLoad::Loaded) {
        state.SkipWithError("data/zelkaroo.002 is missing or not a picture the game can load");
        return;
    }
    const auto header = ReadPcxHeader(file);
    const std::span<const uint8_t> encoded(file.data() + PcxHeaderBytes,
                                           file.size() - PcxHeaderBytes - PcxTrailerBytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodePcx(encoded, header->lines, header->bytesPerLine, picture));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PictureBytes);
    state.counters["encoded_bytes"] = static_cast<double>(encoded.size());
}
BENCHMARK(BM_DecodeShippedTitlePicture);

// The whole byte entry: header, marker, palette for the DAC and decoding.
void BM_LoadShippedTitlePictureFromBytes(benchmark::State& state) {
    const std::vector<uint8_t> file = ReadShippedPicture();
    std::array<uint8_t, PcxPaletteBytes> dac{};
    std::vector<uint8_t> picture(PictureBytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadPcxBytes(file, dac, picture));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PictureBytes);
}
BENCHMARK(BM_LoadShippedTitlePictureFromBytes);

void BM_CopyOnePicture(benchmark::State& state) {
    std::vector<uint8_t> from(PictureBytes, 0x5A);
    std::vector<uint8_t> to(PictureBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), PictureBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PictureBytes);
}
BENCHMARK(BM_CopyOnePicture);

}  // namespace
