// SPDX-License-Identifier: MIT
// The CD-ROM drive and its audio play unit.
#include "pc/cd/cd_drive.h"

#include <algorithm>

namespace {

// Changes kept for a consumer that lags behind (or for none at all, when
// headless runs without --audio-out): enough for any game.
constexpr size_t MaxChanges = 256;

}  // namespace

CdDrive::CdDrive(std::unique_ptr<CdDisc> disc, const CdDriveSettings& settings)
    : disc_(std::move(disc)), settings_(settings), doorOpen_(settings.doorOpen) {
    // The list starts with an idle entry at frame 0, so the play unit has a state before the first
    // request.
    changes_.push_back(Change{});
}

// With the default settings, a disc in and the door closed but unlocked, this gives 0010h + 0002h
// + 0200h = 0212h.
uint32_t CdDrive::DeviceStatus() const {
    uint32_t status = StatusPlaysAudio;
    if (doorOpen_) status |= StatusDoorOpen;
    if (!doorLocked_) status |= StatusDoorUnlocked;
    if (settings_.redBookAddressing) status |= StatusRedBook;
    // With the tray out the drive cannot see a disc, whether one lies in it or not.
    if (ReadyDisc() == nullptr) status |= StatusNoDisc;
    return status;
}

const CdDisc* CdDrive::ReadyDisc() const {
    return doorOpen_ ? nullptr : disc_.get();
}

void CdDrive::SetDoorLock(bool locked) {
    doorLocked_ = locked;
}

void CdDrive::CloseTray() {
    doorOpen_ = false;
}

// The reduced fraction keeps the product within 64 bits for about 484 days of machine time;
// multiplying by 44100 would overflow after less than five. The division rounds down to a whole
// frame.
uint64_t CdDrive::Now() const {
    // 44100 frames a second: ns * 44100 / 10^9.
    return settings_.machineNs ? settings_.machineNs() * 441 / 10'000'000 : rendered_;
}

// Call with mutex_ held; it is not recursive, so neither this nor Push takes it.
CdDrive::Change CdDrive::StateAt(uint64_t at) const {
    // The search finds the first change after `at`, so one stamped exactly `at` already counts.
    auto it = std::upper_bound(changes_.begin(), changes_.end(), at,
                               [](uint64_t t, const Change& c) { return t < c.at; });
    Change state = it == changes_.begin() ? Change{} : *(it - 1);
    if (state.mode == Mode::Playing) {
        // A play pushed at clock 1000 from disc frame 5000 stands at 5500 when asked about clock
        // 1500. A pause keeps its `from`.
        uint64_t position = state.from + (at - state.at);
        if (position >= state.to) return Change{at, Mode::Idle, 0, 0};
        state.from = position;
    }
    state.at = at;
    return state;
}

void CdDrive::Push(const Change& change) {
    // A request never lands inside what the consumer has already taken.
    Change c = change;
    // A request moved up to rendered_ keeps its `from`, so it starts late but skips no sound.
    // Dropping entries at or after it keeps the clock values strictly rising, which both binary
    // searches need.
    c.at = std::max(c.at, rendered_);
    while (!changes_.empty() && changes_.back().at >= c.at) changes_.pop_back();
    changes_.push_back(c);
    if (changes_.size() > MaxChanges) changes_.erase(changes_.begin());
}

void CdDrive::Play(int32_t start, int32_t end) {
    std::lock_guard lock(mutex_);
    end = std::min(end, disc_ != nullptr ? disc_->Layout().leadOut : 0);
    // An empty range leaves the current play untouched.
    if (end <= start) return;
    Push(Change{Now(), Mode::Playing, uint64_t(std::max(start, 0)) * CdSectorFrames,
                uint64_t(end) * CdSectorFrames});
}

void CdDrive::Stop() {
    std::lock_guard lock(mutex_);
    Change state = StateAt(Now());
    if (state.mode == Mode::Playing) {
        // StateAt has already moved `from` to the current position, which is where Resume goes on.
        state.mode = Mode::Paused;
        Push(state);
    } else if (state.mode == Mode::Paused) {
        Push(Change{state.at, Mode::Idle, 0, 0});
    }
}

bool CdDrive::Resume() {
    std::lock_guard lock(mutex_);
    Change state = StateAt(Now());
    if (state.mode != Mode::Paused) return false;
    state.mode = Mode::Playing;
    Push(state);
    return true;
}

bool CdDrive::Playing() {
    std::lock_guard lock(mutex_);
    return StateAt(Now()).mode == Mode::Playing;
}

bool CdDrive::Paused() {
    std::lock_guard lock(mutex_);
    return StateAt(Now()).mode == Mode::Paused;
}

void CdDrive::Render(int16_t* out, uint32_t frames) {
    std::lock_guard lock(mutex_);
    while (frames > 0) {
        Change state = StateAt(rendered_);
        auto next = std::upper_bound(changes_.begin(), changes_.end(), rendered_,
                                     [](uint64_t t, const Change& c) { return t < c.at; });
        uint64_t chunk = frames;
        if (next != changes_.end()) chunk = std::min(chunk, next->at - rendered_);
        if (state.mode == Mode::Playing) {
            // With 300 frames left of a play and 1000 wanted, this pass reads 300 and the next
            // finds the unit idle and writes 700 of silence.
            chunk = std::min(chunk, state.to - state.from);
            disc_->Read(state.from, out, static_cast<uint32_t>(chunk));
        } else {
            std::fill(out, out + 2 * chunk, int16_t{0});
        }
        out += 2 * chunk;
        frames -= static_cast<uint32_t>(chunk);
        // Without a machine clock this also advances Now().
        rendered_ += chunk;
    }
    // What lies behind the consumer is no longer needed.
    while (changes_.size() > 1 && changes_[1].at <= rendered_) changes_.erase(changes_.begin());
}
