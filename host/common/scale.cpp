// SPDX-License-Identifier: MIT
// The screen's place in the window and the scalers (see scale.h).
#include "host/common/scale.h"

#include <algorithm>
#include <array>
#include <bit>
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

ScreenPlace PlaceScreenInWindow(const WindowPixels& window, bool integerScale, int pictureWidth,
                                int pictureHeight) {
    bool drawable = window.drawableWidth > 0 && window.drawableHeight > 0;
    int w = drawable ? window.drawableWidth : window.width;
    int h = drawable ? window.drawableHeight : window.height;
    ScreenPlace place{PlaceScreen(w, h, integerScale, pictureWidth, pictureHeight), 1};
    if (window.height > 0 && h > window.height)
        place.pixelsPerUnit =
            static_cast<int>((2 * int64_t{h} + window.height) / (2 * int64_t{window.height}));
    return place;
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

namespace {

// The sharp scaler's rows rowBegin..rowEnd-1, each handed to finish(y, row)
// once it is in the target (while it is still in the cache).
template <typename Finish>
void SharpRows(const SourcePicture& from, const TargetPixels& to, int rowBegin, int rowEnd,
               Finish finish) {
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
        } else {
            if (lowerRow != r.second) {
                SharpRow(from, columns, r.second, lower.data());
                lowerRow = r.second;
            }
            for (size_t x = 0; x < upper.size(); ++x) row[x] = Mix(upper[x], lower[x], r.weight);
        }
        finish(y, row);
    }
}

// The CRT look's weights, in 1/256: a target row's (the scanline) and a
// target column's in each of red, green and blue (the mask). A pixel's
// channel becomes channel * row * column / 65536, at most 255.
//
// Scanlines: across a picture row at p (0 at its top edge, 1 at its
// bottom) the beam is 1 - depth * ((1 + cos 2 pi p) / 2)^2 bright, full in
// the middle and dimmest where two rows meet; a target row takes the mean
// over the part of the picture row it covers (so rows of 4 and 5 target
// pixels look alike), and all are raised so that a mid-grey keeps its mean
// brightness. The mask: every third column strong in red, green or blue in
// turn, the other two a little weaker, raised alike. Both fade out where
// the target has too few pixels for them (a picture row on fewer than 3
// target rows, a picture column on fewer than 3 target columns): down to
// the plain sharp picture at 1.5 rows and 1 column.
constexpr double ScanlineDepth = 0.6;
constexpr double MaskDepth = 0.25;

double Fade(double perPixel, double none, double full) {
    return std::clamp((perPixel - none) / (full - none), 0.0, 1.0);
}

int Weight(double w) {
    return static_cast<int>(std::lround(w * 256));
}

const std::vector<uint32_t>& CrtRowWeights(int fromHeight, int toHeight) {
    static std::vector<uint32_t> weights;
    static int cachedFrom = -1, cachedTo = -1;
    if (cachedFrom == fromHeight && cachedTo == toHeight) return weights;
    const double depth = ScanlineDepth * Fade(double(toHeight) / fromHeight, 1.5, 3.0);
    // The mean of ((1 + cos)/2)^2 over a whole row is 3/8.
    const double gain = 1 / (1 - depth * 3 / 8);
    constexpr int Samples = 16;
    constexpr double Pi = 3.14159265358979323846;
    weights.resize(static_cast<size_t>(toHeight));
    for (int y = 0; y < toHeight; ++y) {
        double sum = 0;
        for (int i = 0; i < Samples; ++i) {
            double at = (y + (i + 0.5) / Samples) * fromHeight / toHeight;
            double edge = (1 + std::cos(2 * Pi * (at - std::floor(at)))) / 2;
            sum += 1 - depth * edge * edge;
        }
        weights[static_cast<size_t>(y)] = static_cast<uint32_t>(Weight(gain * sum / Samples));
    }
    cachedFrom = fromHeight;
    cachedTo = toHeight;
    return weights;
}

// The mask's weight of red, green and blue in each of its three columns.
struct MaskWeights {
    uint32_t column[3][3];  // [x % 3][0 red, 1 green, 2 blue]
};

MaskWeights CrtColumnWeights(int fromWidth, int toWidth) {
    const double depth = MaskDepth * Fade(double(toWidth) / fromWidth, 1.0, 3.0);
    const double gain = 3 / (3 - 2 * depth);
    const auto strong = static_cast<uint32_t>(Weight(gain));
    const auto weak = static_cast<uint32_t>(Weight(gain * (1 - depth)));
    MaskWeights mask{};
    for (int x = 0; x < 3; ++x)
        for (int channel = 0; channel < 3; ++channel)
            mask.column[x][channel] = channel == x ? strong : weak;
    return mask;
}

// A row's weights for every byte of 12 pixels (the mask's three columns
// over blocks of four pixels), in 1/128: a byte b becomes (b * weight + 64)
// / 128, at most 255, which stays within 16 bits for weights up to 257.
constexpr size_t CrtSpan = 12 * 4;
using CrtSpanWeights = std::array<uint16_t, CrtSpan>;

CrtSpanWeights SpanWeights(uint32_t rowWeight, const MaskWeights& mask) {
    // The channel in each byte of 0xAARRGGBB in memory (-1: alpha).
    constexpr std::array<int, 4> little = {2, 1, 0, -1}, big = {-1, 0, 1, 2};
    constexpr std::array<int, 4> channelOfByte =
        std::endian::native == std::endian::little ? little : big;
    CrtSpanWeights w{};
    for (size_t i = 0; i < CrtSpan; ++i) {
        int channel = channelOfByte[i % 4];
        uint32_t combined = channel < 0 ? 128  // alpha stays 255
                                        : (rowWeight * mask.column[i / 4 % 3][channel] + 256) >> 9;
        w[i] = static_cast<uint16_t>(std::min<uint32_t>(combined, 257));
    }
    return w;
}

#if defined(__GNUC__)
// Sixteen bytes, and the same widened to 16 bits each: GCC and Clang make
// each operation on them one or two vector instructions (SSE2, NEON).
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Lanes16 = uint16_t __attribute__((vector_size(32)));
#endif

// One target row through its weights, in place, with no branch per pixel.
void CrtRow(uint32_t* row, size_t width, const CrtSpanWeights& w) {
    auto* bytes = reinterpret_cast<uint8_t*>(row);
    const size_t n = width * 4;
    size_t i = 0;
#if defined(__GNUC__)
    Lanes16 weights[3];
    std::memcpy(weights, w.data(), sizeof weights);
    const Lanes16 half = Lanes16{} + 64, full = Lanes16{} + 255;
    for (; i + CrtSpan <= n; i += CrtSpan) {
        for (size_t k = 0; k < 3; ++k) {
            Bytes16 in;
            std::memcpy(&in, bytes + i + 16 * k, sizeof in);
            Lanes16 v = (__builtin_convertvector(in, Lanes16) * weights[k] + half) >> 7;
            v = v > full ? full : v;
            Bytes16 out = __builtin_convertvector(v, Bytes16);
            std::memcpy(bytes + i + 16 * k, &out, sizeof out);
        }
    }
#endif
    for (; i < n; ++i) {
        unsigned v = (bytes[i] * unsigned{w[i % CrtSpan]} + 64) >> 7;
        bytes[i] = static_cast<uint8_t>(std::min(v, 255u));
    }
}

}  // namespace

void ScaleSharp(const SourcePicture& from, const TargetPixels& to, int rowBegin, int rowEnd) {
    SharpRows(from, to, rowBegin, rowEnd, [](int, uint32_t*) {});
}

void ScaleCrt(const SourcePicture& from, const TargetPixels& to, int rowBegin, int rowEnd) {
    if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) return;
    const std::vector<uint32_t>& rows = CrtRowWeights(from.height, to.height);
    const MaskWeights mask = CrtColumnWeights(from.width, to.width);
    const auto width = static_cast<size_t>(to.width);
    SharpRows(from, to, rowBegin, rowEnd, [&](int y, uint32_t* row) {
        CrtRow(row, width, SpanWeights(rows[static_cast<size_t>(y)], mask));
    });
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
        case Scaler::Crt:
            return ScaleCrt;
        case Scaler::Nearest:
            break;
    }
    return ScaleNearest;
}

Scaler KeptPictureScaler(Scaler shown) {
    return shown == Scaler::Crt ? Scaler::Sharp : shown;
}
