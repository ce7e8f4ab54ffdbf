// SPDX-License-Identifier: MIT
// Demos: a recorded run of the game, replayed exactly.
//
// The game is a deterministic function of its random seed, the key bytes it
// receives at its poll points, its data files and its command line. A demo
// holds exactly those, plus the port's settings that shape them (--mem, the
// CD drive the game surveyed), so a replay needs nothing from the player's
// folder. The byte layout is written down in demo/DEMO_FORMAT.md.
//
// This header is the format alone: plain values, encoding and decoding on
// bytes, and the file on the host. How a run records and replays is in
// demo/demo_run.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline constexpr char DemoMagic[8] = {'Z', 'E', 'L', 'K', 'D', 'E', 'M', 'O'};
inline constexpr uint16_t DemoFormatVersion = 1;

// A file of the data folder as the game found it at start. The two error
// numbers are what DOS answered to opening it for reading and for writing
// (0: it opened; 2: not there; 5: a folder of that name, or no permission).
struct DemoFile {
    std::string name;
    uint16_t readError = 0;
    uint16_t writeError = 0;
    std::vector<uint8_t> bytes;  // the contents when readError is 0
    friend bool operator==(const DemoFile&, const DemoFile&) = default;
};

// One key byte and the number of the poll point (PollPointCount) at which
// the keyboard handler received it. The machine time goes with it only to
// pace a replay in the window as the recording went; the game's course
// depends on the poll number alone.
struct DemoKey {
    uint64_t poll = 0;
    uint8_t byte = 0;
    uint64_t timeUs = 0;  // machine time of the delivery, microseconds
    friend bool operator==(const DemoKey&, const DemoKey&) = default;
};

struct DemoCdTrack {
    uint8_t number = 0;
    uint8_t control = 0;
    int32_t start = 0;  // disc address (sectors from 00:00.00) of INDEX 01
    friend bool operator==(const DemoCdTrack&, const DemoCdTrack&) = default;
};

// The CD-ROM extension and drive as the game's survey saw them: the number
// of tracks decides how many random numbers a track choice draws, so a
// replay needs the same table of contents (the sound itself does not matter).
struct DemoCd {
    bool extension = false;  // the CD-ROM extension answered at all
    bool doorOpen = false;
    bool redBookAddressing = false;
    bool discPresent = false;
    std::vector<DemoCdTrack> tracks;  // in track order
    int32_t leadOut = 0;
    friend bool operator==(const DemoCd&, const DemoCd&) = default;
};

// How the recorded run ended.
enum class DemoEnd : uint8_t {
    Exit = 0,     // the program ended (farewell, Alt+X, a run-time error)
    Stopped = 1,  // the machine stopped it (time-out, a signal it ignored)
};

struct Demo {
    std::string recordedBy;  // the program's version, for messages
    uint32_t seed = 0;
    uint32_t memKiB = 512;
    uint32_t frameCostUs = 10000;  // the pace the run was played at
    std::vector<std::string> arguments;
    // What creating a new file in the data folder answered (0, or 5 for a
    // folder that cannot be written).
    uint16_t createError = 0;
    std::vector<DemoFile> files;
    DemoCd cd;
    std::vector<DemoKey> keys;  // in delivery order; polls never go down
    uint64_t finalPoll = 0;     // PollPointCount when the run ended
    uint64_t finalTimeUs = 0;   // and the machine time then
    DemoEnd end = DemoEnd::Exit;
    uint8_t exitCode = 0;
    friend bool operator==(const Demo&, const Demo&) = default;
};

// The whole file, checksum included.
std::vector<uint8_t> EncodeDemo(const Demo& demo);
// Checks the magic, the version, the length and the checksum, then every
// field; on failure `error` is one line saying what is wrong.
std::optional<Demo> DecodeDemo(std::span<const uint8_t> bytes, std::string& error);

// Host files. Writing goes through a temporary file beside the target, so a
// failed write leaves no half demo. Errors are one line naming the file.
bool WriteDemoFile(const std::string& path, const Demo& demo, std::string& error);
std::optional<Demo> ReadDemoFile(const std::string& path, std::string& error);

// CRC-32 (the one of zlib, PNG and Ethernet) of the bytes.
uint32_t DemoChecksum(std::span<const uint8_t> bytes);
