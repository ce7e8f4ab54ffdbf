// SPDX-License-Identifier: MIT
// The host file behind --trace: plain C stdio, one flush per line.
#include "pc/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/machine.h"
#include "pc/output_failure.h"
#include "pc/terminal_text.h"

namespace {

// Keeps at most one trace file open; a null pointer means that tracing is off and lines are
// dropped. TraceLine flushes each line so that a write error shows at once, and TraceFailed then
// closes the file and reports it.
std::FILE* TraceFile = nullptr;
std::string TracePath;

// Said once; the rest of the game is played without a trace.
void TraceFailed() {
    // Saved first, because fclose may change errno before the message is built.
    int error = errno;
    std::fclose(TraceFile);
    TraceFile = nullptr;
    NoteOutputFailed("zelkaroo: cannot write the trace file " + TracePath + ": " +
                     std::strerror(error) + "; the trace ends here");
}

}  // namespace

bool TraceOpen() {
    const std::string& path = Options().tracePath;
    if (path.empty()) return false;
    if (TraceOpen(path)) return true;
    std::fprintf(stderr, "zelkaroo: cannot write the trace file %s: %s; playing without it\n",
                 TerminalSafe(path).c_str(), std::strerror(errno));
    return false;
}

bool TraceOpen(const std::string& path) {
    // Done before TracePath changes, so a failure of the old file is reported under its own name.
    TraceClose();
    TraceFile = std::fopen(path.c_str(), "wb");
    TracePath = path;
    return TraceFile != nullptr;
}

void TraceLine(std::string_view text) {
    if (!TraceFile) return;
    std::fwrite(text.data(), 1, text.size(), TraceFile);
    std::fputc('\n', TraceFile);
    if (std::fflush(TraceFile) != 0 || std::ferror(TraceFile)) TraceFailed();
}

void TraceClose() {
    if (!TraceFile) return;
    if (std::ferror(TraceFile) || std::fflush(TraceFile) != 0) return TraceFailed();
    std::FILE* file = TraceFile;
    // Cleared before fclose, since the stream may not be used again even when closing fails.
    TraceFile = nullptr;
    if (std::fclose(file) != 0) {
        NoteOutputFailed("zelkaroo: cannot write the trace file " + TracePath + ": " +
                         std::strerror(errno));
    }
}
