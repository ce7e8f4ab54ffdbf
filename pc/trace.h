// SPDX-License-Identifier: MIT
// The host file behind --trace. Game code hands it finished lines; the file
// itself lives on the host, outside the emulated PC and its DOS.
#pragma once

#include <string>
#include <string_view>

// Opens the --trace file of the running machine's options. False when no
// trace was asked for, or when the file cannot be written (said once on
// standard error; the game then plays on without a trace). The file is
// closed by the program's exit procedures.
bool TraceOpen();
// Opens (truncating) the given file; false when it cannot be written.
bool TraceOpen(const std::string& path);
bool TraceIsOpen();
// Writes one line (the line end is added) and hands it to the host at once,
// so a game that ends badly still leaves its record.
void TraceLine(std::string_view text);
void TraceClose();
