// SPDX-License-Identifier: MIT
// maketestdisc: test discs whose tracks are tones of different pitch, and a
// listener for the recordings the game makes of them (--audio-out).
//
//   maketestdisc cue DIR     DIR/disc.cue + DIR/disc.bin: a data track 1,
//                            then three audio tracks (the second with a
//                            two-second INDEX 00 pause in front)
//   maketestdisc folder DIR  DIR/track01.flac .. track03.flac
//   maketestdisc tone WAV FROM LENGTH
//                            the pitch in Hz (to 10 Hz) of the left channel
//                            from FROM for LENGTH seconds, or "silence"
//
// cue and folder print the disc's table of contents, one line a track:
// "track N address A tone F" (A in sectors from 00:00.00, F 0 for data).
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int SectorFrames = 588;
constexpr int TrackSeconds = 10;
constexpr int Tones[] = {440, 660, 880};

std::vector<int16_t> Tone(int hz, int seconds) {
    std::vector<int16_t> samples(2 * size_t(Rate) * seconds);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        double v = 0.5 * std::sin(2 * std::numbers::pi * hz * double(i) / Rate);
        samples[2 * i] = samples[2 * i + 1] = int16_t(std::lround(v * 32767));
    }
    return samples;
}

bool WriteAll(std::FILE* f, const void* data, size_t bytes) {
    return std::fwrite(data, 1, bytes, f) == bytes;
}

int MakeCue(const std::string& dir) {
    std::FILE* bin = std::fopen((dir + "/disc.bin").c_str(), "wb");
    if (bin == nullptr) {
        std::perror((dir + "/disc.bin").c_str());
        return 1;
    }
    // Track 1: 4 s of data sectors (a pattern that would be loud if played).
    std::vector<uint8_t> data(size_t(300) * 2352, 0x55);
    bool ok = WriteAll(bin, data.data(), data.size());
    // Track 3's two-second pause, kept in the file before its INDEX 01.
    std::vector<int16_t> pause(2 * size_t(150) * SectorFrames, 0);
    int address = 150 + 300;
    std::printf("track 1 address 150 tone 0\n");
    std::string cue =
        "REM made by maketestdisc\nTITLE \"Tones\"\nFILE \"disc.bin\" BINARY\n"
        "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    int fileSector = 300;
    auto time = [](int sectors) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", sectors / 4500, sectors / 75 % 60,
                      sectors % 75);
        return std::string(text);
    };
    for (int t = 0; t < 3; ++t) {
        char head[32];
        std::snprintf(head, sizeof head, "  TRACK %02d AUDIO\n", t + 2);
        cue += head;
        if (t == 1) {
            cue += "    INDEX 00 " + time(fileSector) + "\n";
            ok = ok && WriteAll(bin, pause.data(), pause.size() * 2);
            fileSector += 150;
            address += 150;
        }
        cue += "    INDEX 01 " + time(fileSector) + "\n";
        std::vector<int16_t> tone = Tone(Tones[t], TrackSeconds);
        ok = ok && WriteAll(bin, tone.data(), tone.size() * 2);
        std::printf("track %d address %d tone %d\n", t + 2, address, Tones[t]);
        fileSector += TrackSeconds * 75;
        address += TrackSeconds * 75;
    }
    ok = std::fclose(bin) == 0 && ok;
    std::FILE* sheet = std::fopen((dir + "/disc.cue").c_str(), "wb");
    ok = sheet != nullptr && WriteAll(sheet, cue.data(), cue.size()) && std::fclose(sheet) == 0 &&
         ok;
    if (!ok) std::fprintf(stderr, "maketestdisc: cannot write the disc in %s\n", dir.c_str());
    return ok ? 0 : 1;
}

int MakeFolder(const std::string& dir) {
    int address = 150;
    for (int t = 0; t < 3; ++t) {
        char name[32];
        std::snprintf(name, sizeof name, "/track%02d.flac", t + 1);
        SF_INFO info{};
        info.samplerate = Rate;
        info.channels = 2;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open((dir + name).c_str(), SFM_WRITE, &info);
        if (file == nullptr) {
            std::fprintf(stderr, "maketestdisc: %s%s: %s\n", dir.c_str(), name,
                         sf_strerror(nullptr));
            return 1;
        }
        std::vector<int16_t> tone = Tone(Tones[t], TrackSeconds);
        sf_count_t frames = sf_count_t(tone.size() / 2);
        bool ok = sf_writef_short(file, tone.data(), frames) == frames;
        if (sf_close(file) != 0 || !ok) {
            std::fprintf(stderr, "maketestdisc: cannot write %s%s\n", dir.c_str(), name);
            return 1;
        }
        std::printf("track %d address %d tone %d\n", t + 1, address, Tones[t]);
        address += TrackSeconds * 75;
    }
    return 0;
}

int Listen(const std::string& path, double from, double length) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "maketestdisc: %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return 1;
    }
    auto first = sf_count_t(from * info.samplerate);
    auto count = sf_count_t(length * info.samplerate);
    std::vector<int16_t> samples(size_t(std::max<sf_count_t>(count, 0)) * info.channels);
    sf_count_t got = 0;
    if (first < info.frames && sf_seek(file, first, SEEK_SET) >= 0)
        got = sf_readf_short(file, samples.data(), count);
    sf_close(file);
    if (got <= 0) {
        std::fprintf(stderr, "maketestdisc: %s holds nothing at %.3f s\n", path.c_str(), from);
        return 1;
    }
    double energy = 0;
    for (sf_count_t i = 0; i < got; ++i) {
        double s = samples[size_t(i) * info.channels];
        energy += s * s;
    }
    double rms = std::sqrt(energy / double(got));
    if (rms < 8) {
        std::puts("silence");
        return 0;
    }
    // Swings through zero, with a margin so that noise near zero does not count.
    int swings = 0, side = 0;
    for (sf_count_t i = 0; i < got; ++i) {
        int16_t s = samples[size_t(i) * info.channels];
        int now = s > rms / 2 ? 1 : s < -rms / 2 ? -1 : 0;
        if (now != 0 && now != side) {
            if (side != 0) ++swings;
            side = now;
        }
    }
    double hz = swings / 2.0 / (double(got) / info.samplerate);
    std::printf("%ld\n", std::lround(hz / 10) * 10);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "cue" && argc == 3) return MakeCue(argv[2]);
    if (command == "folder" && argc == 3) return MakeFolder(argv[2]);
    if (command == "tone" && argc == 5)
        return Listen(argv[2], std::atof(argv[3]), std::atof(argv[4]));
    std::fputs("usage: maketestdisc cue DIR | folder DIR | tone WAV FROM LENGTH\n", stderr);
    return 64;
}
