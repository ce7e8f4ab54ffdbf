// SPDX-License-Identifier: MIT
// Whether the console's copy has left the host's terminal in colours, kept
// where a signal handler can read it: a signal that ends the program at once
// (SIGQUIT, the alarm after an ignored SIGTERM) resets them first.
#pragma once

void SetTerminalInColours(bool colours);
// Async-signal-safe: ends the terminal's colours if the copy left it in them.
void RestoreTerminalFromSignal();
