// SPDX-License-Identifier: MIT
// zelkaroo_sine_survey: every float heading through the extended sine and
// cosine at their first precision (128 bits), to show that each result is
// decided there and to find the hard cases for the tests.
//
//   zelkaroo_sine_survey [FIRST LAST [THREADS [CLOSENESS]]]
//
// FIRST and LAST are float bit patterns in hex (default 2f000000, that is
// 2^-33, below which the sine is x and the cosine 1, up to 7f7fffff, the
// largest float). Prints every case whose bits after the 64th lie within
// 2^-CLOSENESS of a last bit from a rounding midpoint (default 26) as
// "sin|cos FLOATBITS CLOSENESS", then the closest case, the deepest
// cancellation of the argument reduction, and how many cases would have had
// to be computed again at 256 bits (closeness 50 or more).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "numeric/extended.h"
#include "numeric/extended_internal.h"

namespace {

struct Found {
    uint32_t bits;
    bool cosine;
    int closeness;
};

struct Tally {
    std::vector<Found> found;
    int closest = 0;
    uint32_t closestBits = 0;
    int deepest = 0;
    uint32_t deepestBits = 0;
    uint64_t recomputed = 0;
    uint64_t done = 0;
};

// How many bits after the 64th repeat the pattern of a midpoint: the
// distance to it is below 2^-closeness of a last bit.
int Closeness(uint64_t below) {
    const uint64_t half = uint64_t{1} << 63;
    const uint64_t distance = below >= half ? below - half : half - below;
    return 64 - std::bit_width(distance);
}

void Survey(uint32_t first, uint32_t last, int threshold, Tally& tally) {
    for (uint64_t bits = first; bits <= last; ++bits) {
        const auto x = Extended(std::bit_cast<float>(static_cast<uint32_t>(bits)));
        for (const bool cosine : {false, true}) {
            const ExtendedParts::SineSurvey s = ExtendedParts::SurveySineOrCosine(x, cosine);
            const int c = Closeness(s.below);
            if (c >= threshold) tally.found.push_back({static_cast<uint32_t>(bits), cosine, c});
            if (c >= 50) ++tally.recomputed;
            if (c > tally.closest) {
                tally.closest = c;
                tally.closestBits = static_cast<uint32_t>(bits);
            }
            if (s.cancelled > tally.deepest) {
                tally.deepest = s.cancelled;
                tally.deepestBits = static_cast<uint32_t>(bits);
            }
            ++tally.done;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t first =
        argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 16)) : 0x2F000000u;
    const uint32_t last =
        argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 16)) : 0x7F7FFFFFu;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 6;
    const int threshold = argc > 4 ? std::atoi(argv[4]) : 26;
    if (first > last || threads < 1) return 2;

    std::vector<Tally> tallies(static_cast<size_t>(threads));
    std::vector<std::thread> workers;
    const uint64_t span = uint64_t{last} - first + 1;
    for (int t = 0; t < threads; ++t) {
        const uint64_t from = first + span * static_cast<uint64_t>(t) / threads;
        const uint64_t to = first + span * static_cast<uint64_t>(t + 1) / threads;
        if (from == to) continue;
        workers.emplace_back(Survey, static_cast<uint32_t>(from), static_cast<uint32_t>(to - 1),
                             threshold, std::ref(tallies[static_cast<size_t>(t)]));
    }
    for (std::thread& w : workers) w.join();

    Tally all;
    for (const Tally& t : tallies) {
        all.found.insert(all.found.end(), t.found.begin(), t.found.end());
        if (t.closest > all.closest) {
            all.closest = t.closest;
            all.closestBits = t.closestBits;
        }
        if (t.deepest > all.deepest) {
            all.deepest = t.deepest;
            all.deepestBits = t.deepestBits;
        }
        all.recomputed += t.recomputed;
        all.done += t.done;
    }
    std::sort(all.found.begin(), all.found.end(),
              [](const Found& a, const Found& b) { return a.closeness > b.closeness; });
    for (const Found& f : all.found) {
        std::printf("%s %08x %d\n", f.cosine ? "cos" : "sin", f.bits, f.closeness);
    }
    std::printf("# %llu results from %08x to %08x\n", static_cast<unsigned long long>(all.done),
                first, last);
    std::printf("# closest to a midpoint: %08x, within 2^-%d of a last bit\n", all.closestBits,
                all.closest);
    std::printf("# deepest cancellation in the reduction: %08x, %d bits\n", all.deepestBits,
                all.deepest);
    std::printf("# computed again at 256 bits: %llu\n",
                static_cast<unsigned long long>(all.recomputed));
    return 0;
}
