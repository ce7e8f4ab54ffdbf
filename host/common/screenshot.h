// SPDX-License-Identifier: MIT
// Screenshots of the window (F12 or PrintScreen): the picture shown, saved
// as PNG in the screenshots' folder (made when missing), once as it is (320x200, or the 720x400
// text screen) and once at 1600x1200, where the 4:3 screen's pixels have their real shape (5:6 in
// graphics mode) and the picture is enlarged by the window's scaler (sharp for the CRT look: a
// screenshot is the plain picture), numbered on from the highest number already there:
// zelkaroo-0001.png and zelkaroo-0001-1600x1200.png.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/scale.h"

// Saves both files of `pixels` (0xFFRRGGBB, width x height) in `folder`; on
// success `saved` is the first file's path, on failure `error` says why.
bool SaveScreenshot(const std::string& folder, const uint32_t* pixels, int width, int height,
                    Scaler scaler, std::string& saved, std::string& error);

// The next free number in `folder` (1 when there is none yet).
unsigned NextScreenshotNumber(const std::string& folder);

// The whole picture scaled to outWidth x outHeight by one of the window's
// scalers (scale.h).
std::vector<uint32_t> ScalePicture(const uint32_t* pixels, int width, int height, int outWidth,
                                   int outHeight, Scaler scaler = Scaler::Nearest);
