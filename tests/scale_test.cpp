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

// A desktop scaled to 150 % or 200 % gives the window more pixels than its
// size in the desktop's units: the screen is placed in those pixels.
TEST(PlaceScreenInWindow, PlacesTheScreenInTheDrawablesPixels) {
    struct Case {
        const char* what;
        WindowPixels window;
        bool integer;
        int pictureWidth, pictureHeight;
        ScreenPlace expected;
    };
    const Case cases[] = {
        {"100 %", {1280, 960, 1280, 960}, false, 320, 200, {{0, 0, 1280, 960}, 1}},
        {"200 %", {1280, 960, 2560, 1920}, false, 320, 200, {{0, 0, 2560, 1920}, 2}},
        {"150 %, bars", {1280, 720, 1920, 1080}, false, 320, 200, {{240, 0, 1440, 1080}, 2}},
        {"125 %", {1024, 768, 1280, 960}, false, 320, 200, {{0, 0, 1280, 960}, 1}},
        // Whole pixels of the display: 9 rows each at 200 %, not 4 doubled.
        {"200 %, whole", {1280, 960, 2560, 1920}, true, 320, 200, {{0, 60, 2560, 1800}, 2}},
        {"200 %, text", {1280, 960, 2560, 1920}, true, 720, 400, {{200, 160, 2160, 1600}, 2}},
        {"no drawable size", {1280, 960, 0, 0}, false, 320, 200, {{0, 0, 1280, 960}, 1}},
        {"fullscreen 200 %", {1920, 1080, 3840, 2160}, false, 720, 400, {{480, 0, 2880, 2160}, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaceScreenInWindow(c.window, c.integer, c.pictureWidth, c.pictureHeight),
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

TEST(ScaleSharpAndCrt, RowsFilledInPiecesComeOutAsTheWholePicture) {
    const int w = 320, h = 200, tw = 1280, th = 960;
    std::vector<uint32_t> picture = RandomPicture(w, h, 5);
    for (Scaler scaler : {Scaler::Sharp, Scaler::Crt}) {
        SCOPED_TRACE(static_cast<int>(scaler));
        std::vector<uint32_t> whole(static_cast<size_t>(tw * th)), pieces(whole.size());
        ScaleFunction scale = ScaleFunctionFor(scaler);
        scale({picture.data(), w, h}, {whole.data(), tw, th, tw}, 0, th);
        const int cuts[] = {0, 3, 7, 400, 401, 959, 1000};
        for (size_t i = 0; i + 1 < std::size(cuts); ++i)
            scale({picture.data(), w, h}, {pieces.data(), tw, th, tw}, cuts[i], cuts[i + 1]);
        EXPECT_EQ(pieces, whole);
    }
}

uint32_t Red(uint32_t p) {
    return p >> 16 & 0xFF;
}
uint32_t Green(uint32_t p) {
    return p >> 8 & 0xFF;
}
uint32_t Blue(uint32_t p) {
    return p & 0xFF;
}

// A picture of 4x2 grey pixels with one white and one pure blue, on 12x10:
// every picture pixel 3 columns wide and 5 rows tall.
TEST(ScaleCrt, ScanlinesDarkenTheRowsWhereTwoPictureRowsMeetAndTheMaskStripesByColumn) {
    const uint32_t grey = 0xFF808080u, white = 0xFFFFFFFFu, blue = 0xFF0000FFu;
    const std::vector<uint32_t> picture = {grey, grey, grey, white, grey, grey, blue, grey};
    const int tw = 12, th = 10;
    std::vector<uint32_t> out(tw * th);
    ScaleCrt({picture.data(), 4, 2}, {out.data(), tw, th, tw}, 0, th);
    auto at = [&](int x, int y) { return out[static_cast<size_t>(y * tw + x)]; };
    // Down one column of grey: each picture row's 5 target rows are brightest
    // in the middle and dimmest at its edges, the same in both rows.
    for (int line = 0; line < 2; ++line) {
        int top = line * 5;
        EXPECT_LT(Green(at(1, top)), Green(at(1, top + 1)));
        EXPECT_LT(Green(at(1, top + 1)), Green(at(1, top + 2)));
        EXPECT_EQ(Green(at(1, top)), Green(at(1, top + 4)));
        EXPECT_EQ(Green(at(1, top + 1)), Green(at(1, top + 3)));
        EXPECT_LT(Green(at(1, top + 4)) * 10, Green(at(1, top + 2)) * 7) << "a visible line";
    }
    for (int x = 0; x < 3; ++x) EXPECT_EQ(at(x, 2), at(x, 7)) << x;
    // Across one row: columns 0, 3, 6, 9 lean red, 1, 4, 7, 10 green, 2, 5,
    // 8, 11 blue; the other two channels alike and not much weaker.
    for (int x = 0; x < tw; ++x) {
        if (x >= 9) continue;  // the white pixel
        uint32_t p = at(x, 2), channels[] = {Red(p), Green(p), Blue(p)};
        SCOPED_TRACE(x);
        uint32_t strong = channels[x % 3], weak = channels[(x + 1) % 3];
        EXPECT_EQ(weak, channels[(x + 2) % 3]);
        EXPECT_GT(strong, weak);
        EXPECT_GT(weak * 10, strong * 7) << "a mild mask";
        EXPECT_EQ(p >> 24, 0xFFu);
    }
    // Exact pixels: grey mid-row and at the edge, white saturated (no
    // channel spills into the next), blue staying blue.
    EXPECT_EQ(at(0, 2), 0xFFC69494u);
    EXPECT_EQ(at(1, 2), 0xFF94C694u);
    EXPECT_EQ(at(1, 0), 0xFF4F694Fu);
    EXPECT_EQ(at(9, 2), 0xFFFFFFFFu);
    EXPECT_EQ(at(10, 0), 0xFF9DD19Du);
    EXPECT_EQ(at(8, 7), 0xFF0000FFu);
    EXPECT_EQ(at(6, 5), 0xFF00009Du);
}

// Where the picture's rows are not a whole number of target rows, each
// picture row of a uniform grey still gives the same light: the scanlines
// make no bands, and the mean brightness is the picture's.
TEST(ScaleCrt, SizesThatAreNoWholeMultipleKeepEveryRowAlikeAndTheBrightness) {
    struct Case {
        int fromWidth, fromHeight, toWidth, toHeight;
    };
    const Case cases[] = {{320, 200, 1000, 750},
                          {320, 200, 1440, 1080},
                          {320, 200, 1280, 960},
                          {720, 400, 1280, 960},
                          {320, 200, 2560, 1920}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromHeight) + "->" + std::to_string(c.toHeight));
        std::vector<uint32_t> picture(static_cast<size_t>(c.fromWidth * c.fromHeight), 0xFF606060u);
        std::vector<uint32_t> out(static_cast<size_t>(c.toWidth * c.toHeight));
        ScaleCrt({picture.data(), c.fromWidth, c.fromHeight},
                 {out.data(), c.toWidth, c.toHeight, size_t(c.toWidth)}, 0, c.toHeight);
        // Each target row's light (the three channels over three columns, a
        // whole stripe of the mask), shared out among the picture rows it
        // covers.
        const double rowsPerLine = double(c.toHeight) / c.fromHeight;
        std::vector<double> light(static_cast<size_t>(c.fromHeight));
        double darkest = 1e9, brightest = 0;
        for (int y = 0; y < c.toHeight; ++y) {
            double sum = 0;
            for (int x = 0; x < 3; ++x) {
                uint32_t p = out[static_cast<size_t>(y * c.toWidth + x)];
                sum += Red(p) + Green(p) + Blue(p);
            }
            double level = sum / (9 * 0x60);
            darkest = std::min(darkest, level);
            brightest = std::max(brightest, level);
            double top = y / rowsPerLine, bottom = (y + 1) / rowsPerLine;
            for (int line = static_cast<int>(top); line < c.fromHeight && line < bottom; ++line) {
                double covered = std::min<double>(bottom, line + 1) - std::max<double>(top, line);
                light[static_cast<size_t>(line)] += level * covered * rowsPerLine;
            }
        }
        for (size_t line = 0; line < light.size(); ++line)
            ASSERT_NEAR(light[line] / rowsPerLine, 1.0, 0.03) << "picture row " << line;
        EXPECT_LT(darkest, brightest * (rowsPerLine >= 3 ? 0.7 : 0.9)) << "scanlines to see";
    }
}

TEST(ScaleCrt, TooFewPixelsForTheLookLeaveTheSharpPicture) {
    // 320x240 for 320x200: not two target rows to a picture row, one column
    // to a picture column.
    std::vector<uint32_t> picture = RandomPicture(320, 200, 6);
    std::vector<uint32_t> crt(320 * 240), sharp(crt.size());
    ScaleCrt({picture.data(), 320, 200}, {crt.data(), 320, 240, 320}, 0, 240);
    ScaleSharp({picture.data(), 320, 200}, {sharp.data(), 320, 240, 320}, 0, 240);
    EXPECT_EQ(crt, sharp);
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
