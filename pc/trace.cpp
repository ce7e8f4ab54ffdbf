// SPDX-License-Identifier: MIT
// The host file behind --trace: plain C stdio, one flush per line.
#include "pc/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/machine.h"

namespace {

std::FILE* TraceFile = nullptr;

}  // namespace

bool TraceOpen() {
    const std::string& path = Options().tracePath;
    if (path.empty()) return false;
    if (TraceOpen(path)) return true;
    std::fprintf(stderr, "zelkaroo: cannot write the trace file %s: %s; playing without it\n",
                 path.c_str(), std::strerror(errno));
    return false;
}

bool TraceOpen(const std::string& path) {
    TraceClose();
    TraceFile = std::fopen(path.c_str(), "w");
    return TraceFile != nullptr;
}

bool TraceIsOpen() {
    return TraceFile != nullptr;
}

void TraceLine(std::string_view text) {
    if (!TraceFile) return;
    std::fwrite(text.data(), 1, text.size(), TraceFile);
    std::fputc('\n', TraceFile);
    std::fflush(TraceFile);
}

void TraceClose() {
    if (!TraceFile) return;
    std::fclose(TraceFile);
    TraceFile = nullptr;
}
