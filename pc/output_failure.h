// SPDX-License-Identifier: MIT
// Outputs the player asked for beside the game (--trace, --cd-log) that
// failed on the way. The game plays on without them; the run says so once
// each on standard error and ends with ExitCannotWrite instead of 0.
#pragma once

#include <string>

// The message goes to standard error; the run is marked.
void NoteOutputFailed(const std::string& message);
// Whether one failed since the last ClearOutputFailures (each machine start).
bool OutputFailed();
void ClearOutputFailures();
