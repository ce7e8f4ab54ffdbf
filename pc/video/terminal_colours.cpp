// SPDX-License-Identifier: MIT
// The terminal's colours for a signal handler (terminal_colours.h).
#include "pc/video/terminal_colours.h"

#include <unistd.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t TerminalInColours = 0;

}  // namespace

void SetTerminalInColours(bool colours) {
    TerminalInColours = colours ? 1 : 0;
}

void RestoreTerminalFromSignal() {
    // Only what a signal handler may do: one write, no stdio.
    static const char reset[] = "\x1b[0m\n";
    if (TerminalInColours) {
        ssize_t ignored = write(STDOUT_FILENO, reset, sizeof reset - 1);
        (void)ignored;
    }
}
