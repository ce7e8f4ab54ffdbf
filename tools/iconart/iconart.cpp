// SPDX-License-Identifier: MIT
// Writes the game's icon into a folder as the desktop's icon theme lays it
// out: NxN/apps/zelkaroo.png for the usual sizes and scalable/apps/zelkaroo.svg;
// with --ico, also the Windows icon file the program's resources carry.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/common/icon.h"
#include "host/common/png.h"

namespace {

constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The sizes Windows picks from (Explorer's views, the taskbar, the title bar).
constexpr int IcoSizes[] = {16, 24, 32, 48, 64, 256};

// A square picture of 0xAARRGGBB words.
PngPicture IconPicture(const std::vector<uint32_t>& pixels, int size) {
    PngPicture picture;
    picture.width = size;
    picture.height = size;
    picture.words = pixels.data();
    picture.alpha = true;
    return picture;
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An .ico file: a directory of one entry per size, each image a whole PNG
// file (what Windows Vista and later read at every size).
bool WriteIco(const std::string& path) {
    std::vector<std::vector<uint8_t>> images;
    for (int size : IcoSizes) {
        const std::vector<uint32_t> pixels = DrawIcon(size);
        images.push_back(EncodePng(IconPicture(pixels, size)));
        if (images.back().empty()) return false;
    }
    std::vector<uint8_t> out;
    PutLe(out, 0, 2);  // reserved
    PutLe(out, 1, 2);  // an icon, not a cursor
    PutLe(out, static_cast<uint32_t>(images.size()), 2);
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int size = IcoSizes[i];
        out.push_back(static_cast<uint8_t>(size >= 256 ? 0 : size));  // width, 0 for 256
        out.push_back(static_cast<uint8_t>(size >= 256 ? 0 : size));  // height
        out.push_back(0);                                             // no palette
        out.push_back(0);                                             // reserved
        PutLe(out, 1, 2);                                             // colour planes
        PutLe(out, 32, 2);                                            // bits per pixel
        PutLe(out, static_cast<uint32_t>(images[i].size()), 4);
        PutLe(out, offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images)
        out.insert(out.end(), image.begin(), image.end());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes Zelkaroo's icon as PNG files of the usual sizes and an SVG.",
                 "zelkaroo_iconart"};
    std::string folder;
    std::string ico;
    app.add_option("folder", folder, "Where the icon theme's folders go")->required();
    app.add_option("--ico", ico,
                   "Also write the Windows icon file (PNG images of 16 to 256 pixels)");
    CLI11_PARSE(app, argc, argv);

    namespace fs = std::filesystem;
    for (int size : Sizes) {
        const fs::path dir =
            fs::path(folder) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        fs::create_directories(dir);
        const std::string path = (dir / "zelkaroo.png").string();
        std::string error;
        const std::vector<uint32_t> pixels = DrawIcon(size);
        if (!WritePng(path, IconPicture(pixels, size), error)) {
            std::fprintf(stderr, "zelkaroo_iconart: error: %s\n", error.c_str());
            return 1;
        }
    }
    const fs::path svg = fs::path(folder) / "scalable" / "apps";
    fs::create_directories(svg);
    std::ofstream out(svg / "zelkaroo.svg", std::ios::binary);
    out << IconSvg();
    if (!out.flush()) {
        std::fprintf(stderr, "zelkaroo_iconart: error: %s cannot be written\n",
                     (svg / "zelkaroo.svg").string().c_str());
        return 1;
    }
    if (!ico.empty() && !WriteIco(ico)) {
        std::fprintf(stderr, "zelkaroo_iconart: error: %s cannot be written\n", ico.c_str());
        return 1;
    }
    return 0;
}
