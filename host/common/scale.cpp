// Nearest and sharp scaling on the CPU (see scale.h).
#include "host/common/scale.h"

#include <algorithm>

namespace {

std::vector<uint32_t> Nearest(const uint32_t* pixels, int width, int height, int outWidth,
                              int outHeight) {
    std::vector<uint32_t> out(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight));
    std::vector<int> column(static_cast<size_t>(outWidth));
    for (int x = 0; x < outWidth; ++x) column[x] = static_cast<int>(int64_t{x} * width / outWidth);
    for (int y = 0; y < outHeight; ++y) {
        const uint32_t* from =
            pixels + static_cast<size_t>(int64_t{y} * height / outHeight) * width;
        uint32_t* to = out.data() + static_cast<size_t>(y) * outWidth;
        for (int x = 0; x < outWidth; ++x) to[x] = from[column[x]];
    }
    return out;
}

// One output column (or row) of the sharp scaler: the two source pixels it
// lies between and the weight of the second, in 1/256.
struct Tap {
    int first, second;
    int weight;
};

// Linear sampling of the k-times nearest upscale of `size` pixels at `out`
// output pixels: output pixel i's centre lies at (i + 0.5) * size * k / out
// in the upscale, whose pixel j is source pixel j / k.
std::vector<Tap> Taps(int size, int out) {
    int k = SharpFactor(size, out);
    int64_t scaled = int64_t{size} * k;
    std::vector<Tap> taps(static_cast<size_t>(out));
    for (int i = 0; i < out; ++i) {
        // Position in the upscale, in 1/256 of its pixels, less half a pixel.
        int64_t at = ((2 * int64_t{i} + 1) * scaled * 256) / (2 * int64_t{out}) - 128;
        at = std::clamp<int64_t>(at, 0, (scaled - 1) * 256);
        int64_t j = at / 256;
        int weight = static_cast<int>(at % 256);
        int64_t next = std::min<int64_t>(j + 1, scaled - 1);
        taps[i] = Tap{static_cast<int>(j / k), static_cast<int>(next / k), weight};
        if (taps[i].first == taps[i].second) taps[i].weight = 0;
    }
    return taps;
}

uint32_t Mix(uint32_t a, uint32_t b, int weight) {
    if (weight == 0 || a == b) return a;
    uint32_t result = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        int c = (ca * (256 - weight) + cb * weight + 128) >> 8;
        result |= static_cast<uint32_t>(c) << shift;
    }
    return result;
}

}  // namespace

std::vector<uint32_t> ScalePictureSharp(const uint32_t* pixels, int width, int height, int outWidth,
                                        int outHeight) {
    std::vector<Tap> columns = Taps(width, outWidth), rows = Taps(height, outHeight);
    std::vector<uint32_t> out(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight));
    auto scaleRow = [&](int y, uint32_t* to) {
        const uint32_t* from = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < outWidth; ++x) {
            const Tap& t = columns[x];
            to[x] = Mix(from[t.first], from[t.second], t.weight);
        }
    };
    std::vector<uint32_t> upper(static_cast<size_t>(outWidth)), lower(upper.size());
    int upperRow = -1, lowerRow = -1;
    for (int y = 0; y < outHeight; ++y) {
        const Tap& r = rows[y];
        if (upperRow != r.first) {
            if (lowerRow == r.first) {
                upper.swap(lower);
                std::swap(upperRow, lowerRow);
            } else {
                scaleRow(r.first, upper.data());
                upperRow = r.first;
            }
        }
        uint32_t* to = out.data() + static_cast<size_t>(y) * outWidth;
        if (r.weight == 0) {
            std::copy(upper.begin(), upper.end(), to);
            continue;
        }
        if (lowerRow != r.second) {
            scaleRow(r.second, lower.data());
            lowerRow = r.second;
        }
        for (int x = 0; x < outWidth; ++x) to[x] = Mix(upper[x], lower[x], r.weight);
    }
    return out;
}

std::vector<uint32_t> ScalePicture(const uint32_t* pixels, int width, int height, int outWidth,
                                   int outHeight, WindowScaler scaler) {
    if (scaler == WindowScaler::Sharp)
        return ScalePictureSharp(pixels, width, height, outWidth, outHeight);
    return Nearest(pixels, width, height, outWidth, outHeight);
}
