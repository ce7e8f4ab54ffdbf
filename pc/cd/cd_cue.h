// SPDX-License-Identifier: MIT
// CUE sheets: the text that describes a ripped disc as files and tracks.
//
// The sheet is read once, here, line by line, so that a bad sheet is
// reported with its line: keywords in any letter case, FILE, TRACK, INDEX,
// FLAGS, PREGAP and POSTGAP, and the forms ripping programs write, such as
// an INDEX 00 in the file before the track's own (the pause kept at the end
// of the previous track's file). Titles, performers,
// REM comments, CATALOG, ISRC, CDTEXTFILE and keywords nobody knows are
// passed over; they do not change the layout.
//
// Layout rules, as disc burning programs read sheets:
// - the files follow one another on the disc; track 1's INDEX 01 at file
//   position 0 lies at 00:02.00;
// - a track runs from its INDEX 00 (or INDEX 01 when it has none; a file's
//   first track from the file's start) to where the next track begins;
// - INDEX 00 may stand in the file before the track's INDEX 01 file (the
//   pause stored at the end of the previous track's file);
// - PREGAP and POSTGAP are silence that no file holds;
// - sector sizes in a raw file follow the track types (AUDIO and the
//   .../2352 types 2352 bytes, MODE1/2048 2048, MODE2/2336 2336, ...);
//   a decoded file counts 588 frames to a sector.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/cd/cd_disc.h"

struct CueFile {
    std::string name;  // as the sheet writes it, with '/' for '\'
    bool raw = false;  // BINARY or MOTOROLA: sectors as they are on the disc
    bool bigEndian = false;
    int line = 0;
};

struct CueTrack {
    int number = 0;
    int line = 0;
    bool audio = true;
    uint32_t sectorBytes = 2352;  // in a raw file
    uint8_t control = CdControlAudio;
    int file = 0;         // the file of INDEX 01
    int64_t index0 = -1;  // sectors into its file; -1 when there is none
    bool index0InPreviousFile = false;
    int64_t index1 = 0;
    int64_t pregap = 0;
    int64_t postgap = 0;
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
};

// Reads a sheet from its bytes. On failure `error` is "line N: what".
std::optional<CueSheet> ParseCueSheet(std::string_view text, std::string& error);

// Lays the sheet out on the disc, given each file's size: bytes for a raw
// file, 44100 Hz frames for a decoded one. On failure `error` is
// "line N: what".
std::optional<CdDiscLayout> LayOutCueSheet(const CueSheet& sheet,
                                           const std::vector<uint64_t>& fileSizes,
                                           std::string& error);
