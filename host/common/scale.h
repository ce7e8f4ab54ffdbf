// SPDX-License-Identifier: MIT
// Scaling the VGA's picture into the window.
//
// Both pictures of the VGA fill a 4:3 screen: 320x200 with pixels 5:6, the
// 720x400 text screen with pixels 20:27. PlaceScreen puts that screen in the
// window at the largest size that fits (or, for integer scaling, in whole
// multiples of the picture's pixels), centred, with black bars on the spare
// sides. A Scaler then fills
// the screen's rectangle from the picture.
//
// Every way of scaling is one function of the same shape (ScaleFunction);
// the window's scaling setting names one, and ScaleFunctionFor answers it.
// A new way is one more enumerator and one more function beside Nearest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/common/host_options.h"

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// Where the 4:3 screen goes in a window of outWidth x outHeight pixels. With
// integerScale, the picture of pictureWidth x pictureHeight is shown in
// whole multiples of its pixels on each axis instead (the rows the largest
// that fit, the columns nearest to 4:3 with them), centred.
ScreenRect PlaceScreen(int outWidth, int outHeight, bool integerScale, int pictureWidth = 320,
                       int pictureHeight = 200);

// A picture of 0xFFRRGGBB pixels, rows packed.
struct SourcePicture {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0;
};

// Where a scaler writes: width x height pixels, rows `pitch` pixels apart.
struct TargetPixels {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    size_t pitch = 0;
};

// The ways of scaling are named by Scaler (host/common/host_options.h, as the options
// carry it).

// Fills the target's rows rowBegin..rowEnd-1 (of 0..to.height-1) from the
// whole picture; a row comes out the same whether it is filled alone or with
// all the others, so a window can redraw only the rows where the picture
// changed. A target row may be made from the picture rows under it and their
// next neighbours, no further.
using ScaleFunction = void (*)(const SourcePicture& from, const TargetPixels& to, int rowBegin,
                               int rowEnd);

void ScaleNearest(const SourcePicture& from, const TargetPixels& to, int rowBegin, int rowEnd);
// The whole-number nearest upscale is never made: each target pixel is the
// linear mix of the two upscaled pixels around its centre, and those are the
// picture's pixels under them. Target row y therefore mixes at most two
// neighbouring picture rows.
void ScaleSharp(const SourcePicture& from, const TargetPixels& to, int rowBegin, int rowEnd);

ScaleFunction ScaleFunctionFor(Scaler scaler);

// The target rows that can show picture rows rowBegin..rowEnd-1 with any of
// the scalers (the picture's neighbour rows included), for a picture of
// fromHeight rows on a target of toHeight rows: {first, end}.
struct RowSpan {
    int begin = 0, end = 0;
};
RowSpan TargetRowsOf(int rowBegin, int rowEnd, int fromHeight, int toHeight);

// The runs of rows where two pictures of the same size differ, first to
// last; runs fewer than `gap` rows apart are taken as one.
std::vector<RowSpan> ChangedRows(const SourcePicture& now, const uint32_t* before, int gap);
