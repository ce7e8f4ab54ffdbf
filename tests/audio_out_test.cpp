// SPDX-License-Identifier: MIT
// --audio-out: the drive's sound into a WAV file on machine time, at the
// --music-volume the window would play it.
#include "host/headless/audio_out.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

// A constant level on both channels.
class Level final : public AudioSource {
  public:
    explicit Level(int16_t value) : value_(value) {}
    void Render(int16_t* out, uint32_t frames) override {
        // Frames are interleaved left and right, so a buffer for `frames` frames holds twice as
        // many samples.
        for (uint32_t i = 0; i < 2 * frames; ++i) out[i] = value_;
    }

  private:
    int16_t value_;
};

std::vector<int16_t> Recorded(int volume, int16_t level) {
    // The process id in the name keeps test processes running side by side from writing each
    // other's file.
    auto path = std::filesystem::temp_directory_path() /
                ("zelkaroo-audio-out-" + std::to_string(::getpid()) + ".wav");
    Level source(level);
    {
        // The recorder lives in its own block inside that of `source`, so the source outlives it,
        // and the file is closed before libsndfile opens it.
        WavRecorder recorder;
        std::string error;
        EXPECT_TRUE(recorder.Open(path.string(), error)) << error;
        recorder.SetVolume(volume);
        recorder.Attach(&source);
        recorder.AdvanceTo(10'000'000);  // 10 ms: 441 frames
        recorder.Close();
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.string().c_str(), SFM_READ, &info);
    std::vector<int16_t> samples(static_cast<size_t>(info.frames) * 2);
    sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    std::filesystem::remove(path);
    return samples;
}

TEST(AudioOut, TheMusicVolumeAppliesAsInTheWindow) {
    // The window's mixer has 128 steps: volume V is V * 128 / 100 of them.
    const struct {
        int volume;
        // Volume 30 gives 30 * 128 / 100 = 38 steps, and -1000 * 38 / 128 = -296.875 is heard as
        // -296: the result is cut toward zero, where an arithmetic shift would give -297. Volume
        // 75 gives 96 steps, and 32767 * 96 / 128 is cut to 24575.
        int16_t level, heard;
    } cases[] = {
        {100, 20000, 20000}, {100, -32768, -32768}, {50, 20000, 10000},
        {0, 20000, 0},       {30, -1000, -296},     {75, 32767, 24575},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", level " << c.level);
        std::vector<int16_t> samples = Recorded(c.volume, c.level);
        // 441 frames of two samples each.
        ASSERT_EQ(samples.size(), 882u);
        for (int16_t s : samples) ASSERT_EQ(s, c.heard);
    }
}

TEST(AudioOut, AFileThatCannotBeMadeSaysWhyInTheSystemsWords) {
    WavRecorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.Open("/nonexistent-folder/sound.wav", error));
    EXPECT_EQ(error,
              "--audio-out: /nonexistent-folder/sound.wav: cannot be written: No such file or "
              "directory");
}

}  // namespace
