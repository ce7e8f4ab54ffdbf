// SPDX-License-Identifier: MIT
// The DOS console's own start and end, and its copy on the host's terminal.
#pragma once

void ResetConsole(bool ansiColours);    // light grey on black; colours unless captured
void FinishConsole();                   // ends colours, flushes standard output
void ConsoleMirrorLineBreakForClear();  // the screen was cleared: start a new terminal line
