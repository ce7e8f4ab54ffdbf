// SPDX-License-Identifier: MIT
// Raw track files (BIN images of CD sectors) and the test that tells them
// from wrapped audio files. Nothing here needs a decoding library, so every
// build reads raw images, the browser's included.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/cd/cd_audiofile.h"
#include "pc/terminal_text.h"

namespace {

std::string SystemError(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

void Silence(int16_t* out, uint32_t frames) {
    std::fill(out, out + 2 * size_t{frames}, int16_t{0});
}

// ---------------------------------------------------------------------------
// Raw images: 2352-byte sectors of little-endian (or MOTOROLA big-endian)
// stereo samples, read where they lie.

class RawCdFile final : public CdAudioFile {
  public:
    RawCdFile(std::string path, std::FILE* file, uint64_t bytes, bool bigEndian)
        : path_(std::move(path)), file_(file), bytes_(bytes), bigEndian_(bigEndian) {}
    ~RawCdFile() override { std::fclose(file_); }

    uint64_t Frames() const override { return bytes_ / 4; }
    uint64_t Bytes() const override { return bytes_; }
    bool Raw() const override { return true; }

    void Read(uint64_t first, int16_t* out, uint32_t count) override {
        uint64_t available = first < Frames() ? std::min<uint64_t>(count, Frames() - first) : 0;
        uint32_t got = 0;
        if (available > 0 && !failed_ &&
            (position_ == first || fseeko(file_, static_cast<off_t>(first * 4), SEEK_SET) == 0)) {
            got = static_cast<uint32_t>(std::fread(out, 4, available, file_));
            if (got < available) Failed();
            position_ = first + got;
        }
        // Samples stored in the host's own byte order are used as read.
        bool swap = bigEndian_ != (std::endian::native == std::endian::big);
        if (swap) {
            for (uint32_t i = 0; i < 2 * got; ++i) out[i] = Swapped(out[i]);
        }
        Silence(out + 2 * size_t{got}, count - got);
    }

  private:
    // The file ended early (cut, or replaced, while it played) or could not
    // be read: the rest is silence, and the player hears why once.
    void Failed() {
        failed_ = true;
        std::string why;
        if (std::ferror(file_)) {
            why = std::strerror(errno);
        } else {
            off_t now = fseeko(file_, 0, SEEK_END) == 0 ? ftello(file_) : -1;
            why = "cut to " + std::to_string(now) + " of its " + std::to_string(bytes_) +
                  " bytes while it played";
        }
        std::fprintf(stderr, "zelkaroo: %s: %s; the CD plays silence from here\n",
                     TerminalSafe(path_).c_str(), why.c_str());
    }

    static int16_t Swapped(int16_t stored) {
        auto bits = static_cast<uint16_t>(stored);
        return static_cast<int16_t>(static_cast<uint16_t>(bits << 8 | bits >> 8));
    }

    std::string path_;
    std::FILE* file_;
    uint64_t bytes_;
    bool bigEndian_;
    uint64_t position_ = UINT64_MAX;
    bool failed_ = false;
};

bool StartsWith(const char* bytes, size_t length, const char* magic) {
    size_t n = std::strlen(magic);
    return length >= n && std::memcmp(bytes, magic, n) == 0;
}

}  // namespace

std::unique_ptr<CdAudioFile> OpenRawCdFile(const std::string& path, bool bigEndian,
                                           std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = SystemError(path);
        return nullptr;
    }
    off_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0) size = ftello(file);
    if (size < 0) {
        error = SystemError(path);
        std::fclose(file);
        return nullptr;
    }
    return std::make_unique<RawCdFile>(path, file, static_cast<uint64_t>(size), bigEndian);
}

bool LooksLikeAudioContainer(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char head[4] = {};
    size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    for (const char* magic : {"RIFF", "RIFX", "RF64", "FORM", "fLaC", "OggS", "ID3"})
        if (StartsWith(head, got, magic)) return true;
    return false;
}
