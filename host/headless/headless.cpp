// SPDX-License-Identifier: MIT
// The headless backend: virtual time, the input script, snapshots and dumps,
// the CD sound into a WAV file, and the picture as PNG frames at a fixed
// rate (--capture).
#include "host/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "host/common/host_options.h"
#include "host/common/png.h"
#include "host/common/screenshot.h"
#include "host/headless/audio_out.h"
#include "host/headless/script.h"
#include "pc/host_file.h"
#include "pc/machine.h"
#include "pc/output_failure.h"
#include "pc/pc.h"
#include "pc/terminal_text.h"

namespace {

// A dump is written whole or not at all, as a PNG is: on a full disk the
// name keeps what it held.
bool WriteDump(const std::string& path, std::string& error) {
    bool graphics = CurrentVideoMode() == VideoMode::Graphics;
    const uint8_t* memory = MemoryAt(graphics ? VgaSegment : TextScreenSegment, 0);
    size_t bytes = graphics ? 64000 : 4000;
    std::vector<uint8_t> dump(memory, memory + bytes);
    dump.insert(dump.end(), DacTable(), DacTable() + 768);
    return WriteHostFile(path, dump, error, nullptr, HostFileSync::Written);
}

bool WriteSnap(const std::string& path, std::string& error) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    RenderScreen(pixels, width, height);
    return WritePng(path, pixels.data(), width, height, error);
}

class HeadlessHost final : public Host {
  public:
    HeadlessHost(Script script, const HostOptions& options)
        : script_(std::move(script)),
          captureDir_(options.captureDir),
          captureWidth_(options.captureWidth),
          captureHeight_(options.captureHeight),
          captureRate_(std::max(1, options.captureRate)),
          captureFast_(options.captureFast),
          scaler_(KeptPictureScaler(options.scaler)) {
        if (!script_.actions.empty()) dueNs_ = script_.actions[0].delayNs;
    }

    bool OpenAudio(const std::string& path, int volume, std::string& error) {
        recording_ = recorder_.Open(path, error);
        recorder_.SetVolume(volume);
        return recording_;
    }

    bool RealTime() const override { return false; }

    void Service() override {
        uint64_t now = MachineTimeNs();
        // The drive changes what it plays only through INT 2Fh, which brings
        // the recording up to the moment first (WaitUntil); here it is enough
        // to keep up a millisecond at a time.
        if (recording_ && now >= recordedNs_ + 1'000'000) WaitUntil(now);
        RunDueActions(now);
        if (!captureDir_.empty()) Capture(now);
    }

    // The next script command or captured frame; a recording of the sound
    // follows every step of time.
    uint64_t QuietUntilNs() const override {
        if (recording_) return 0;
        uint64_t quiet = next_ < script_.actions.size() ? dueNs_ : UINT64_MAX;
        if (!captureDir_.empty()) quiet = std::min(quiet, nextCaptureNs_);
        return quiet;
    }

    void WaitUntil(uint64_t untilNs) override {
        if (!recording_) return;
        recorder_.AdvanceTo(untilNs);
        recordedNs_ = untilNs;
    }

    void AttachAudio(AudioSource* source) override {
        if (recording_) recorder_.Attach(source);
    }

    void Shutdown() override {
        if (!recording_) return;
        recorder_.AdvanceTo(MachineTimeNs() + WavRecorder::TailNs);
        recorder_.Attach(nullptr);
        recorder_.Close();
        recording_ = false;
    }

  private:
    // Every command that is due runs now, before this poll point hands the
    // keys to the program: the commands between two waits act at one machine
    // moment, however many there are.
    void RunDueActions(uint64_t now) {
        while (next_ < script_.actions.size() && now >= dueNs_) {
            const ScriptAction& action = script_.actions[next_++];
            if (next_ < script_.actions.size()) dueNs_ = now + script_.actions[next_].delayNs;
            RunAction(action);
        }
    }

    void RunAction(const ScriptAction& action) {
        switch (action.kind) {
            case ScriptActionKind::Press:
            case ScriptActionKind::Release: {
                bool down = action.kind == ScriptActionKind::Press;
                for (const ScriptKey& key : action.keys) {
                    if (key.raw) {
                        QueueKeyByte(down ? key.code : static_cast<uint8_t>(key.code | 0x80));
                    } else {
                        HostKey(key.code, key.extended, down);
                    }
                }
                break;
            }
            case ScriptActionKind::Snap:
            case ScriptActionKind::Dump: {
                const bool snap = action.kind == ScriptActionKind::Snap;
                std::string error;
                if (!(snap ? WriteSnap(action.path, error) : WriteDump(action.path, error)))
                    Failed(action, snap ? "the snapshot" : "the dump", error);
                break;
            }
        }
    }

    // The game plays on and the script with it; the run ends with
    // ExitCannotWrite.
    void Failed(const ScriptAction& action, const char* what, const std::string& error) {
        NoteOutputFailed("zelkaroo: " +
                         TerminalSafe(script_.fileName + ":" + std::to_string(action.line) +
                                      ": cannot write " + what + ": " + error));
    }

    // Frame n shows the picture of machine time n / rate (n from 0): a
    // picture held for longer is written again, so the frames are a video
    // at that rate as they are. Every frame has one size, whatever the mode.
    // A frame that cannot be written ends the capture (frames with a gap
    // are no video); the game plays on, and the run ends with
    // ExitCannotWrite.
    void Capture(uint64_t now) {
        while (now >= nextCaptureNs_) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%06u.png", ++captureCount_);
            std::string path = captureDir_ + name;
            uint64_t generation = DisplayGeneration();
            bool same = generation == capturedGeneration_ && !lastCapture_.empty();
            std::string error;
            if (!(same && CopyFrame(lastCapture_, path)) && !WriteFrame(path, error)) {
                NoteOutputFailed("zelkaroo: --capture: " + TerminalSafe(error) +
                                 "; the capture stops here");
                captureDir_.clear();
                return;
            }
            capturedGeneration_ = generation;
            lastCapture_ = path;
            nextCaptureNs_ = uint64_t{captureCount_} * 1'000'000'000 / captureRate_;
        }
    }

    bool WriteFrame(const std::string& path, std::string& error) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        RenderScreen(pixels, width, height);
        std::vector<uint32_t> frame =
            ScalePicture(pixels.data(), width, height, captureWidth_, captureHeight_, scaler_);
        return WritePng(path, frame.data(), captureWidth_, captureHeight_, error, captureFast_);
    }

    // The same picture again: a hard link, or a copy where links are not had.
    static bool CopyFrame(const std::string& from, const std::string& to) {
        std::error_code error;
        std::filesystem::create_hard_link(from, to, error);
        if (!error) return true;
        return std::filesystem::copy_file(from, to, error);
    }

    Script script_;
    size_t next_ = 0;
    uint64_t dueNs_ = 0;
    WavRecorder recorder_;
    bool recording_ = false;
    uint64_t recordedNs_ = 0;
    std::string captureDir_;
    uint64_t capturedGeneration_ = UINT64_MAX;
    uint64_t nextCaptureNs_ = 0;
    unsigned captureCount_ = 0;
    std::string lastCapture_;
    int captureWidth_, captureHeight_, captureRate_;
    bool captureFast_;
    Scaler scaler_;
};

}  // namespace

std::unique_ptr<Host> CreateHeadlessHost(const HostOptions& options, std::string& error) {
    Script script;
    if (!options.scriptPath.empty() && !LoadScript(options.scriptPath, script, error)) {
        error = "zelkaroo: " + error;
        return nullptr;
    }
    auto host = std::make_unique<HeadlessHost>(std::move(script), options);
    if (!options.audioOutPath.empty() &&
        !host->OpenAudio(options.audioOutPath, options.musicVolume, error)) {
        error = "zelkaroo: " + error;
        return nullptr;
    }
    return host;
}
