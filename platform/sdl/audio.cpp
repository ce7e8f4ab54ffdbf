// Placeholder until the CD drive's sound lands: no audio device is opened.
#include "platform/sdl/audio.h"

bool OpenWindowAudio(AudioSource*, int) { return false; }
void CloseWindowAudio() {}
