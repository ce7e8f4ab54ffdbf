// SPDX-License-Identifier: MIT
// Writes the game's icon into a folder as the desktop's icon theme lays it
// out: NxN/apps/zelkaroo.png for the usual sizes and scalable/apps/zelkaroo.svg.
#include <png.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/common/icon.h"

namespace {

// Draws the icon anew for each size listed here, saves each bitmap as a PNG in that size's folder,
// and then writes one SVG. The folders are made before the files, as neither way of writing
// creates them. The first file that cannot be written ends the run with status 1, and the files
// written before it stay.
constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool WriteRgbaPng(const std::string& path, const std::vector<uint32_t>& pixels, int size) {
    png_image image;
    // libpng's simplified interface wants the struct zeroed and its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    // 0xAARRGGBB words lie in memory as blue, green, red, alpha.
    image.format = PNG_FORMAT_BGRA;
    // A row stride of 0 means rows packed without gaps, so pixels must hold size * size words: 256
    // of them for size 16.
    int ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes Zelkaroo's icon as PNG files of the usual sizes and an SVG.",
                 "zelkaroo_iconart"};
    std::string folder;
    app.add_option("folder", folder, "Where the icon theme's folders go")->required();
    CLI11_PARSE(app, argc, argv);

    namespace fs = std::filesystem;
    for (int size : Sizes) {
        const fs::path dir =
            fs::path(folder) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        fs::create_directories(dir);
        const std::string path = (dir / "zelkaroo.png").string();
        if (!WriteRgbaPng(path, DrawIcon(size), size)) {
            std::fprintf(stderr, "zelkaroo_iconart: error: %s cannot be written\n", path.c_str());
            return 1;
        }
    }
    const fs::path svg = fs::path(folder) / "scalable" / "apps";
    fs::create_directories(svg);
    std::ofstream out(svg / "zelkaroo.svg", std::ios::binary);
    out << IconSvg();
    // The stream buffers its output, so the flush brings a late write error to light; a failed
    // open shows here too.
    if (!out.flush()) {
        std::fprintf(stderr, "zelkaroo_iconart: error: %s cannot be written\n",
                     (svg / "zelkaroo.svg").c_str());
        return 1;
    }
    return 0;
}
