// SPDX-License-Identifier: MIT
// The game's font file (zelkaroo.003: 256 glyphs of 8 x 16, 4096 bytes) to
// and from the sheets a person edits: a PNG of 16 x 16 glyph cells, or a
// text sheet of '#' and '.'.
#include <cstdio>
#include <string>
#include <vector>

#include "files.h"
#include "font_sheet.h"
#include "fontconv_app.h"
#include "png_file.h"

namespace {

// Turns a 4096-byte font file into a PNG or text sheet, or a sheet back into a font file, one
// conversion a run. main parses the command line into one struct and hands its paths to the
// function for the chosen command. That function reads its input, converts it in memory by way of
// a FontBytes, and writes the output last. Helpers return false with a message in error, which the
// command functions pass to Fail for exit status 1.
constexpr const char* Program = FontconvProgram;

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: error: %s\n", Program, message.c_str());
    return 1;
}

// The size test must come first, since std::equal reads eight bytes from the input whatever its
// length.
bool IsPng(const std::vector<uint8_t>& bytes) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::equal(signature, signature + 8, bytes.begin());
}

bool ReadFont(const std::string& path, FontBytes& font, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error)) return false;
    // A short file is refused because the copy below takes font.size() bytes. A longer one only
    // draws a note and loses its tail: of 5000 bytes the last 904 are dropped.
    if (bytes.size() < font.size()) {
        error = path + " has " + std::to_string(bytes.size()) +
                " bytes; a font file has 4096 (256 glyphs of 16 rows)";
        return false;
    }
    if (bytes.size() > font.size()) {
        std::fprintf(stderr,
                     "%s: note: %s is longer than 4096 bytes; the game reads only the first 4096\n",
                     Program, path.c_str());
    }
    std::copy_n(bytes.begin(), font.size(), font.begin());
    return true;
}

int ToFont(const std::string& sheetPath, const std::string& fontPath) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(sheetPath, bytes, error)) return Fail(error);
    FontBytes font{};
    // The content picks the reader, not the file's name; whatever lacks the PNG signature is
    // parsed as text.
    if (IsPng(bytes)) {
        RgbImage sheet;
        if (!ReadRgbPng(sheetPath, sheet, error)) return Fail(error);
        if (!SheetToFont(sheet, font, error)) return Fail(sheetPath + ": " + error);
    } else if (!ParseFontText(std::string(bytes.begin(), bytes.end()), font, error)) {
        return Fail(sheetPath + ": " + error);
    }
    // Reached only once the sheet has converted, so a faulty sheet leaves an existing font file as
    // it was.
    if (!WriteWholeFile(fontPath, std::vector<uint8_t>(font.begin(), font.end()), error)) {
        return Fail(error);
    }
    return 0;
}

int ToPng(const std::string& fontPath, const std::string& sheetPath, bool grid, int scale) {
    FontBytes font{};
    std::string error;
    if (!ReadFont(fontPath, font, error)) return Fail(error);
    if (!WritePalettedPng(sheetPath, FontToSheet(font, grid, scale), error)) return Fail(error);
    return 0;
}

int ToText(const std::string& fontPath, const std::string& sheetPath) {
    FontBytes font{};
    std::string error;
    if (!ReadFont(fontPath, font, error)) return Fail(error);
    const std::string text = FontToText(font);
    if (!WriteWholeFile(sheetPath, std::vector<uint8_t>(text.begin(), text.end()), error)) {
        return Fail(error);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    FontconvArguments a;
    std::unique_ptr<CLI::App> app = MakeFontconvApp(a);
    CLI11_PARSE(*app, argc, argv);
    if (app->get_subcommand("to-font")->parsed()) return ToFont(a.in, a.out);
    if (app->get_subcommand("to-png")->parsed()) return ToPng(a.in, a.out, a.grid, a.scale);
    // The parser demands exactly one command, so to-text is what remains.
    return ToText(a.in, a.out);
}
