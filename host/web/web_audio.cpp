// SPDX-License-Identifier: MIT
// The CD drive's sound for the page: the page's sound device (WebAudio, at
// 44100 Hz) asks for each buffer between the machine's waits and takes the
// samples from here.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>

#include "host/web/web_host.h"

namespace {

AudioSource* Source = nullptr;
int Volume = 100;
// The largest buffer the page asks for at once: 4096 stereo frames.
constexpr uint32_t MaxFrames = 4096;
int16_t Samples[2 * MaxFrames];

}  // namespace

void WebAttachAudio(AudioSource* source, int volume) {
    Source = source;
    Volume = std::clamp(volume, 0, 100);
}

extern "C" {

// Where WebAudioRender leaves its samples: interleaved stereo, signed 16-bit.
EMSCRIPTEN_KEEPALIVE int16_t* WebAudioBuffer() {
    return Samples;
}

// Renders `frames` stereo frames of the drive's sound (silence without a
// drive); answers how many it rendered.
EMSCRIPTEN_KEEPALIVE uint32_t WebAudioRender(uint32_t frames) {
    frames = std::min(frames, MaxFrames);
    if (Source == nullptr) {
        std::fill(Samples, Samples + 2 * frames, int16_t{0});
        return frames;
    }
    Source->Render(Samples, frames);
    if (Volume != 100) {
        for (uint32_t i = 0; i < 2 * frames; ++i)
            Samples[i] = static_cast<int16_t>(Samples[i] * Volume / 100);
    }
    return frames;
}

}  // extern "C"
