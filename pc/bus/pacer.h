// SPDX-License-Identifier: MIT
// Laying machine time on the wall clock, for a machine that runs in real
// time (the window).
//
// Machine time is the model's own, charged exactly as on virtual time (the
// cost of a poll, of writing display memory, of a Delay). In real time it
// runs against one wall-clock origin: machine time t falls due when the wall
// clock reads origin + t. A wait of the machine therefore ends at its
// deadline, however much the sleeps before it overshot, and whatever the host
// did in the meantime (presenting, events, sound) is made good by the next
// wait instead of adding to the game's pace.
//
// When the wall clock is later than machine time by more than a small bound
// (a suspended laptop, a debugger, a stalled display server), the pacer lays
// machine time anew from that moment instead of racing through the backlog,
// and counts it. Shorter hiccups are made good, so that the pace over a second
// stays exact.
//
// The pacer reads no clock itself: the caller hands it the wall clock's
// readings, so that it can be tested with made-up ones.
#pragma once

#include <cstdint>

class RealTimePacer {
  public:
    // About three frames of play: a late sleep or a busy desktop is made good,
    // a stall the player would see anyway is let go.
    static constexpr uint64_t DefaultBoundNs = 40'000'000;

    explicit RealTimePacer(uint64_t boundNs = DefaultBoundNs) : boundNs_(boundNs) {}

    // Machine time `machineNs` is now, at wall-clock time `wallNs`.
    void Start(uint64_t wallNs, uint64_t machineNs = 0);

    // The wall-clock time at which machine time `machineNs` falls due.
    uint64_t DueWallNs(uint64_t machineNs) const;

    // How far machine time `machineNs` is ahead of the wall clock reading
    // `wallNs` (0 when it is not ahead).
    uint64_t AheadNs(uint64_t machineNs, uint64_t wallNs) const;

    // The machine has reached machine time `machineNs` (its wait is over, or
    // it found the deadline passed already) with the wall clock at `wallNs`.
    // True when the wall clock was later by more than the bound and machine
    // time was laid anew from here.
    bool Reached(uint64_t machineNs, uint64_t wallNs);

    // A wait given up before its deadline (the machine is leaving): machine
    // time `machineNs` is laid on wall-clock time `wallNs` from here on. No
    // stall, so no re-anchor is counted.
    void GiveUpWait(uint64_t machineNs, uint64_t wallNs);

    // The host held the machine for `heldNs` of wall time (the player paused
    // the game): machine time stood still, so every deadline moves on by as
    // much. No stall, no re-anchor.
    void Held(uint64_t heldNs);

    uint64_t Reanchors() const { return reanchors_; }
    uint64_t BoundNs() const { return boundNs_; }

  private:
    uint64_t boundNs_;
    int64_t originNs_ = 0;  // wall-clock time of machine time 0
    uint64_t reanchors_ = 0;
};
