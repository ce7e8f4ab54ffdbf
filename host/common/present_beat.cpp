// SPDX-License-Identifier: MIT
// The window's present beat (see present_beat.h).
#include "host/common/present_beat.h"

#include <algorithm>
#include <iterator>

namespace {

// With vsync a present returns at the refresh: it is started this far ahead.
constexpr uint64_t VsyncLeadNs = 2'000'000;

}  // namespace

void PresentBeat::Start(uint64_t wallNs, uint64_t periodNs) {
    *this = PresentBeat{};
    periodNs_ = std::max<uint64_t>(periodNs, 1'000'000);
    // The grid's origin counts as a beat already served: the first present
    // is for the next one.
    lastBeatNs_ = wallNs > periodNs_ ? wallNs - periodNs_ : 0;
}

uint64_t PresentBeat::BeatFor(uint64_t nowNs) const {
    uint64_t beat = lastBeatNs_ + periodNs_;
    uint64_t lateness = periodNs_ / 4;
    if (nowNs > beat + lateness) {
        // Beats given up: the first one this present is not too late for.
        uint64_t missed = (nowNs - lateness - beat + periodNs_ - 1) / periodNs_;
        beat += missed * periodNs_;
    }
    return beat;
}

uint64_t PresentBeat::StartFor(uint64_t nowNs) const {
    uint64_t beat = BeatFor(nowNs);
    uint64_t cost = std::min(CostNs(), periodNs_ / 2);
    return beat > cost ? beat - cost : 0;
}

void PresentBeat::Presented(uint64_t startNs, uint64_t endNs, bool vsync) {
    uint64_t beat = BeatFor(startNs);
    lastBeatNs_ = vsync ? endNs : beat;
    costs_[nextCost_] = vsync ? VsyncLeadNs : (endNs > startNs ? endNs - startNs : 0);
    nextCost_ = (nextCost_ + 1) % CostHistory;
}

uint64_t PresentBeat::CostNs() const {
    return *std::max_element(std::begin(costs_), std::end(costs_));
}
