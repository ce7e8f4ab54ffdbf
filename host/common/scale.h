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

// A window's size in the desktop's units (the ones its size and place are
// set and kept in) and in the pixels it is drawn in: more of them on a
// desktop scaled to 150 % or 200 %, where the window asks for them.
struct WindowPixels {
    int width = 0, height = 0;                  // the desktop's units
    int drawableWidth = 0, drawableHeight = 0;  // pixels; 0: as many as units
};

// Where the screen goes in a window, in its pixels: placed as PlaceScreen
// does, in the drawable, so that whole multiples are whole pixels of the
// display; and how many pixels one of the window's units is (1 or more, to
// the nearest whole number), the size of the window's own marks.
struct ScreenPlace {
    ScreenRect screen;
    int pixelsPerUnit = 1;
    friend bool operator==(const ScreenPlace&, const ScreenPlace&) = default;
};
ScreenPlace PlaceScreenInWindow(const WindowPixels& window, bool integerScale, int pictureWidth,
                                int pictureHeight);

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
// Sharp, then each pixel's red, green and blue weighted by its row (the
// scanlines: darker where two picture rows meet) and its column (the mask:
// stripes a little stronger in red, green and blue in turn), in whole
// numbers, at most full brightness. The weights are made once for each
// pair of sizes; where the target has too few pixels for a picture row or
// column to show them, they fade to the plain sharp picture.
void ScaleCrt(const SourcePicture& from, const TargetPixels& to, int rowBegin, int rowEnd);

ScaleFunction ScaleFunctionFor(Scaler scaler);

// The scaler of the pictures that are kept (screenshots, captures): the
// window's, without the CRT look, which is only for the eyes.
Scaler KeptPictureScaler(Scaler shown);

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
