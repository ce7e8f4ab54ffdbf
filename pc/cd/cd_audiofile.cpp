// SPDX-License-Identifier: MIT
// Decoded track files: WAVE, FLAC, Ogg, MP3, AIFF and the rest, mixed to
// stereo and brought to 44100 Hz. Raw images are read in cd_rawfile.cpp.
#include "pc/cd/cd_audiofile.h"

#include <samplerate.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Opens a compressed or wrapped sound file and serves it as 44100 Hz stereo frames from any
// position. OpenDecodedCdFile looks at the first bytes, picks a libvorbisfile or libsndfile
// decoder and wraps it in a DecodedCdFile. Its Read seeks only when a request does not start where
// the last one ended, then takes frames straight from the decoder or through libsamplerate, and
// fills the rest with silence. The decoder's position, the pending samples and the resampler's
// history belong together, so a seek resets all of them.
constexpr uint32_t CdRate = 44100;
constexpr uint32_t ChunkFrames = 4096;

// Call it straight after the failing call, since a later library call may change errno.
std::string SystemError(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

void Silence(int16_t* out, uint32_t frames) {
    std::fill(out, out + 2 * size_t{frames}, int16_t{0});
}

// ---------------------------------------------------------------------------
// Decoders: sequential stereo 16-bit frames at the file's own rate.

class Decoder {
  public:
    // Virtual because decoders are destroyed through a unique_ptr to this base, and the derived
    // destructors close the files.
    virtual ~Decoder() = default;
    virtual uint32_t Rate() const = 0;
    virtual uint64_t Frames() const = 0;
    virtual bool Seek(uint64_t frame) = 0;
    // Frames read; 0 at the end or after an error.
    virtual uint32_t Read(int16_t* out, uint32_t frames) = 0;
};

// Interleaved samples of `channels` channels to stereo: mono on both sides,
// the first two channels of anything wider.
void ToStereo(const int16_t* in, int channels, uint32_t frames, int16_t* out) {
    // With 6 channels, frame 2 starts at sample 12; samples 12 and 13 are kept and the other four
    // are dropped, not mixed in.
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t* frame = in + size_t{i} * channels;
        out[2 * i] = frame[0];
        out[2 * i + 1] = channels > 1 ? frame[1] : frame[0];
    }
}

// Owns the SNDFILE handle. The constructor is private, so an object exists only after Open has
// checked the format.
class SndfileDecoder final : public Decoder {
  public:
    static std::unique_ptr<Decoder> Open(const std::string& path, std::string& error) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr) {
            // There is no handle after a failed open; a null argument asks libsndfile for the
            // error of that open.
            error = path + ": not an audio file this game can read (" + sf_strerror(nullptr) + ")";
            return nullptr;
        }
        // The channel count later sizes buffers and the rate is a divisor, so zero or negative
        // values must stop here. No object owns the handle yet, hence the close by hand.
        if (info.channels < 1 || info.samplerate < 1000 || info.samplerate > 768000 ||
            info.frames < 0) {
            sf_close(file);
            error = path + ": unusable audio format";
            return nullptr;
        }
        return std::unique_ptr<Decoder>(new SndfileDecoder(file, info));
    }
    ~SndfileDecoder() override { sf_close(file_); }

    uint32_t Rate() const override { return static_cast<uint32_t>(info_.samplerate); }
    uint64_t Frames() const override { return static_cast<uint64_t>(info_.frames); }
    bool Seek(uint64_t frame) override {
        return sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
    }
    uint32_t Read(int16_t* out, uint32_t frames) override {
        // sf_readf_short counts frames, not samples: 4096 frames of 6 channels need room for 24576
        // samples.
        buffer_.resize(size_t{frames} * info_.channels);
        sf_count_t got = sf_readf_short(file_, buffer_.data(), frames);
        if (got <= 0) return 0;
        ToStereo(buffer_.data(), info_.channels, static_cast<uint32_t>(got), out);
        return static_cast<uint32_t>(got);
    }

  private:
    SndfileDecoder(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
    SNDFILE* file_;
    SF_INFO info_;
    std::vector<int16_t> buffer_;
};

class VorbisDecoder final : public Decoder {
  public:
    static std::unique_ptr<Decoder> Open(const std::string& path) {
        auto decoder = std::unique_ptr<VorbisDecoder>(new VorbisDecoder);
        if (ov_fopen(path.c_str(), &decoder->file_) != 0) return nullptr;
        // Tells the destructor that there is something to clear. Set only after ov_fopen
        // succeeded; from here on an early return closes the file through the destructor.
        decoder->open_ = true;
        vorbis_info* info = ov_info(&decoder->file_, -1);
        // Here -1 means the whole stream, chained links included, while for ov_info it means the
        // current link.
        ogg_int64_t total = ov_pcm_total(&decoder->file_, -1);
        if (info == nullptr || info->channels < 1 || info->rate < 1000 || total < 0) return nullptr;
        decoder->rate_ = static_cast<uint32_t>(info->rate);
        decoder->frames_ = static_cast<uint64_t>(total);
        return decoder;
    }
    ~VorbisDecoder() override {
        if (open_) ov_clear(&file_);
    }

    uint32_t Rate() const override { return rate_; }
    uint64_t Frames() const override { return frames_; }
    bool Seek(uint64_t frame) override {
        return ov_pcm_seek(&file_, static_cast<ogg_int64_t>(frame)) == 0;
    }
    uint32_t Read(int16_t* out, uint32_t frames) override {
        uint32_t done = 0;
        // ov_read hands out a short block per call, so the loop goes on until the request is
        // filled, the stream ends or an error comes.
        while (done < frames) {
            int section = 0;
            vorbis_info* info = ov_info(&file_, -1);
            int channels = info != nullptr ? info->channels : 0;
            if (channels < 1) break;
            buffer_.resize(size_t{frames - done} * channels);
            // The length is in bytes, hence the * 2; the arguments 0, 2, 1 ask for little-endian,
            // 16-bit, signed samples.
            long bytes = ov_read(&file_, reinterpret_cast<char*>(buffer_.data()),
                                 static_cast<int>(buffer_.size() * 2), 0, 2, 1, &section);
            if (bytes == OV_HOLE) continue;  // a gap in the stream: go on after it
            if (bytes <= 0) break;
            // A chained stream may change its channel count between links.
            info = ov_info(&file_, section);
            // On a mismatch the block just read is dropped and the frames converted so far are
            // returned, because the division below relies on the old count.
            if (info == nullptr || info->channels != channels) break;
            auto got = static_cast<uint32_t>(bytes / (2 * channels));
            ToStereo(buffer_.data(), channels, got, out + 2 * size_t{done});
            done += got;
        }
        return done;
    }

  private:
    VorbisDecoder() = default;
    OggVorbis_File file_{};
    bool open_ = false;
    uint32_t rate_ = 0;
    uint64_t frames_ = 0;
    std::vector<int16_t> buffer_;
};

// ---------------------------------------------------------------------------
// A decoded file as CD frames: read straight through at 44100 Hz, or through
// libsamplerate from any other rate.

class DecodedCdFile final : public CdAudioFile {
  public:
    explicit DecodedCdFile(std::unique_ptr<Decoder> decoder) : decoder_(std::move(decoder)) {
        uint32_t rate = decoder_->Rate();
        // Rounded up so that a last partial frame still counts: 48001 frames at 48000 Hz become
        // 44101.
        frames_ =
            rate == CdRate ? decoder_->Frames() : (decoder_->Frames() * CdRate + rate - 1) / rate;
        if (rate != CdRate) {
            int error = 0;
            resampler_ = src_new(SRC_SINC_MEDIUM_QUALITY, 2, &error);
        }
    }
    ~DecodedCdFile() override {
        if (resampler_ != nullptr) src_delete(resampler_);
    }
    // The constructor cannot report a failed src_new, so the opener asks here before it hands the
    // file out.
    bool Usable() const { return decoder_->Rate() == CdRate || resampler_ != nullptr; }

    uint64_t Frames() const override { return frames_; }
    uint64_t Bytes() const override { return frames_ * 4; }
    bool Raw() const override { return false; }

    void Read(uint64_t first, int16_t* out, uint32_t count) override {
        uint32_t got = 0;
        if (first < frames_ && !failed_) {
            // After a short read position_ lies before the caller's next frame, so that next
            // request seeks.
            if (first != position_) SeekTo(first);
            auto wanted = static_cast<uint32_t>(std::min<uint64_t>(count, frames_ - first));
            got = resampler_ == nullptr ? ReadDirect(out, wanted) : ReadResampled(out, wanted);
            position_ = first + got;
        }
        // Covers a start past the end, an earlier failure and a short read alike; got is 0 in the
        // first two cases.
        Silence(out + 2 * size_t{got}, count - got);
    }

  private:
    void SeekTo(uint64_t frame) {
        // Maps an output frame to the file's own rate, rounding down: at 48000 Hz, frame 44100
        // becomes source frame 48000.
        uint64_t source = resampler_ == nullptr ? frame : frame * decoder_->Rate() / CdRate;
        // Nothing clears failed_ again, so every later Read gives silence.
        if (!decoder_->Seek(source)) failed_ = true;
        // The filter remembers earlier input; without the reset, sound from the old position would
        // run into the new one.
        if (resampler_ != nullptr) src_reset(resampler_);
        pending_.clear();
        pendingAt_ = 0;
        sourceEnded_ = false;
    }

    uint32_t ReadDirect(int16_t* out, uint32_t frames) {
        uint32_t done = 0;
        while (done < frames) {
            uint32_t got = decoder_->Read(out + 2 * size_t{done}, frames - done);
            if (got == 0) break;
            done += got;
        }
        return done;
    }

    uint32_t ReadResampled(int16_t* out, uint32_t frames) {
        output_.resize(2 * size_t{frames});
        uint32_t done = 0;
        while (done < frames) {
            // Refilled only when used up, since FillPending overwrites the buffer. After the
            // source has ended, the loop keeps calling with no input to draw out the filter's
            // tail.
            if (pendingAt_ == pending_.size() && !sourceEnded_) FillPending();
            SRC_DATA data{};
            data.data_in = pending_.data() + pendingAt_;
            data.input_frames = static_cast<long>((pending_.size() - pendingAt_) / 2);
            data.data_out = output_.data() + 2 * size_t{done};
            data.output_frames = static_cast<long>(frames - done);
            data.end_of_input = sourceEnded_ ? 1 : 0;
            // Output rate over input rate: 0.91875 for a 48000 Hz file.
            data.src_ratio = double{CdRate} / decoder_->Rate();
            if (src_process(resampler_, &data) != 0) {
                failed_ = true;
                break;
            }
            pendingAt_ += 2 * static_cast<size_t>(data.input_frames_used);
            done += static_cast<uint32_t>(data.output_frames_gen);
            // Ended source, no input left and no output means the converter is drained; without
            // this exit the loop would not end when the tail falls short of the request.
            if (data.output_frames_gen == 0 && sourceEnded_ && pendingAt_ == pending_.size()) break;
        }
        src_float_to_short_array(output_.data(), out, static_cast<int>(2 * done));
        return done;
    }

    void FillPending() {
        std::vector<int16_t> samples(2 * size_t{ChunkFrames});
        uint32_t got = decoder_->Read(samples.data(), ChunkFrames);
        // Only an empty read marks the end; a short one may be followed by more.
        if (got == 0) sourceEnded_ = true;
        pending_.resize(2 * size_t{got});
        src_short_to_float_array(samples.data(), pending_.data(), static_cast<int>(2 * got));
        pendingAt_ = 0;
    }

    std::unique_ptr<Decoder> decoder_;
    uint64_t frames_ = 0;
    // The 44100 Hz frame after the last one delivered, which is where the decoder and resampler
    // stand.
    uint64_t position_ = 0;
    bool failed_ = false;
    SRC_STATE* resampler_ = nullptr;
    std::vector<float> pending_;
    // Counts samples, not frames, so it moves in steps of two.
    size_t pendingAt_ = 0;
    bool sourceEnded_ = false;
    std::vector<float> output_;
};

bool StartsWith(const char* bytes, size_t length, const char* magic) {
    size_t n = std::strlen(magic);
    return length >= n && std::memcmp(bytes, magic, n) == 0;
}

}  // namespace

std::unique_ptr<CdAudioFile> OpenDecodedCdFile(const std::string& path, std::string& error) {
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (probe == nullptr) {
        error = SystemError(path);
        return nullptr;
    }
    // The first Ogg page (27 bytes and a one-byte segment table) starts the
    // stream's first packet, which names its codec.
    char head[36] = {};
    size_t got = std::fread(head, 1, sizeof head, probe);
    std::fclose(probe);
    std::unique_ptr<Decoder> decoder;
    // Ogg may hold Vorbis (libvorbisfile) or Opus (libsndfile). A damaged
    // Vorbis file is not handed on: libsndfile reads Vorbis with the same
    // library and would only fail again, leaking what it had set up.
    bool ogg = StartsWith(head, got, "OggS");
    // The packet starts at byte 28 and the marker is 7 bytes long, so 35 bytes must have been
    // read.
    bool vorbis = ogg && got >= 35 && std::memcmp(head + 28, "\x01vorbis", 7) == 0;
    // Any Ogg file is tried here first; one without the Vorbis marker, such as Opus, falls through
    // to libsndfile.
    if (ogg) decoder = VorbisDecoder::Open(path);
    if (decoder == nullptr && vorbis) {
        error = path + ": not an audio file this game can read (a damaged Ogg Vorbis file)";
        return nullptr;
    }
    if (decoder == nullptr) decoder = SndfileDecoder::Open(path, error);
    if (decoder == nullptr) return nullptr;
    auto file = std::make_unique<DecodedCdFile>(std::move(decoder));
    if (!file->Usable()) {
        error = path + ": cannot convert its sample rate to 44100 Hz";
        return nullptr;
    }
    return file;
}
