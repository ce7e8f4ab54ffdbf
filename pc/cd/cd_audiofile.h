// SPDX-License-Identifier: MIT
// The files a disc image is made of, read as the drive plays them: sample
// frames of 44100 Hz stereo signed 16-bit, the format of audio on a CD.
//
// A raw image (a BIN of 2352-byte sectors) holds exactly that format; its
// frames are its bytes in fours. Compressed and wrapped files (WAVE, FLAC,
// Ogg Vorbis, Opus, MP3, AIFF, ...) are decoded, mixed to stereo and
// resampled to 44100 Hz when they come at another rate (Opus always does).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CdAudioFile {
  public:
    virtual ~CdAudioFile() = default;
    // Length in frames of 44100 Hz stereo.
    virtual uint64_t Frames() const = 0;
    // For a raw image, its length in bytes (data tracks are laid out by
    // bytes); for a decoded file, Frames() * 4.
    virtual uint64_t Bytes() const = 0;
    virtual bool Raw() const = 0;
    // Fills `count` frames from frame `first` on. Frames past the end, and
    // every frame after a read error, are silence. Reads never go outside
    // the file. Sequential reads are cheap; a jump seeks.
    virtual void Read(uint64_t first, int16_t* out, uint32_t count) = 0;
};

// A raw image of CD sectors; `bigEndian` for a MOTOROLA file, whose samples
// have their high byte first.
std::unique_ptr<CdAudioFile> OpenRawCdFile(const std::string& path, bool bigEndian,
                                           std::string& error);
// A file whose format is found from its contents, whatever its name says:
// Ogg Vorbis through libvorbisfile (its seeks are exact to the sample),
// everything else libsndfile reads.
std::unique_ptr<CdAudioFile> OpenDecodedCdFile(const std::string& path, std::string& error);
// True when the file begins like one of the wrapped formats (RIFF, FORM,
// fLaC, OggS or an ID3 tag); for telling a WAVE or FLAC file that a sheet
// calls BINARY apart from a raw image. (A bare MPEG frame header is not
// looked for: raw samples can begin with the same bits.)
bool LooksLikeAudioContainer(const std::string& path);
