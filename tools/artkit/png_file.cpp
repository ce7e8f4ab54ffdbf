// SPDX-License-Identifier: MIT
// The exact paletted read goes through libpng's classic interface: the
// simplified one may rebuild the colour map, and a modder's indices are what
// the game's palette tricks depend on. Its errors arrive by longjmp, so the
// function that calls setjmp holds nothing that needs destroying.
#include "png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/common/png.h"

namespace {

// Loads PNG files as indexed or RGB pictures through libpng and hands indexed ones to WritePng for
// saving. On the paletted path the outer function owns the file and the ReadState, while the inner
// one owns the libpng structs and sets the jump target. A libpng error fills the state's message
// and lands back in the inner function, which frees its structs and returns false; the outer one
// then closes the file and builds the error text.
struct ReadState {
    std::jmp_buf jump;
    char message[256] = {};
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    // The error pointer is the ReadState given to png_create_read_struct. libpng requires that
    // this handler does not return.
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Reads the header, then (for a paletted file) the rows into `image`. Only
// plain values live in this frame; `image` belongs to the caller.
bool ReadPalettedRows(std::FILE* file, ReadState& state, IndexedImage& image, bool& paletted) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Both pointers are set before setjmp and not changed after it, so they still hold their
    // values when longjmp comes back here.
    if (setjmp(state.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    paletted = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (paletted) {
        png_set_packing(png);  // 1, 2 and 4-bit indices to one byte each
        // Interlaced files take 7 passes, others 1. Each pass goes over the same rows, so what
        // earlier passes stored must stay in place.
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        image.width = static_cast<int>(png_get_image_width(png, info));
        image.height = static_cast<int>(png_get_image_height(png, info));
        image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        image.colours = count;
        image.palette.fill(0);
        // Entry 2 fills bytes 6 to 8; slots past the file's count stay black from the fill.
        for (int i = 0; i < count && i < 256; ++i) {
            image.palette[3 * i] = entries[i].red;
            image.palette[3 * i + 1] = entries[i].green;
            image.palette[3 * i + 2] = entries[i].blue;
        }
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < image.height; ++y) {
                png_read_row(png, &image.pixels[static_cast<size_t>(y) * image.width], nullptr);
            }
        }
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool ReadPalettedPng(const std::string& path, IndexedImage& image, bool& paletted,
                     std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    ReadState state;
    paletted = false;
    const bool ok = ReadPalettedRows(file, state, image, paletted);
    std::fclose(file);
    // After a failure `paletted` may already be true and `image` partly filled, so the return
    // value has to be checked first.
    if (!ok) error = path + ": not a readable PNG (" + state.message + ")";
    return ok;
}

bool ReadRgbPng(const std::string& path, RgbImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = path + ": not a readable PNG (" + png.message + ")";
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    // The size follows from the format set above: a 10 by 4 picture needs 10 * 3 * 4 = 120 bytes.
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    const png_color black{0, 0, 0};
    if (!png_image_finish_read(&png, &black, image.rgb.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool WritePalettedPng(const std::string& path, const IndexedImage& image, std::string& error) {
    // WritePng gets a bare pointer to the indices, so their count is matched against the
    // dimensions here.
    if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
        error = path + ": the picture cannot be made into a PNG";
        return false;
    }
    PngPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.indices = image.pixels.data();
    picture.palette = image.palette.data();
    picture.colours = image.colours;
    return WritePng(path, picture, error);
}
