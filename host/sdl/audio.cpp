// SPDX-License-Identifier: MIT
// The window's sound: the CD drive's 44.1 kHz stereo stream on the SDL audio
// device. The device is opened for exactly that format and SDL converts to
// whatever the hardware wants (rate, channels, sample type). SDL pulls on its
// own audio thread; the drive guards itself for that.
#include "host/sdl/audio.h"

#include <SDL.h>

#include <algorithm>

namespace {

struct Playback {
    AudioSource* source = nullptr;
    int volume = SDL_MIX_MAXVOLUME;
};

Playback Current;
SDL_AudioDeviceID Device = 0;

void Pull(void* userdata, Uint8* stream, int bytes) {
    auto* playback = static_cast<Playback*>(userdata);
    auto* samples = reinterpret_cast<int16_t*>(stream);
    auto frames = static_cast<uint32_t>(bytes / 4);
    playback->source->Render(samples, frames);
    if (playback->volume == SDL_MIX_MAXVOLUME) return;
    for (uint32_t i = 0; i < 2 * frames; ++i)
        samples[i] = static_cast<int16_t>(samples[i] * playback->volume / SDL_MIX_MAXVOLUME);
}

}  // namespace

bool OpenWindowAudio(AudioSource* source, int volume) {
    CloseWindowAudio();
    if (source == nullptr) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    Current.source = source;
    Current.volume = std::clamp(volume, 0, 100) * SDL_MIX_MAXVOLUME / 100;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;  // 23 ms a buffer: a play request is heard that soon
    want.callback = Pull;
    want.userdata = &Current;
    SDL_AudioSpec have{};
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (Device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(Device, 0);
    return true;
}

void PauseWindowAudio(bool paused) {
    if (Device != 0) SDL_PauseAudioDevice(Device, paused ? 1 : 0);
}

void CloseWindowAudio() {
    if (Device == 0) return;
    SDL_CloseAudioDevice(Device);  // waits for a callback that is running
    Device = 0;
    Current = Playback{};
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
