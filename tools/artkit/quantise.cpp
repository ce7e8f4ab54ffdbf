// SPDX-License-Identifier: MIT
#include "quantise.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Reduces a true-colour picture to a palette and one index per pixel. Quantise has Histogram count
// the distinct colours and works on that list rather than on the pixels. If they fit, they become
// the palette; otherwise MedianCut divides the list into boxes, takes each box's average as a
// centre, and Refine moves the centres. The centres are rounded to bytes, Nearest picks an entry
// for each distinct colour, and the pixels look their colour up by binary search. MedianCut
// reorders the list, so it must be sorted again before that search.
struct Colour {
    uint32_t rgb;    // 0xRRGGBB
    uint32_t count;  // pixels of this colour
};

int Channel(uint32_t rgb, int c) {
    // c is 0 for red, 1 for green, 2 for blue: for 336699h and c = 1 the shift is 8 and the result
    // 66h.
    return static_cast<int>((rgb >> (16 - 8 * c)) & 0xFF);
}

std::vector<Colour> Histogram(const RgbImage& image) {
    std::vector<uint32_t> all(static_cast<size_t>(image.width) * image.height);
    for (size_t k = 0; k < all.size(); ++k) {
        const uint8_t* p = &image.rgb[3 * k];
        all[k] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    // Brings equal colours together, so one pass can count them; the list comes out ascending and
    // without duplicates.
    std::sort(all.begin(), all.end());
    std::vector<Colour> colours;
    for (uint32_t rgb : all) {
        if (colours.empty() || colours.back().rgb != rgb) colours.push_back({rgb, 0});
        ++colours.back().count;
    }
    return colours;
}

// A box of the median cut: a range of the colour list.
struct Box {
    size_t begin, end;
    double error;  // weighted squared spread along its widest channel
    int channel;
};

// Needs a range of at least one colour, or the division by n has no meaning. On equal spreads the
// earlier channel is kept.
Box Measure(const std::vector<Colour>& colours, size_t begin, size_t end) {
    Box box{begin, end, 0.0, 0};
    for (int c = 0; c < 3; ++c) {
        double n = 0, sum = 0, squares = 0;
        for (size_t k = begin; k < end; ++k) {
            const double v = Channel(colours[k].rgb, c);
            n += colours[k].count;
            sum += v * colours[k].count;
            squares += v * v * colours[k].count;
        }
        // Equals the sum of count * (v - mean)^2 without a second pass. One pixel of 10 and three
        // of 20 give n = 4, sum = 70, squares = 1300, and so 1300 - 4900 / 4 = 75.
        const double spread = squares - sum * sum / n;
        if (c == 0 || spread > box.error) {
            box.error = spread;
            box.channel = c;
        }
    }
    return box;
}

// Splits the box at the weighted median of its widest channel.
std::pair<Box, Box> Split(std::vector<Colour>& colours, const Box& box) {
    const int c = box.channel;
    // Sorts only this box's range, so the ranges of the other boxes stay valid. The second key,
    // rgb, settles ties in the channel and so makes the order, and with it the result, repeatable.
    std::sort(colours.begin() + static_cast<long>(box.begin),
              colours.begin() + static_cast<long>(box.end), [c](const Colour& a, const Colour& b) {
                  return Channel(a.rgb, c) != Channel(b.rgb, c)
                             ? Channel(a.rgb, c) < Channel(b.rgb, c)
                             : a.rgb < b.rgb;
              });
    uint64_t total = 0;
    for (size_t k = box.begin; k < box.end; ++k) total += colours[k].count;
    uint64_t seen = 0;
    size_t cut = box.begin + 1;
    // Stops short of the last colour, so that both halves get at least one. Counts of 1, 1, 8
    // never reach half of 10 before that point, and the cut falls after the second colour; 5, 3, 2
    // reach it at once and cut after the first.
    for (size_t k = box.begin; k + 1 < box.end; ++k) {
        seen += colours[k].count;
        cut = k + 1;
        if (2 * seen >= total) break;
    }
    return {Measure(colours, box.begin, cut), Measure(colours, cut, box.end)};
}

using Centre = std::array<double, 3>;

std::vector<Centre> MedianCut(std::vector<Colour>& colours, int wanted) {
    std::vector<Box> boxes{Measure(colours, 0, colours.size())};
    while (static_cast<int>(boxes.size()) < wanted) {
        // A box with a single colour rates -1, below any box that can still be split; if one wins
        // all the same, nothing is left to split.
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return (a.end - a.begin > 1 ? a.error : -1) < (b.end - b.begin > 1 ? b.error : -1);
        });
        if (widest->end - widest->begin < 2) break;
        const auto [low, high] = Split(colours, *widest);
        *widest = low;
        // May reallocate the vector and make widest invalid, so the low half is stored through
        // widest first.
        boxes.push_back(high);
    }
    std::vector<Centre> centres;
    for (const Box& box : boxes) {
        Centre sum{};
        double n = 0;
        for (size_t k = box.begin; k < box.end; ++k) {
            for (int c = 0; c < 3; ++c)
                sum[c] += Channel(colours[k].rgb, c) * static_cast<double>(colours[k].count);
            n += colours[k].count;
        }
        // The average is weighted by pixels, so common colours pull the centre towards them.
        centres.push_back({sum[0] / n, sum[1] / n, sum[2] / n});
    }
    return centres;
}

// Compares squared distances, which rank the same as the distances themselves. On a tie the lower
// index wins.
size_t Nearest(const std::vector<Centre>& centres, uint32_t rgb) {
    size_t best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (size_t i = 0; i < centres.size(); ++i) {
        double d = 0;
        for (int c = 0; c < 3; ++c) {
            const double e = Channel(rgb, c) - centres[i][c];
            d += e * e;
        }
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// One round of k-means gives each colour to its nearest centre, then moves each centre to the
// average of its colours. The new sums are kept apart, so the centres stand still while colours
// are being assigned.
void Refine(const std::vector<Colour>& colours, std::vector<Centre>& centres, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        std::vector<Centre> sums(centres.size(), Centre{});
        std::vector<double> counts(centres.size(), 0);
        for (const Colour& colour : colours) {
            const size_t i = Nearest(centres, colour.rgb);
            for (int c = 0; c < 3; ++c)
                sums[i][c] += Channel(colour.rgb, c) * static_cast<double>(colour.count);
            counts[i] += colour.count;
        }
        for (size_t i = 0; i < centres.size(); ++i) {
            // A centre that no colour chose stays where it is, which also avoids a division by
            // zero.
            if (counts[i] > 0) {
                for (int c = 0; c < 3; ++c) centres[i][c] = sums[i][c] / counts[i];
            }
        }
    }
}

}  // namespace

IndexedImage Quantise(const RgbImage& image, int colours) {
    // Keeps each index within a byte and the entries within the palette.
    colours = std::clamp(colours, 1, 256);
    std::vector<Colour> histogram = Histogram(image);
    std::vector<Centre> centres;
    // The palette can be smaller than asked for: a picture with 5 colours gets 5 entries, one
    // without pixels gets none.
    if (static_cast<int>(histogram.size()) <= colours) {
        for (const Colour& c : histogram) {
            centres.push_back(
                {double(Channel(c.rgb, 0)), double(Channel(c.rgb, 1)), double(Channel(c.rgb, 2))});
        }
    } else {
        centres = MedianCut(histogram, colours);
        Refine(histogram, centres, 8);
    }
    IndexedImage out;
    out.width = image.width;
    out.height = image.height;
    out.colours = static_cast<int>(centres.size());
    for (size_t i = 0; i < centres.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            // The cast cuts off the fraction, so adding 0.5 first rounds to nearest: 127.5 becomes
            // 128. The clamp holds 255.0 + 0.5 at 255.
            out.palette[3 * i + c] =
                static_cast<uint8_t>(std::clamp(centres[i][c] + 0.5, 0.0, 255.0));
        }
    }
    // Map each pixel through its colour's nearest entry (of the rounded palette).
    std::vector<Centre> rounded(centres.size());
    // Measures against the bytes that will be stored, since rounding can change which entry is
    // nearest.
    for (size_t i = 0; i < centres.size(); ++i) {
        for (int c = 0; c < 3; ++c) rounded[i][c] = out.palette[3 * i + c];
    }
    // lower_bound below needs ascending rgb, an order that Split's sorting by channel has broken.
    std::sort(histogram.begin(), histogram.end(),
              [](const Colour& a, const Colour& b) { return a.rgb < b.rgb; });
    // Runs parallel to histogram, so the costly nearest search is done once per distinct colour
    // instead of once per pixel.
    std::vector<uint8_t> indexOf(histogram.size());
    for (size_t k = 0; k < histogram.size(); ++k)
        indexOf[k] = static_cast<uint8_t>(Nearest(rounded, histogram[k].rgb));
    out.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t k = 0; k < out.pixels.size(); ++k) {
        const uint8_t* p = &image.rgb[3 * k];
        const uint32_t rgb = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        const auto at = std::lower_bound(histogram.begin(), histogram.end(), rgb,
                                         [](const Colour& c, uint32_t v) { return c.rgb < v; });
        // The search hits an exact match, because the histogram was built from these same pixels.
        out.pixels[k] = indexOf[static_cast<size_t>(at - histogram.begin())];
    }
    return out;
}
