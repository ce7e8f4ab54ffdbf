// SPDX-License-Identifier: MIT
// Machine time against one wall-clock origin (see pacer.h).
#include "pc/bus/pacer.h"

// Everything rests on one signed origin, wall time minus machine time, which the other methods
// read, shift or replace.
void RealTimePacer::Start(uint64_t wallNs, uint64_t machineNs) {
    originNs_ = static_cast<int64_t>(wallNs) - static_cast<int64_t>(machineNs);
    reanchors_ = 0;
}

uint64_t RealTimePacer::DueWallNs(uint64_t machineNs) const {
    int64_t due = originNs_ + static_cast<int64_t>(machineNs);
    // The origin is negative when machine time began above the wall reading; a negative sum would
    // wrap to a huge deadline.
    return due > 0 ? static_cast<uint64_t>(due) : 0;
}

uint64_t RealTimePacer::AheadNs(uint64_t machineNs, uint64_t wallNs) const {
    uint64_t due = DueWallNs(machineNs);
    return due > wallNs ? due - wallNs : 0;
}

void RealTimePacer::GiveUpWait(uint64_t machineNs, uint64_t wallNs) {
    originNs_ = static_cast<int64_t>(wallNs) - static_cast<int64_t>(machineNs);
}

void RealTimePacer::Held(uint64_t heldNs) {
    originNs_ += static_cast<int64_t>(heldNs);
}

bool RealTimePacer::Reached(uint64_t machineNs, uint64_t wallNs) {
    uint64_t due = DueWallNs(machineNs);
    // Testing for early arrival first keeps the unsigned subtraction from wrapping. Exactly 40 ms
    // late at the default bound still keeps the origin, so later waits shorten to catch up.
    if (wallNs <= due || wallNs - due <= boundNs_) return false;
    originNs_ = static_cast<int64_t>(wallNs) - static_cast<int64_t>(machineNs);
    ++reanchors_;
    return true;
}
