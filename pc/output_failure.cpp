// SPDX-License-Identifier: MIT
// Failed outputs beside the game (output_failure.h).
#include "pc/output_failure.h"

#include <cstdio>

#include "pc/terminal_text.h"

namespace {

bool Failed = false;

}  // namespace

void NoteOutputFailed(const std::string& message) {
    Failed = true;
    std::fprintf(stderr, "%s\n", TerminalSafe(message).c_str());
}

bool OutputFailed() {
    return Failed;
}

void ClearOutputFailures() {
    Failed = false;
}
