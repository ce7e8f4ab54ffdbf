// SPDX-License-Identifier: MIT
// Headless --audio-out: the drive's sound on machine time, into a WAV file.
// Frame n of the file is what the drive played at machine time n / 44100 s,
// silence included, so a test can find the moment a track began.
#include "host/headless/audio_out.h"

#include <sndfile.h>
#ifdef _WIN32
#include <windows.h>

#include "pc/host_file.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/output_failure.h"
#include "pc/terminal_text.h"

namespace {

constexpr uint32_t ChunkFrames = 4096;

SNDFILE* File(void* file) {
    return static_cast<SNDFILE*>(file);
}

}  // namespace

bool WavRecorder::Open(const std::string& path, std::string& error) {
    Close();
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    errno = 0;
#ifdef _WIN32
    SetLastError(0);
#endif
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr) {
        int why = errno;
#ifdef _WIN32
        // libsndfile opens with Windows calls there, which leave errno alone.
        if (why == 0 && GetLastError() != 0) why = ErrnoFromWindows(GetLastError());
#endif
        // libsndfile's own words for a failed open are of its own making;
        // the system's are the ones a player knows.
        error = "--audio-out: " + path +
                ": cannot be written: " + (why != 0 ? std::strerror(why) : sf_strerror(nullptr));
        return false;
    }
    framesWritten_ = 0;
    path_ = path;
    return true;
}

void WavRecorder::Failed(const char* why) {
    NoteOutputFailed("zelkaroo: --audio-out: " + TerminalSafe(path_) + ": " + why +
                     "; the recording stops here");
}

void WavRecorder::SetVolume(int volume) {
    // The window's mixer works in 128 steps: the same steps here.
    volume_ = std::clamp(volume, 0, 100) * 128 / 100;
}

void WavRecorder::Attach(AudioSource* source) {
    source_ = source;
}

void WavRecorder::AdvanceTo(uint64_t nowNs) {
    if (file_ == nullptr) return;
    uint64_t target = nowNs * 441 / 10'000'000;  // 44100 frames a second
    int16_t buffer[2 * ChunkFrames];
    while (framesWritten_ < target) {
        auto frames =
            static_cast<uint32_t>(std::min<uint64_t>(ChunkFrames, target - framesWritten_));
        if (source_ != nullptr) {
            source_->Render(buffer, frames);
            if (volume_ != 128) {
                for (uint32_t i = 0; i < 2 * frames; ++i)
                    buffer[i] = static_cast<int16_t>(buffer[i] * volume_ / 128);
            }
        } else {
            std::fill(buffer, buffer + 2 * frames, int16_t{0});
        }
        errno = 0;
        if (sf_writef_short(File(file_), buffer, frames) != frames) {
            // The system's words (libsndfile's wrap them in its own).
            Failed(errno != 0 ? std::strerror(errno) : sf_strerror(File(file_)));
            sf_close(File(file_));
            file_ = nullptr;
            return;
        }
        framesWritten_ += frames;
    }
}

void WavRecorder::Close() {
    if (file_ == nullptr) return;
    // The header's sizes are written last.
    errno = 0;
    if (sf_close(File(file_)) != 0)
        Failed(errno != 0 ? std::strerror(errno) : sf_strerror(nullptr));
    file_ = nullptr;
}

WavRecorder::~WavRecorder() {
    Close();
}
