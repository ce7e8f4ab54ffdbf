// SPDX-License-Identifier: MIT
// The host file behind --trace (pc.h), and what its tests ask of it.
#pragma once

#include <string>

#include "pc/pc.h"

// Opens (truncating) the given file; false when it cannot be written.
bool TraceOpen(const std::string& path);
