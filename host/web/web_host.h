// SPDX-License-Identifier: MIT
// The browser's backend: the page's canvas, keys and WebAudio, in real time.
// The machine runs on the page's one thread; its waits hand the page back its
// event loop (ASYNCIFY), so keys, drawing and sound go on while it waits.
#pragma once

#include <memory>

#include "host/common/host_options.h"
#include "pc/machine.h"

std::unique_ptr<Host> CreateWebHost(const HostOptions& options);

// The drive's sound for the page's sound device (nullptr: silence).
void WebAttachAudio(AudioSource* source, int volume);
