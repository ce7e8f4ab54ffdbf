// SPDX-License-Identifier: MIT
// A disc in the CD drive: its table of contents and its audio, laid out on
// the disc's time scale.
//
// Addresses are sectors counted from 00:00.00, 75 to the second, as the
// Red Book minute:second.frame form counts them; the HSG sector number the
// driver interface also uses is the address less 150 (the two seconds of
// track 1's pause that every disc begins with). One sector of audio is 588
// stereo frames at 44100 Hz.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/cd/cd_audiofile.h"

inline constexpr int32_t CdHsgOffset = 150;
inline constexpr uint32_t CdSectorFrames = 588;
// The longest disc a Red Book address can describe here: 99:59.74.
inline constexpr int32_t CdAddressLimit = 100 * 60 * 75;

struct CdDiscTrack {
    uint8_t number = 0;
    // The track control information byte as the driver reports it: the
    // Q channel's CONTROL bits in the high nibble (pre-emphasis 1, digital
    // copy permitted 2, data track 4, four channels 8), ADR 1 in the low one.
    uint8_t control = 0x01;
    int32_t start = 0;  // address of INDEX 01
    bool audio = true;
};

// A stretch of the disc whose sound comes from a file; everything else
// (pauses, data tracks) is silence.
struct CdDiscPiece {
    int32_t address = 0;
    int32_t sectors = 0;
    int file = 0;
    uint64_t fileFrame = 0;  // the file's frame at the piece's first sector
};

struct CdDiscLayout {
    std::vector<CdDiscTrack> tracks;  // in track order, numbers rising by one
    int32_t leadOut = 0;              // address where the lead-out begins
    std::vector<CdDiscPiece> pieces;  // in address order, not overlapping
};

// Control byte of a data track and of a plain audio track.
inline constexpr uint8_t CdControlData = 0x41;
inline constexpr uint8_t CdControlAudio = 0x01;

class CdDisc {
  public:
    CdDisc(CdDiscLayout layout, std::vector<std::unique_ptr<CdAudioFile>> files);

    const CdDiscLayout& Layout() const { return layout_; }
    uint8_t LowestTrack() const { return layout_.tracks.front().number; }
    uint8_t HighestTrack() const { return layout_.tracks.back().number; }
    // The track with that number, or nullptr.
    const CdDiscTrack* Track(unsigned number) const;
    // Fills `count` frames of the disc's sound from frame `first` (address
    // times 588) on; silence outside the pieces.
    void Read(uint64_t first, int16_t* out, uint32_t count);

  private:
    CdDiscLayout layout_;
    std::vector<std::unique_ptr<CdAudioFile>> files_;
    size_t lastPiece_ = 0;
};

// Reads the disc described by PATH: a CUE sheet, or a folder of track files.
// On failure `error` is one line naming the file (and the line of a sheet).
// `note` (when given) gets one line about files of a folder that were left
// out although they look like tracks (numbered 0 or above 99), else "".
std::unique_ptr<CdDisc> LoadCdDisc(const std::string& path, std::string& error,
                                   std::string* note = nullptr);

// A folder of track files: the file name's track number, or 0 when the name
// is not trackNN, track_NN or NN with an audio file's extension (any case).
int FolderTrackNumber(const std::string& fileName);
// The same, but any number of up to three digits (0 and 100..999 too); -1
// when the name is not of that form.
int FolderTrackDigits(const std::string& fileName);
