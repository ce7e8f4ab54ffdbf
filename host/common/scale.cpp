// SPDX-License-Identifier: MIT
// The screen's place in the window and the scalers (see scale.h).
#include "host/common/scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Which picture column each target column shows, kept between calls: the
// window scales the same sizes sixty times a second. Only the window's
// thread scales.
const std::vector<int>& CentreColumns(int fromWidth, int toWidth) {
    static std::vector<int> columns;
    static int cachedFrom = -1, cachedTo = -1;
    if (cachedFrom != fromWidth || cachedTo != toWidth) {
        columns.resize(static_cast<size_t>(toWidth));
        for (int x = 0; x < toWidth; ++x)
            // cppcheck-suppress constStatement ; an assignment split over two lines, not a bare
            // access
            columns[static_cast<size_t>(x)] =
                static_cast<int>((2 * int64_t{x} + 1) * fromWidth / (2 * int64_t{toWidth}));
        cachedFrom = fromWidth;
        cachedTo = toWidth;
    }
    return columns;
}

// One target column (or row) of the sharp scaler: the two picture pixels
// its centre lies between in the whole-number upscale, and the weight of the
// second in 1/256.
struct Tap {
    int first = 0, second = 0;
    int weight = 0;
};

// The largest whole multiple of `size` that fits in `out` (at least 1).
int SharpFactor(int size, int out) {
    return out >= size ? out / size : 1;
}

// Target pixel i's centre lies at (i + 0.5) * size * k / out in the k-times
// upscale, whose pixel j is picture pixel j / k; the linear mix takes the two
// upscaled pixels around it.
Tap SharpTap(int i, int size, int out) {
    int k = SharpFactor(size, out);
    int64_t scaled = int64_t{size} * k;
    int64_t at = ((2 * int64_t{i} + 1) * scaled * 256) / (2 * int64_t{out}) - 128;
    at = std::clamp<int64_t>(at, 0, (scaled - 1) * 256);
    int64_t j = at / 256;
    int64_t next = std::min<int64_t>(j + 1, scaled - 1);
    Tap t{static_cast<int>(j / k), static_cast<int>(next / k), static_cast<int>(at % 256)};
    if (t.first == t.second) t.weight = 0;
    return t;
}

const std::vector<Tap>& SharpColumns(int fromWidth, int toWidth) {
    static std::vector<Tap> taps;
    static int cachedFrom = -1, cachedTo = -1;
    if (cachedFrom != fromWidth || cachedTo != toWidth) {
        taps.resize(static_cast<size_t>(toWidth));
        for (int x = 0; x < toWidth; ++x)
            taps[static_cast<size_t>(x)] = SharpTap(x, fromWidth, toWidth);
        cachedFrom = fromWidth;
        cachedTo = toWidth;
    }
    return taps;
}

// (a * (256 - weight) + b * weight + 128) / 256 in each of red, green and
// blue: red and blue side by side in one multiply (16 bits apart, so neither
// reaches into the other), green in another.
uint32_t Mix(uint32_t a, uint32_t b, int weight) {
    if (weight == 0) return a;
    auto w = static_cast<uint32_t>(weight), v = 256 - w;
    uint32_t redBlue = ((a & 0xFF00FF) * v + (b & 0xFF00FF) * w + 0x800080) >> 8 & 0xFF00FF;
    uint32_t green = ((a & 0x00FF00) * v + (b & 0x00FF00) * w + 0x008000) >> 8 & 0x00FF00;
    return 0xFF000000 | redBlue | green;
}

void SharpRow(const SourcePicture& from, const std::vector<Tap>& columns, int y, uint32_t* out) {
    const uint32_t* line = from.pixels + static_cast<size_t>(y) * from.width;
    for (size_t x = 0; x < columns.size(); ++x)
        out[x] = Mix(line[columns[x].first], line[columns[x].second], columns[x].weight);
}

}  // namespace

namespace {

// --integer-scale: every pixel of the picture a block of kx by ky target
// pixels. The rows take the largest whole number that fits; the columns the
// whole number that comes nearest to the 4:3 screen with it (the pixels of
// 320x200 are 5:6, so only 1600x1200 and its multiples keep the shape
// exactly; a whole-pixel picture elsewhere is a little wider or narrower).
ScreenRect PlaceWholePixels(int outWidth, int outHeight, int width, int height) {
    int ky = std::max(1, outHeight / height);
    int widest = std::max(1, outWidth / width);
    double ideal = ky * height * 4.0 / (3.0 * width);  // columns for 4:3
    int kx = std::clamp(static_cast<int>(ideal), 1, widest);
    if (kx + 1 <= widest && std::log((kx + 1) / ideal) < std::log(ideal / kx)) ++kx;
    int w = kx * width, h = ky * height;
    return ScreenRect{(outWidth - w) / 2, (outHeight - h) / 2, w, h};
}

}  // namespace

ScreenRect PlaceScreen(int outWidth, int outHeight, bool integerScale, int pictureWidth,
                       int pictureHeight) {
    if (integerScale && pictureWidth > 0 && pictureHeight > 0)
        return PlaceWholePixels(outWidth, outHeight, pictureWidth, pictureHeight);
    int w, h;
    if (outWidth * 3 > outHeight * 4) {
        h = outHeight;
        w = h * 4 / 3;
    } else {
        w = outWidth;
        h = w * 3 / 4;
    }
    return ScreenRect{(outWidth - w) / 2, (outHeight - h) / 2, w, h};
}

void ScaleNearest(const SourcePicture& from, const TargetPixels& to, int rowBegin, int rowEnd) {
    if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) return;
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, to.height);
    const std::vector<int>& columns = CentreColumns(from.width, to.width);
    const size_t rowBytes = static_cast<size_t>(to.width) * sizeof(uint32_t);
    // A whole number of target columns per picture column: no column table.
    const int repeat = to.width % from.width == 0 ? to.width / from.width : 0;
    int previous = -1;
    for (int y = rowBegin; y < rowEnd; ++y) {
        int source =
            static_cast<int>((2 * int64_t{y} + 1) * from.height / (2 * int64_t{to.height}));
        uint32_t* row = to.pixels + static_cast<size_t>(y) * to.pitch;
        if (source == previous) {
            // The same picture row again: one copy of the row above.
            std::memcpy(row, row - to.pitch, rowBytes);
            continue;
        }
        const uint32_t* line = from.pixels + static_cast<size_t>(source) * from.width;
        if (repeat > 0) {
            uint32_t* out = row;
            for (int x = 0; x < from.width; ++x, out += repeat) std::fill_n(out, repeat, line[x]);
        } else {
            for (int x = 0; x < to.width; ++x) row[x] = line[columns[static_cast<size_t>(x)]];
        }
        previous = source;
    }
}

void ScaleSharp(const SourcePicture& from, const TargetPixels& to, int rowBegin, int rowEnd) {
    if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) return;
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, to.height);
    const std::vector<Tap>& columns = SharpColumns(from.width, to.width);
    std::vector<uint32_t> upper(static_cast<size_t>(to.width)), lower(upper.size());
    int upperRow = -1, lowerRow = -1;
    for (int y = rowBegin; y < rowEnd; ++y) {
        Tap r = SharpTap(y, from.height, to.height);
        // The picture rows of the row above are mostly those of this one.
        if (upperRow != r.first) {
            if (lowerRow == r.first) {
                upper.swap(lower);
                std::swap(upperRow, lowerRow);
            } else {
                SharpRow(from, columns, r.first, upper.data());
                upperRow = r.first;
            }
        }
        uint32_t* row = to.pixels + static_cast<size_t>(y) * to.pitch;
        if (r.weight == 0) {
            std::copy(upper.begin(), upper.end(), row);
            continue;
        }
        if (lowerRow != r.second) {
            SharpRow(from, columns, r.second, lower.data());
            lowerRow = r.second;
        }
        for (size_t x = 0; x < upper.size(); ++x) row[x] = Mix(upper[x], lower[x], r.weight);
    }
}

RowSpan TargetRowsOf(int rowBegin, int rowEnd, int fromHeight, int toHeight) {
    if (fromHeight <= 0 || toHeight <= 0 || rowEnd <= rowBegin) return {};
    int64_t first = std::max(rowBegin - 1, 0);
    int64_t end = std::min(rowEnd + 1, fromHeight);
    int64_t targetBegin = first * toHeight / fromHeight - 1;
    int64_t targetEnd = (end * toHeight + fromHeight - 1) / fromHeight + 1;
    return RowSpan{static_cast<int>(std::max<int64_t>(targetBegin, 0)),
                   static_cast<int>(std::min<int64_t>(targetEnd, toHeight))};
}

std::vector<RowSpan> ChangedRows(const SourcePicture& now, const uint32_t* before, int gap) {
    std::vector<RowSpan> runs;
    const size_t rowBytes = static_cast<size_t>(now.width) * sizeof(uint32_t);
    for (int y = 0; y < now.height; ++y) {
        size_t offset = static_cast<size_t>(y) * static_cast<size_t>(now.width);
        if (std::memcmp(now.pixels + offset, before + offset, rowBytes) == 0) continue;
        if (!runs.empty() && y - runs.back().end < gap) {
            runs.back().end = y + 1;
        } else {
            runs.push_back(RowSpan{y, y + 1});
        }
    }
    return runs;
}

ScaleFunction ScaleFunctionFor(Scaler scaler) {
    switch (scaler) {
        case Scaler::Sharp:
            return ScaleSharp;
        case Scaler::Nearest:
            break;
    }
    return ScaleNearest;
}
