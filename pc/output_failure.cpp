// SPDX-License-Identifier: MIT
// Failed outputs beside the game (output_failure.h).
#include "pc/output_failure.h"

#include <cstdio>

namespace {

bool Failed = false;

}  // namespace

void NoteOutputFailed(const std::string& message) {
    Failed = true;
    std::fprintf(stderr, "%s\n", message.c_str());
}

bool OutputFailed() {
    return Failed;
}

void ClearOutputFailures() {
    Failed = false;
}
