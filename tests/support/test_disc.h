// SPDX-License-Identifier: MIT
// Small discs for the CD tests, written at test time: tones in raw BIN
// sectors or in any format libsndfile writes, CUE sheets beside them, and a
// temporary folder that cleans up after itself.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

struct TestFolder {
    TestFolder() {
        char pattern[] = "/tmp/zelkaroo-cd-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TestFolder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Stereo frames of a tone (left and right alike); 0 Hz is silence.
inline std::vector<int16_t> ToneFrames(double hz, uint64_t frames, int rate = 44100) {
    std::vector<int16_t> samples(2 * frames);
    for (uint64_t i = 0; i < frames; ++i) {
        double v = hz == 0 ? 0 : 0.5 * std::sin(2 * std::numbers::pi * hz * double(i) / rate);
        samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(std::lround(v * 32767));
    }
    return samples;
}

inline bool WriteBytes(const std::string& path, const void* data, size_t bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(data, 1, bytes, f) == bytes;
    return std::fclose(f) == 0 && ok;
}

inline bool WriteText(const std::string& path, const std::string& text) {
    return WriteBytes(path, text.data(), text.size());
}

// A file of `frames` frames of a tone in a libsndfile format.
inline bool WriteSoundFile(const std::string& path, int format, double hz, uint64_t frames,
                           int rate = 44100, int channels = 2) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    std::vector<int16_t> stereo = ToneFrames(hz, frames, rate);
    std::vector<int16_t> samples;
    for (uint64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) samples.push_back(stereo[2 * i]);
    bool ok = false;
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        // libsndfile 1.2.0 puts clicks and gaps into MP3s it encodes from
        // 16-bit samples or at its default level; from floats at the highest
        // bit rate they come out clean.
        double level = 0.0;
        sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
        std::vector<float> floats(samples.begin(), samples.end());
        for (float& f : floats) f /= 32768.0f;
        ok = sf_writef_float(file, floats.data(), sf_count_t(frames)) == sf_count_t(frames);
    } else {
        ok = sf_writef_short(file, samples.data(), sf_count_t(frames)) == sf_count_t(frames);
    }
    return sf_close(file) == 0 && ok;
}

// Pitch of the left channel by counting swings through zero, with a margin
// so that a lossy codec's noise near zero does not count; 0 for silence.
inline double PitchOf(const int16_t* stereo, uint64_t frames, int rate = 44100) {
    double energy = 0;
    for (uint64_t i = 0; i < frames; ++i) energy += double(stereo[2 * i]) * stereo[2 * i];
    double rms = std::sqrt(energy / double(frames));
    if (rms < 8) return 0;
    int swings = 0;
    int side = 0;
    for (uint64_t i = 0; i < frames; ++i) {
        int now = stereo[2 * i] > rms / 2 ? 1 : stereo[2 * i] < -rms / 2 ? -1 : 0;
        if (now != 0 && now != side) {
            if (side != 0) ++swings;
            side = now;
        }
    }
    return swings / 2.0 / (double(frames) / rate);
}
