// SPDX-License-Identifier: MIT
// The window's picture: where the 4:3 screen goes in the window, and the
// scalers that fill it, whole or only in the rows that changed.
#include "host/common/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

TEST(PlaceScreen, FillsTheWindowAt4To3CentredOrInWholePixels) {
    struct Case {
        int width, height;
        bool integer;
        int pictureWidth, pictureHeight;
        ScreenRect expected;
    };
    const Case cases[] = {
        {1280, 960, false, 320, 200, {0, 0, 1280, 960}},      // the default window
        {1920, 1080, false, 320, 200, {240, 0, 1440, 1080}},  // bars left and right
        {1280, 1024, false, 320, 200, {0, 32, 1280, 960}},    // bars above and below
        {320, 240, false, 320, 200, {0, 0, 320, 240}},
        {1280, 960, false, 720, 400, {0, 0, 1280, 960}},  // the text screen fills it alike
        // Whole pixels: 4 rows each (800), 3 columns each, nearest to 4:3.
        {1280, 960, true, 320, 200, {160, 80, 960, 800}},
        {1600, 1200, true, 320, 200, {0, 0, 1600, 1200}},  // 5:6 exactly
        {960, 720, true, 320, 200, {0, 60, 960, 600}},
        {1920, 1080, true, 320, 200, {320, 40, 1280, 1000}},
        {1280, 960, true, 720, 400, {280, 80, 720, 800}},  // the text screen: 1 by 2
        {300, 200, true, 320, 200, {-10, 0, 320, 200}},    // never smaller than once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.integer ? " whole" : "") + " of " + std::to_string(c.pictureWidth));
        EXPECT_EQ(PlaceScreen(c.width, c.height, c.integer, c.pictureWidth, c.pictureHeight),
                  c.expected);
    }
}

std::vector<uint32_t> RandomPicture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> p(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (uint32_t& v : p) v = 0xFF000000u | (random() & 0xFFFFFF);
    return p;
}

TEST(ScaleNearest, EachTargetPixelShowsThePictureUnderItsCentre) {
    struct Case {
        int fromWidth, fromHeight, toWidth, toHeight;
    };
    const Case cases[] = {
        {320, 200, 1280, 960}, {320, 200, 320, 240}, {320, 200, 1440, 1080},
        {720, 400, 1280, 960}, {720, 400, 320, 240}, {2, 2, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromWidth) + "->" + std::to_string(c.toWidth) + "x" +
                     std::to_string(c.toHeight));
        std::vector<uint32_t> picture = RandomPicture(c.fromWidth, c.fromHeight, 1);
        const size_t pitch = static_cast<size_t>(c.toWidth) + 7;  // a surface's rows are padded
        std::vector<uint32_t> out(pitch * static_cast<size_t>(c.toHeight));
        ScaleNearest({picture.data(), c.fromWidth, c.fromHeight},
                     {out.data(), c.toWidth, c.toHeight, pitch}, 0, c.toHeight);
        int wrong = 0;
        for (int y = 0; y < c.toHeight; ++y) {
            int sy = static_cast<int>((y + 0.5) * c.fromHeight / c.toHeight);
            for (int x = 0; x < c.toWidth; ++x) {
                int sx = static_cast<int>((x + 0.5) * c.fromWidth / c.toWidth);
                wrong += out[static_cast<size_t>(y) * pitch + static_cast<size_t>(x)] !=
                         picture[static_cast<size_t>(sy * c.fromWidth + sx)];
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ScaleNearest, RowsFilledInPiecesComeOutAsTheWholePicture) {
    const int w = 320, h = 200, tw = 1280, th = 960;
    std::vector<uint32_t> picture = RandomPicture(w, h, 2);
    std::vector<uint32_t> whole(static_cast<size_t>(tw * th)), pieces(whole.size());
    ScaleFunction scale = ScaleFunctionFor(Scaler::Nearest);
    scale({picture.data(), w, h}, {whole.data(), tw, th, tw}, 0, th);
    // Pieces that start inside a run of repeated rows, and one past the end.
    const int cuts[] = {0, 3, 7, 400, 401, 959, 1000};
    for (size_t i = 0; i + 1 < std::size(cuts); ++i)
        scale({picture.data(), w, h}, {pieces.data(), tw, th, tw}, cuts[i], cuts[i + 1]);
    EXPECT_EQ(pieces, whole);
}

// The height each lit picture row takes on the target: a picture of white
// rows four apart on black, scaled, and each white row's light summed over
// the target rows near it (a target row mixes at most two neighbouring
// picture rows, so no light is counted twice).
std::vector<double> RowHeights(Scaler scaler, int fromHeight, int toHeight) {
    const int w = 4, tw = 16;
    std::vector<uint32_t> picture(static_cast<size_t>(w * fromHeight), 0xFF000000u);
    for (int y = 0; y < fromHeight; y += 4) std::fill_n(picture.begin() + y * w, w, 0xFFFFFFFFu);
    std::vector<uint32_t> out(static_cast<size_t>(tw * toHeight));
    ScaleFunctionFor(scaler)({picture.data(), w, fromHeight}, {out.data(), tw, toHeight, tw}, 0,
                             toHeight);
    std::vector<double> heights;
    for (int row = 0; row < fromHeight; row += 4) {
        double light = 0;
        for (int y = 0; y < toHeight; ++y) {
            double at = (y + 0.5) * fromHeight / toHeight;
            if (at > row - 1.5 && at < row + 2.5)
                light += (out[static_cast<size_t>(y * tw)] & 0xFF) / 255.0;
        }
        heights.push_back(light);
    }
    return heights;
}

TEST(ScaleSharp, EveryRowIsEquallyTallWhereNearestAlternates) {
    struct Case {
        int fromHeight, toHeight;
    };
    // 200 rows in the default 1280x960 window, in 960x720, at 1080p; the
    // text screen's 400 rows too.
    const Case cases[] = {{200, 960}, {200, 720}, {200, 1080}, {400, 960}, {200, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromHeight) + "->" + std::to_string(c.toHeight));
        double exact = double(c.toHeight) / c.fromHeight;
        std::vector<double> sharp = RowHeights(Scaler::Sharp, c.fromHeight, c.toHeight);
        // Within a sixth of a pixel of the exact height (0.1 at worst in these
        // cases), where nearest is a whole pixel off. The top row starts at the picture's edge,
        // where nothing lies above to blend with: measured from the second lit row.
        for (size_t i = 1; i < sharp.size(); ++i) ASSERT_NEAR(sharp[i], exact, 0.15) << i;
        std::vector<double> nearest = RowHeights(Scaler::Nearest, c.fromHeight, c.toHeight);
        double shortest = *std::min_element(nearest.begin(), nearest.end());
        double tallest = *std::max_element(nearest.begin(), nearest.end());
        if (c.toHeight % c.fromHeight != 0) {
            EXPECT_EQ(tallest - shortest, 1.0);
        }
    }
}

TEST(ScaleSharp, AWholeMultipleIsNearestAndColumnsOf1280AreWhole) {
    std::vector<uint32_t> picture = RandomPicture(320, 200, 4);
    std::vector<uint32_t> sharp(1280 * 800), nearest(sharp.size());
    ScaleSharp({picture.data(), 320, 200}, {sharp.data(), 1280, 800, 1280}, 0, 800);
    ScaleNearest({picture.data(), 320, 200}, {nearest.data(), 1280, 800, 1280}, 0, 800);
    EXPECT_EQ(sharp, nearest);
    // At 1280x960 each column is 4 wide: every pixel of a target row that
    // lies on one picture row is that row's pixel, unmixed.
    std::vector<uint32_t> tall(1280 * 960);
    ScaleSharp({picture.data(), 320, 200}, {tall.data(), 1280, 960, 1280}, 0, 960);
    for (int x = 0; x < 1280; ++x) EXPECT_EQ(tall[x], picture[x / 4]) << x;
}

TEST(ScaleSharp, RowsFilledInPiecesComeOutAsTheWholePicture) {
    const int w = 320, h = 200, tw = 1280, th = 960;
    std::vector<uint32_t> picture = RandomPicture(w, h, 5);
    std::vector<uint32_t> whole(static_cast<size_t>(tw * th)), pieces(whole.size());
    ScaleFunction scale = ScaleFunctionFor(Scaler::Sharp);
    scale({picture.data(), w, h}, {whole.data(), tw, th, tw}, 0, th);
    const int cuts[] = {0, 3, 7, 400, 401, 959, 1000};
    for (size_t i = 0; i + 1 < std::size(cuts); ++i)
        scale({picture.data(), w, h}, {pieces.data(), tw, th, tw}, cuts[i], cuts[i + 1]);
    EXPECT_EQ(pieces, whole);
}

TEST(ChangedRows, FindsTheRunsOfChangedRowsAndJoinsCloseOnes) {
    const int w = 4, h = 40;
    std::vector<uint32_t> before = RandomPicture(w, h, 3);
    std::vector<uint32_t> now = before;
    for (int y : {2, 3, 4, 9, 30}) now[static_cast<size_t>(y * w + 1)] ^= 1;
    std::vector<RowSpan> runs = ChangedRows({now.data(), w, h}, before.data(), 8);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].begin, 2);  // 2..4 and 9 are less than 8 rows apart
    EXPECT_EQ(runs[0].end, 10);
    EXPECT_EQ(runs[1].begin, 30);
    EXPECT_EQ(runs[1].end, 31);
    EXPECT_TRUE(ChangedRows({before.data(), w, h}, before.data(), 8).empty());
}

TEST(TargetRowsOf, CoversEveryTargetRowThatShowsAChangedRow) {
    const int heights[][2] = {{200, 960}, {200, 240}, {400, 960}, {200, 1080}, {400, 240}};
    for (const auto& [from, to] : heights) {
        SCOPED_TRACE(std::to_string(from) + "->" + std::to_string(to));
        for (int row = 0; row < from; ++row) {
            RowSpan span = TargetRowsOf(row, row + 1, from, to);
            for (int y = 0; y < to; ++y) {
                int shown = static_cast<int>((y + 0.5) * from / to);
                // The row itself and its neighbours (a filtering scaler's reach).
                if (shown >= row - 1 && shown <= row + 1) {
                    ASSERT_GE(y, span.begin) << "row " << row;
                    ASSERT_LT(y, span.end) << "row " << row;
                }
            }
        }
    }
}

}  // namespace
