// SPDX-License-Identifier: MIT
// The drive's sound: one second of CD audio rendered from a disc, the work
// the window's audio thread does every second of music. Reported as a
// fraction of real time (bytes_per_second / 176400 = times faster than
// playback), beside a memcpy of the same 176400 bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pc/cd/cd_disc.h"
#include "pc/cd/cd_drive.h"
#include "tests/support/test_disc.h"

namespace {

constexpr uint32_t SecondFrames = 44100;

void RenderDisc(benchmark::State& state, int format, int rate, const char* file) {
    TestFolder folder;
    bool written = false;
    if (format == 0) {  // a raw image of CD sectors
        std::vector<int16_t> tone = ToneFrames(440, uint64_t(rate) * 30);
        written = WriteBytes(folder / file, tone.data(), tone.size() * 2);
    } else {
        written = WriteSoundFile(folder / file, format, 440, uint64_t(rate) * 30, rate);
    }
    if (!written) {
        state.SkipWithError("libsndfile cannot write the track");
        return;
    }
    std::string error;
    std::unique_ptr<CdDisc> disc = LoadCdDisc(folder.path, error);
    if (!disc) {
        state.SkipWithError(error.c_str());
        return;
    }
    int32_t leadOut = disc->Layout().leadOut;
    CdDriveSettings settings;
    CdDrive drive(std::move(disc), settings);
    std::vector<int16_t> out(2 * SecondFrames);
    drive.Play(150, leadOut);
    int second = 0;
    for (auto _ : state) {
        if (++second == 28) {  // go round before the end of the track
            drive.Play(150, leadOut);
            second = 0;
        }
        drive.Render(out.data(), SecondFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SecondFrames * 4);
}

void BM_CdSecondFromBin(benchmark::State& state) {
    RenderDisc(state, 0, 44100, "track01.bin");
}
void BM_CdSecondFromWave(benchmark::State& state) {
    RenderDisc(state, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, "track01.wav");
}
void BM_CdSecondFromFlac(benchmark::State& state) {
    RenderDisc(state, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, "track01.flac");
}
void BM_CdSecondFromOggVorbis(benchmark::State& state) {
    RenderDisc(state, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, "track01.ogg");
}
void BM_CdSecondFromOpusResampled(benchmark::State& state) {
    RenderDisc(state, SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, "track01.opus");
}

void BM_CdSecondMemcpy(benchmark::State& state) {
    std::vector<int16_t> from(2 * SecondFrames, 1), to(2 * SecondFrames);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SecondFrames * 4);
}

}  // namespace

BENCHMARK(BM_CdSecondFromBin);
BENCHMARK(BM_CdSecondFromWave);
BENCHMARK(BM_CdSecondFromFlac);
BENCHMARK(BM_CdSecondFromOggVorbis);
BENCHMARK(BM_CdSecondFromOpusResampled);
BENCHMARK(BM_CdSecondMemcpy);
