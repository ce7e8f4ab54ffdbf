// SPDX-License-Identifier: MIT
// The game's own files, kept safe from the port's outputs: an output option
// or a script's snap or dump that names the high-score table, the title
// picture or the font, by any path (a link, "sub/..", a relative name, a
// hard link, another letter case), refuses the run before it starts.
#pragma once

#include <string>
#include <vector>

#include "app/option_table.h"
#include "pc/machine.h"

// Files by bare name (matched in any letter case, as the game's DOS finds
// them) in the folders the game reads them from.
struct OwnFiles {
    std::vector<std::string> folders;
    std::vector<std::string> names;
};

// The game's files of this run: the program's data files in the data
// folder and in the folder an installed game ships them in.
OwnFiles GameOwnFiles(const MachineOptions& options);

// Which of them writing `path` would change: "" for none, else the game's
// file as a path (its folder as given, then the name).
std::string OwnFileAt(const std::string& path, const OwnFiles& own);

// Every output of the run checked (the output options, the frames of
// --capture, the script's snap and dump): "" when none is one of the
// game's files, else the line that refuses the run, without "zelkaroo: ".
std::string CheckOutputs(const Settings& settings, const OwnFiles& own);
