// SPDX-License-Identifier: MIT
// When the window presents.
//
// Presents keep a fixed beat: one a refresh of the display, on a grid laid
// when the window opened (or, with vsync, on the refresh the last present
// returned at). A present starts its expected cost ahead of its beat, so the
// picture is on the screen by the beat. One that cannot start in time (the
// machine is busy, or the wait it would fall in is too short to cover it) may
// still go a quarter of a refresh late; after that its beat is given up and
// the next one taken, so presents never bunch up.
//
// The beat reads no clock: the window hands it the wall clock's readings, so
// that it can be tested with made-up ones.
#pragma once

#include <cstddef>
#include <cstdint>

class PresentBeat {
  public:
    // How many recent presents the expected cost is taken from (their
    // longest).
    static constexpr size_t CostHistory = 8;

    // The first beat at wallNs, one every periodNs.
    void Start(uint64_t wallNs, uint64_t periodNs);
    uint64_t PeriodNs() const { return periodNs_; }

    // The beat a present made at nowNs would be for.
    uint64_t BeatFor(uint64_t nowNs) const;
    // When a present for that beat should start.
    uint64_t StartFor(uint64_t nowNs) const;
    // A changed picture may be presented now.
    bool Due(uint64_t nowNs) const { return nowNs >= StartFor(nowNs); }
    // ...and a wait that ends at deadlineNs covers it.
    bool Covered(uint64_t nowNs, uint64_t deadlineNs) const {
        return nowNs + CostNs() <= deadlineNs;
    }

    // A present ran from startNs to endNs. With vsync, endNs is the refresh
    // it waited for, and the grid follows it.
    void Presented(uint64_t startNs, uint64_t endNs, bool vsync);

    // The longest of the recent presents (vsync presents count as a fixed
    // short lead: their time is mostly the wait for the refresh).
    uint64_t CostNs() const;

  private:
    uint64_t periodNs_ = 16'666'667;
    uint64_t lastBeatNs_ = 0;  // the beat of the last present (or the grid's origin)
    uint64_t costs_[CostHistory] = {};
    size_t nextCost_ = 0;
};
