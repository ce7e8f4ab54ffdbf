// SPDX-License-Identifier: MIT
// The data folder of a replay: the demo's copies of the game's files, in
// memory. It answers the DOS file services the way the data folder does
// (names in any letter case, the same error numbers), so the game cannot
// tell; what it writes stays here and is gone at the end of the run. A file
// that could not be opened at the recording (a folder of that name, no
// permission) keeps answering the same error.
#pragma once

#include <memory>

#include "demo/demo.h"
#include "pc/dos/folder.h"

std::unique_ptr<DosFolder> MakeDemoFolder(const Demo& demo);
