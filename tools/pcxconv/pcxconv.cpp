// SPDX-License-Identifier: MIT
// A PNG to and from the PCX the game shows as its title picture: 320 x 200,
// 256 colours in one 8-bit plane, version 5, run-length encoded, the palette
// at the end. Indices and palette go across exactly as they are.
#include <cstdio>
#include <string>
#include <vector>

#include "files.h"
#include "pcx_file.h"
#include "pcxconv_app.h"
#include "png_file.h"
#include "quantise.h"

namespace {

// Converts a PNG to the PCX title picture, or a PCX back to a PNG, as the parsed command says.
// Both ways pass through an IndexedImage in memory, and the output is written only after reading
// and checking have succeeded, so a refused input leaves an existing output file alone. The way to
// PCX insists on the game's size unless told otherwise; the way to PNG only remarks on it.
// Failures come back as a message in error, which Fail prints before giving status 1.
constexpr const char* Program = PcxconvProgram;
constexpr int GameWidth = 320;
constexpr int GameHeight = 200;

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: error: %s\n", Program, message.c_str());
    return 1;
}

std::string Size(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

bool ReadPicture(const std::string& path, bool quantise, IndexedImage& image, std::string& error) {
    bool paletted = false;
    if (!ReadPalettedPng(path, image, paletted, error)) return false;
    // A paletted PNG is already complete in image here, so quantise has no effect on it.
    if (paletted) return true;
    if (!quantise) {
        error = path +
                " is not a paletted PNG. The game's picture is 256 colours with a palette: "
                "save it as an indexed (8-bit paletted) PNG, e.g. with\n"
                "  convert " +
                path +
                " -colors 256 PNG8:picture.png\n"
                "or pass --quantise to reduce its colours here.";
        return false;
    }
    RgbImage rgb;
    if (!ReadRgbPng(path, rgb, error)) return false;
    // 256 colours are the most that an 8-bit index can tell apart.
    image = Quantise(rgb, 256);
    return true;
}

int ToPcx(const std::string& pngPath, const std::string& pcxPath, bool quantise, bool anySize) {
    IndexedImage image;
    std::string error;
    if (!ReadPicture(pngPath, quantise, image, error)) return Fail(error);
    if (!anySize && (image.width != GameWidth || image.height != GameHeight)) {
        return Fail(pngPath + " is " + Size(image.width, image.height) +
                    " pixels; the title picture must be " + Size(GameWidth, GameHeight) +
                    " (or pass --any-size for other PCX uses)");
    }
    // This matters only with --any-size, since without it the check above lets nothing but the
    // game's size through.
    if (image.width > 65535 || image.height > 65535) return Fail(pngPath + " is too large for PCX");
    if (!WriteWholeFile(pcxPath, EncodePcx(image), error)) return Fail(error);
    return 0;
}

int ToPng(const std::string& pcxPath, const std::string& pngPath) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(pcxPath, bytes, error)) return Fail(error);
    IndexedImage image;
    if (!DecodePcxFile(bytes, image, error)) return Fail(pcxPath + ": " + error);
    // Another size is no error in this direction: the note goes to stderr and the PNG is still
    // written.
    if (image.width != GameWidth || image.height != GameHeight) {
        std::fprintf(stderr,
                     "%s: note: %s is %s pixels; the game shows only %s pictures as meant\n",
                     Program, pcxPath.c_str(), Size(image.width, image.height).c_str(),
                     Size(GameWidth, GameHeight).c_str());
    }
    if (!WritePalettedPng(pngPath, image, error)) return Fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PcxconvArguments a;
    std::unique_ptr<CLI::App> app = MakePcxconvApp(a);
    CLI11_PARSE(*app, argc, argv);
    // Exactly one command has been parsed by now, so if it is not to-pcx it is to-png.
    if (app->get_subcommand("to-pcx")->parsed()) return ToPcx(a.in, a.out, a.quantise, a.anySize);
    return ToPng(a.in, a.out);
}
