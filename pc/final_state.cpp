// SPDX-License-Identifier: MIT
// --final-state: what the run left behind, as hashes that tests compare: the
// display memory, the text screen, the DAC and the program's first data file
// (its high scores), read through DOS from the mounted folder (a replay's in
// memory, any other run's in the data folder), and the exit code.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/output_failure.h"
#include "pc/pc.h"

namespace {

// FNV-1a, 64 bits.
uint64_t Hash(const uint8_t* bytes, size_t n) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

std::string HashLine(const char* what, const uint8_t* bytes, size_t n) {
    char line[80];
    std::snprintf(line, sizeof line, "%s %016" PRIx64 "\n", what, Hash(bytes, n));
    return line;
}

// The file's line: its hash, or the DOS error that opening or reading it gave.
std::string FileLine(const std::string& name) {
    DosHandle handle = 0;
    uint16_t error = DosOpen(name, DosAccess::Read, handle);
    std::vector<uint8_t> bytes;
    if (error == 0) {
        uint32_t size = 0, got = 0;
        error = DosFileSize(handle, size);
        if (error == 0) {
            bytes.resize(size);
            error = DosRead(handle, bytes.data(), size, got);
            bytes.resize(got);
        }
        DosClose(handle);
    }
    if (error != 0) return name + " error " + std::to_string(error) + "\n";
    return HashLine(name.c_str(), bytes.data(), bytes.size());
}

}  // namespace

void WriteFinalState(const std::string& path, int code) {
    std::string text;
    text += CurrentVideoMode() == VideoMode::Text ? "mode text\n" : "mode graphics\n";
    text += HashLine("display-memory", MemoryAt(VgaSegment, 0), 64000);
    text += HashLine("text-screen", MemoryAt(TextScreenSegment, 0), 4000);
    text += HashLine("dac", DacTable(), 768);
    const std::vector<std::string>& files = CurrentProgramFacts().dataFiles;
    if (!files.empty()) text += FileLine(files[0]);
    text += "exit " + std::to_string(code) + "\n";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) ok = false;
    // A run whose end could not be written down did not do what it was asked
    // to: it does not end with 0.
    if (!ok)
        NoteOutputFailed("zelkaroo: --final-state: " + path +
                         ": cannot be written: " + std::strerror(errno));
}
