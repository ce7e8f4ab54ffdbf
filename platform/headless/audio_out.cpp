// Placeholder until the CD drive's sound lands: records nothing.
#include "platform/headless/audio_out.h"

bool WavRecorder::Open(const std::string&, std::string&) { return true; }
void WavRecorder::Attach(AudioSource* source) { source_ = source; }
void WavRecorder::AdvanceTo(uint64_t) {}
void WavRecorder::Close() {}
WavRecorder::~WavRecorder() { Close(); }
