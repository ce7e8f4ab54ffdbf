// SPDX-License-Identifier: MIT
// PNG files through libpng's simplified writer.
#include "host/common/png.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "pc/host_file.h"

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string& error) {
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
    // Made in memory first: a file that cannot be written (or a device at
    // the name) then leaves whatever was there as it was.
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr)) return false;
    std::vector<uint8_t> encoded(size);
    int ok = png_image_write_to_memory(&image, encoded.data(), &size, 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    if (!ok) return false;
    encoded.resize(size);
    return WriteHostFile(path, encoded, error, nullptr, HostFileSync::Written);
}
