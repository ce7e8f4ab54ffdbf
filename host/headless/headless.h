// SPDX-License-Identifier: MIT
// The headless backend: no window and no sound, virtual time as fast as the
// host allows, driven by an input script (--script).
#pragma once

#include <memory>
#include <string>

#include "host/common/host_options.h"
#include "pc/machine.h"

// Checks the whole script first; on an error, `error` is "FILE:LINE: what is wrong".
std::unique_ptr<Host> CreateHeadlessHost(const HostOptions& options, std::string& error);
