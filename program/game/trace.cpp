// SPDX-License-Identifier: MIT
// The play record: formatting the state of the game into one CSV line.
#include "program/game/trace.h"

#include <cstdio>
#include <cstring>

#include "pc/pc.h"
#include "program/game/frame.h"
#include "program/game/pills.h"
#include "program/game/worm.h"

namespace {

// Set before the open is tried and kept set when it fails, so a run makes one attempt at most;
// TraceOn holds the outcome.
bool TraceTried = false;
bool TraceOn = false;
uint32_t TraceGame = 0;
uint32_t TraceFrameNumber = 0;

// Six bytes in memory order, exponent first.
void AppendReal48(std::string& line, const Real48& value) {
    // The longest text is 12 hex digits, a comma and about 27 characters of number, well inside 64
    // bytes.
    char text[64];
    // A double holds every Real48 exactly, so the digits are the value's own.
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x,%.21g", value.bytes[0],
                  value.bytes[1], value.bytes[2], value.bytes[3], value.bytes[4], value.bytes[5],
                  ToDouble(value.Value()));
    line += text;
}

void CloseTrace() {
    TraceClose();
}

}  // namespace

std::string FormatTraceLine(uint32_t game, uint32_t frame, bool left, bool right) {
    std::string line;
    line.reserve(200);
    char text[64];
    std::snprintf(text, sizeof text, "%u,%u,", unsigned{game}, unsigned{frame});
    line += text;
    AppendReal48(line, WormX);
    line += ',';
    AppendReal48(line, WormY);
    line += ',';
    AppendReal48(line, Confusion);
    // The bits are copied into an integer, so %08x prints the highest digit first, unlike the
    // Real48 columns: 1.0f gives 3f800000.
    uint32_t headingBits = 0;
    static_assert(sizeof headingBits == sizeof Heading);
    std::memcpy(&headingBits, &Heading, sizeof Heading);
    // %.9g reads back as the same float.
    std::snprintf(text, sizeof text, ",%08x,%.9g,", headingBits, static_cast<double>(Heading));
    line += text;
    std::snprintf(text, sizeof text, "%d,%u,%u,%u,%u,%d,%d,%d", WormLength, unsigned{TargetLength},
                  unsigned{PillX}, unsigned{PillY}, unsigned{PillKind}, Crashed ? 1 : 0,
                  left ? 1 : 0, right ? 1 : 0);
    line += text;
    return line;
}

void TraceLoad() {
    TraceTried = false;
    TraceOn = false;
    TraceGame = 0;
    TraceFrameNumber = 0;
}

void TraceGameStart() {
    if (!TraceTried) {
        TraceTried = true;
        TraceOn = TraceOpen();
        if (TraceOn) {
            TraceLine(TraceHeader);
            // Registered only after a successful open, and once per run because TraceTried guards
            // this block.
            AddExitProcedure(CloseTrace);
        }
    }
    if (!TraceOn) return;
    ++TraceGame;
    TraceFrameNumber = 0;
    // The arrows are passed as false because SteerLeftHeld and SteerRightHeld may still hold the
    // previous game's last frame.
    TraceLine(FormatTraceLine(TraceGame, 0, false, false));
}

void TraceFrame() {
    if (!TraceOn) return;
    // Counted before writing, so the first frame after the frame 0 line is 1.
    ++TraceFrameNumber;
    // Uses the flags SteerWorm stored; calling KeyHeld again would be a new poll and could differ
    // from what steered the worm.
    TraceLine(FormatTraceLine(TraceGame, TraceFrameNumber, SteerLeftHeld, SteerRightHeld));
}
