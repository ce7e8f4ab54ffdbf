// SPDX-License-Identifier: MIT
// Headless --audio-out: writes, on machine time, exactly what the drive plays
// into a 44.1 kHz stereo 16-bit WAV file (through libsndfile).
#pragma once

#include <cstdint>
#include <string>

#include "pc/machine.h"

class WavRecorder {
  public:
    // A recording runs on this long past the end of the program: a drive
    // that nobody stopped goes on playing at the DOS prompt, so the tail
    // shows whether the program left the music playing.
    static constexpr uint64_t TailNs = 1'000'000'000;

    bool Open(const std::string& path, std::string& error);
    void Attach(AudioSource* source);
    // --music-volume, 0..100, as the window's sound applies it.
    void SetVolume(int volume);
    // Renders the source up to machine time `nowNs`.
    // A write that fails (a full disk) ends the recording: said once with
    // the system's reason, and the run ends with ExitCannotWrite.
    void AdvanceTo(uint64_t nowNs);
    void Close();
    ~WavRecorder();

  private:
    void Failed(const char* why);

    void* file_ = nullptr;
    std::string path_;
    AudioSource* source_ = nullptr;
    uint64_t framesWritten_ = 0;
    int volume_ = 128;  // of 128
};
