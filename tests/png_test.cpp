// SPDX-License-Identifier: MIT
// The one PNG writer (host/common/png.h): the screen's RGB pictures, the
// icon's RGBA, the tools' paletted pictures with their indices and palette
// as given, and what it refuses.
#include "host/common/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A PNG's pixels as 0xAARRGGBB words; empty when it cannot be read.
std::vector<uint32_t> DecodeWords(const std::vector<uint8_t>& file) {
    // libpng's simplified reader needs a zeroed struct with the version set before the first call.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    // Set after the header is read, since that call fills in the file's own format, and before the
    // buffer size is worked out from it. Bytes in the order B, G, R, A form 0xAARRGGBB on a
    // little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

// The data of the file's first chunk of that type; empty if it has none.
std::vector<uint8_t> Chunk(const std::vector<uint8_t>& file, const char* type) {
    // Chunks follow the 8-byte signature: a 4-byte big-endian length, a 4-byte type, the data and
    // a 4-byte CRC, hence 12 bytes beyond the data. A 13-byte IHDR at 8 puts the next chunk at 33.
    for (size_t at = 8; at + 12 <= file.size();) {
        const size_t length = static_cast<size_t>(file[at]) << 24 | file[at + 1] << 16 |
                              file[at + 2] << 8 | file[at + 3];
        // A chunk whose length runs past the end of the file is no match, and the step below then
        // ends the loop.
        if (std::memcmp(&file[at + 4], type, 4) == 0 && at + 8 + length <= file.size())
            return {file.begin() + static_cast<long>(at) + 8,
                    file.begin() + static_cast<long>(at + 8 + length)};
        at += 12 + length;
    }
    return {};
}

}  // namespace

TEST(Png, EachKindOfPictureComesBackAsGiven) {
    constexpr int W = 37, H = 23;  // rows of odd lengths
    std::mt19937 noise(11);
    std::vector<uint32_t> words(W * H);
    for (uint32_t& w : words) w = noise();
    // The palette's 5 entries, and indices that use all of them.
    const std::vector<uint8_t> palette = {0, 0, 0, 255, 0, 0, 1, 2, 3, 0, 0, 255, 9, 9, 9};
    std::vector<uint8_t> indices(W * H);
    for (uint8_t& i : indices) i = static_cast<uint8_t>(noise() % 5);

    {
        SCOPED_TRACE("words without alpha: RGB, the alpha byte ignored");
        PngPicture picture{.width = W, .height = H, .words = words.data()};
        const std::vector<uint8_t> file = EncodePng(picture);
        ASSERT_FALSE(file.empty());
        // Byte 24 is the bit depth and byte 25 the colour type: 8 bytes of signature, 8 of chunk
        // length and type, and 4 each of width and height come before them.
        EXPECT_EQ(file[25], PNG_COLOR_TYPE_RGB);
        std::vector<uint32_t> opaque = words;
        // The noise has random top bytes, but an RGB file stores no alpha and reads back opaque.
        for (uint32_t& w : opaque) w |= 0xFF000000u;
        EXPECT_EQ(DecodeWords(file), opaque);
    }
    {
        SCOPED_TRACE("words with alpha: RGBA");
        PngPicture picture{.width = W, .height = H, .words = words.data(), .alpha = true};
        const std::vector<uint8_t> file = EncodePng(picture);
        EXPECT_EQ(file[25], PNG_COLOR_TYPE_RGB_ALPHA);
        EXPECT_EQ(DecodeWords(file), words);
    }
    {
        SCOPED_TRACE("indices: paletted, the palette as given");
        PngPicture picture{.width = W,
                           .height = H,
                           .indices = indices.data(),
                           .palette = palette.data(),
                           .colours = 5};
        const std::vector<uint8_t> file = EncodePng(picture);
        ASSERT_FALSE(file.empty());
        // Five entries need 3 bits, but PNG palettes allow 1, 2, 4 or 8, so 4. A row of 37 pixels
        // then takes 18.5 bytes, padded to 19.
        EXPECT_EQ(file[24], 4);  // bits a pixel: the fewest that hold 5 entries
        EXPECT_EQ(file[25], PNG_COLOR_TYPE_PALETTE);
        // Exactly 15 bytes: the palette is not filled up to the 16 entries that 4 bits could
        // address.
        EXPECT_EQ(Chunk(file, "PLTE"), palette);
        std::vector<uint32_t> looked(W * H);
        for (size_t i = 0; i < looked.size(); ++i) {
            const uint8_t* c = &palette[indices[i] * 3];
            looked[i] = 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
        }
        EXPECT_EQ(DecodeWords(file), looked);
    }
    {
        SCOPED_TRACE("fast: the same picture");
        PngPicture picture{.width = W, .height = H, .words = words.data(), .alpha = true};
        picture.fast = true;
        // Only decoded pixels are compared, so the fast file may differ in its bytes.
        EXPECT_EQ(DecodeWords(EncodePng(picture)), words);
    }
}

TEST(Png, WhatCannotBeAPngIsRefusedAndNothingIsWritten) {
    // The process id keeps simultaneous runs out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("zelkaroo-png-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const uint32_t words[4] = {};
    // Large enough for the 2 x 2 cases, so each is refused for its one named reason. 768 bytes
    // hold 256 colours; a 257th would lie past the end.
    const uint8_t indices[4] = {}, palette[768] = {};
    struct Case {
        const char* name;
        PngPicture picture;
    } cases[] = {
        {"no width", {.width = 0, .height = 2, .words = words}},
        {"no height", {.width = 2, .height = -1, .words = words}},
        {"no pixels", {.width = 2, .height = 2}},
        {"no palette", {.width = 2, .height = 2, .indices = indices, .colours = 4}},
        {"no colours",
         {.width = 2, .height = 2, .indices = indices, .palette = palette, .colours = 0}},
        {"257 colours",
         {.width = 2, .height = 2, .indices = indices, .palette = palette, .colours = 257}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(EncodePng(c.picture).empty());
        const fs::path path = dir / "x.png";
        std::string error;
        EXPECT_FALSE(WritePng(path.string(), c.picture, error));
        EXPECT_EQ(error, path.string() + ": the picture cannot be made into a PNG");
        EXPECT_FALSE(fs::exists(path));
    }
    // Reached even after a failed check, since EXPECT does not stop the test.
    fs::remove_all(dir);
}
