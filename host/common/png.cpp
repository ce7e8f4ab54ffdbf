// SPDX-License-Identifier: MIT
// PNG files through libpng's simplified writer.
#include "host/common/png.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "pc/host_file.h"

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string& error, bool fast) {
    error = path + ": the picture cannot be made into a PNG";
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        rgb[i * 3 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (fast) image.flags |= PNG_IMAGE_FLAG_FAST;
    // Made in memory first: a file that cannot be written (or a device at
    // the name) then leaves whatever was there as it was. Encoded once, into
    // room for the largest PNG the picture can give (asking libpng for the
    // size first would encode it twice).
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::unique_ptr<uint8_t[]> encoded = std::make_unique_for_overwrite<uint8_t[]>(size);
    int ok = png_image_write_to_memory(&image, encoded.get(), &size, 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    if (!ok) return false;
    return WriteHostFile(path, std::span<const uint8_t>(encoded.get(), size), error, nullptr,
                         HostFileSync::Written);
}
