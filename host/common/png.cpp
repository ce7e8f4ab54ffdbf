// SPDX-License-Identifier: MIT
// PNG files through libpng's simplified writer, made in memory.
#include "host/common/png.h"

#include <png.h>

#include <bit>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "pc/host_file.h"

namespace {

// A PNG made once, into room for the largest PNG the picture can give
// (asking libpng for the size first would encode it twice).
struct Encoded {
    // Left uninitialised; only the first `size` bytes hold the PNG after a successful Encode.
    std::unique_ptr<uint8_t[]> bytes;
    png_alloc_size_t size = 0;
};

bool Encode(const PngPicture& picture, Encoded& out) {
    // Must come before the casts below, which would turn a negative size into a huge count.
    if (picture.width <= 0 || picture.height <= 0) return false;
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    png_image image;
    // libpng wants the structure zeroed and its version set before use; the flags and error state
    // start from here.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    if (picture.fast) image.flags |= PNG_IMAGE_FLAG_FAST;
    const void* rows = nullptr;
    const void* colormap = nullptr;
    // Declared out here because `rows` may point into it until the write is done.
    std::vector<uint8_t> rgb;
    // Indices win when a picture has both indices and words.
    if (picture.indices) {
        if (!picture.palette || picture.colours < 1 || picture.colours > 256) return false;
        image.format = PNG_FORMAT_RGB_COLORMAP;
        image.colormap_entries = static_cast<png_uint_32>(picture.colours);
        rows = picture.indices;
        colormap = picture.palette;
    } else if (!picture.words) {
        return false;
    } else if (picture.alpha) {
        // 0xAARRGGBB words lie in memory as blue, green, red, alpha.
        static_assert(std::endian::native == std::endian::little);
        image.format = PNG_FORMAT_BGRA;
        rows = picture.words;
    } else {
        rgb.resize(count * 3);
        for (size_t i = 0; i < count; ++i) {
            // Shifts take the channels by value, whatever the byte order: 0xFF102030 gives 10h,
            // 20h, 30h.
            rgb[i * 3 + 0] = static_cast<uint8_t>(picture.words[i] >> 16);
            rgb[i * 3 + 1] = static_cast<uint8_t>(picture.words[i] >> 8);
            rgb[i * 3 + 2] = static_cast<uint8_t>(picture.words[i]);
        }
        image.format = PNG_FORMAT_RGB;
        rows = rgb.data();
    }
    // Worked out from the width, height, format and colour count, so all of them must be set by
    // now. `size` goes into the write as the room there is and comes back as the bytes used.
    out.size = PNG_IMAGE_PNG_SIZE_MAX(image);
    out.bytes = std::make_unique_for_overwrite<uint8_t[]>(out.size);
    const int ok =
        png_image_write_to_memory(&image, out.bytes.get(), &out.size, 0, rows, 0, colormap);
    png_image_free(&image);
    return ok != 0;
}

}  // namespace

std::vector<uint8_t> EncodePng(const PngPicture& picture) {
    Encoded encoded;
    if (!Encode(picture, encoded)) return {};
    // Copies just the bytes used, not the whole worst-case buffer.
    return std::vector<uint8_t>(encoded.bytes.get(), encoded.bytes.get() + encoded.size);
}

bool WritePng(const std::string& path, const PngPicture& picture, std::string& error) {
    Encoded encoded;
    if (!Encode(picture, encoded)) {
        error = path + ": the picture cannot be made into a PNG";
        return false;
    }
    // Hands over the encoder's buffer directly, without the copy EncodePng makes.
    return WriteHostFile(path, std::span<const uint8_t>(encoded.bytes.get(), encoded.size), error,
                         nullptr, HostFileSync::Written);
}

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string& error, bool fast) {
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    // `alpha` stays false, so Encode takes the RGB path and drops the top byte. The pixels are
    // borrowed, not copied, for the length of the call.
    picture.words = pixels;
    picture.fast = fast;
    return WritePng(path, picture, error);
}
