// SPDX-License-Identifier: MIT
// The headless --audio-out where no sound file library is linked (the
// browser build): a recording is refused with one line, and the machine runs
// on without it.
#include "host/headless/audio_out.h"

bool WavRecorder::Open(const std::string& path, std::string& error) {
    error = path + ": no WAV recordings in the browser";
    return false;
}
void WavRecorder::SetVolume(int volume) {
    volume_ = volume;
}
void WavRecorder::Attach(AudioSource* source) {
    source_ = source;
}
void WavRecorder::AdvanceTo(uint64_t /*nowNs*/) {}
void WavRecorder::Failed(const char* /*why*/) {}
void WavRecorder::Close() {
    file_ = nullptr;
    framesWritten_ = 0;
}
WavRecorder::~WavRecorder() = default;
