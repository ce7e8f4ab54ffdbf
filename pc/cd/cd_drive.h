// SPDX-License-Identifier: MIT
// The CD-ROM drive: its tray and door lock, the disc in it, and the audio
// play unit, whose sound it renders as an AudioSource.
//
// Play runs on the drive's own clock, in 44100 Hz frames. Under the
// headless backend that clock is machine time, so a play that starts at a
// machine moment starts at that frame of a recording however the recording
// is pulled. Under the window the clock is the sound device's progress: a
// request takes effect at the next buffer the device asks for.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "pc/cd/cd_disc.h"
#include "pc/machine.h"

struct CdDriveSettings {
    bool doorOpen = false;
    // The drive takes Red Book as well as HSG addresses (device status bit 9).
    bool redBookAddressing = true;
    // The clock: machine time (headless), or with none the frames rendered
    // (the window, whose sound device pulls them at its own pace).
    uint64_t (*machineNs)() = nullptr;
};

class CdDrive final : public AudioSource {
  public:
    CdDrive(std::unique_ptr<CdDisc> disc, const CdDriveSettings& settings);

    // Device status bits, as the published device driver interface numbers them.
    static constexpr uint32_t StatusDoorOpen = 1u << 0;
    static constexpr uint32_t StatusDoorUnlocked = 1u << 1;
    static constexpr uint32_t StatusPlaysAudio = 1u << 4;  // data read only, plays audio tracks
    static constexpr uint32_t StatusRedBook = 1u << 9;     // HSG and Red Book addressing
    static constexpr uint32_t StatusNoDisc = 1u << 11;

    uint32_t DeviceStatus() const;
    bool RedBookAddressing() const { return settings_.redBookAddressing; }
    // The disc, when one is in and the tray is closed; nullptr otherwise.
    const CdDisc* ReadyDisc() const;
    // The disc in the drive, tray open or closed; nullptr for an empty drive.
    const CdDisc* Disc() const { return disc_.get(); }
    void SetDoorLock(bool locked);
    void CloseTray();

    // The play unit. Play takes disc addresses (sectors from 00:00.00) and
    // plays up to `end` or the lead-out; a play while playing replaces it.
    void Play(int32_t start, int32_t end);
    // While playing: pause, keeping the place. While paused: end the play.
    void Stop();
    // Goes on after a pause; false when nothing is paused.
    bool Resume();
    bool Playing();
    bool Paused();

    void Render(int16_t* out, uint32_t frames) override;

  private:
    enum class Mode : uint8_t { Idle, Playing, Paused };
    // From frame `at` of the drive's clock on, the play unit is in `mode`,
    // at disc frame `from` then, with `to` the frame where the play ends.
    struct Change {
        uint64_t at = 0;
        Mode mode = Mode::Idle;
        uint64_t from = 0;
        uint64_t to = 0;
    };
    uint64_t Now() const;
    Change StateAt(uint64_t at) const;  // with a finished play as Idle
    void Push(const Change& change);

    std::unique_ptr<CdDisc> disc_;
    CdDriveSettings settings_;
    bool doorOpen_;
    bool doorLocked_ = false;
    // Guards the play unit and the disc: the window's sound device renders
    // on a thread of its own.
    mutable std::mutex mutex_;
    std::vector<Change> changes_;  // in clock order; the first is in force
    uint64_t rendered_ = 0;
};
