// SPDX-License-Identifier: MIT
#include "pcx_file.h"

#include <algorithm>

#include "program/pcx/pcx.h"

namespace {

// Stores the low 16 bits of the value, low byte first: 319 (13Fh) becomes 3Fh, 01h. Both bytes
// must already exist, as the vector is not grown here.
void PutWord(std::vector<uint8_t>& bytes, size_t offset, int value) {
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The reverse of PutWord, giving 0 to 65535. It checks no bounds, so DecodePcxFile tests the
// file's size before calling it.
int Word(const std::vector<uint8_t>& bytes, size_t offset) {
    return bytes[offset] | (bytes[offset + 1] << 8);
}

// One line: runs of up to 63 equal bytes as (C0h + count, value); a single
// byte below C0h stands for itself, one of C0h or above needs a run of 1.
void EncodeLine(const uint8_t* line, int length, std::vector<uint8_t>& out) {
    int k = 0;
    while (k < length) {
        int run = 1;
        while (k + run < length && run < 63 && line[k + run] == line[k]) ++run;
        // The count has the six bits below C0h, hence the limit of 63. A hundred bytes of 5 become
        // FFh 05h (63 of them), then E5h 05h (the other 37).
        if (run > 1 || line[k] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(line[k]);
        k += run;
    }
}

}  // namespace

std::vector<uint8_t> EncodePcx(const IndexedImage& image) {
    const int bytesPerLine = (image.width + 1) & ~1;  // PCX lines are a whole number of words
    std::vector<uint8_t> out(PcxHeaderBytes, 0);
    out[0] = 10;  // manufacturer: the format's maker
    out[1] = 5;   // version: 256-colour palette at the end
    out[2] = 1;   // run-length encoded
    out[3] = 8;   // bits per pixel
    // The right and bottom edges are inclusive, so 320 pixels give 319; the left and top edges
    // stay 0 from the buffer's zero fill.
    PutWord(out, 8, image.width - 1);
    PutWord(out, 10, image.height - 1);
    PutWord(out, 12, 72);  // resolution, dots per inch
    PutWord(out, 14, 72);
    out[65] = 1;  // one plane
    PutWord(out, 66, bytesPerLine);
    PutWord(out, 68, 1);  // colour palette
    PutWord(out, 70, image.width);
    PutWord(out, 72, image.height);
    // With an odd width the last byte is padding: 321 pixels make a 322-byte line. The row copy
    // never reaches that byte, so it stays 0 on each line.
    std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine), 0);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = &image.pixels[static_cast<size_t>(y) * image.width];
        std::copy(row, row + image.width, line.begin());
        EncodeLine(line.data(), bytesPerLine, out);
    }
    out.push_back(PcxPaletteMarker);
    out.insert(out.end(), image.palette.begin(), image.palette.end());
    return out;
}

bool DecodePcxFile(const std::vector<uint8_t>& file, IndexedImage& image, std::string& error) {
    // This must come first: the fixed header offsets read below and the subtraction that finds the
    // marker rely on it.
    if (file.size() < PcxHeaderBytes + PcxTrailerBytes) {
        error = "too short for a PCX picture with a 256-colour palette";
        return false;
    }
    const auto header = ReadPcxHeader(file);
    if (!header) {
        error = "not a version 5 run-length PCX (version byte " + std::to_string(file[1]) +
                ", encoding byte " + std::to_string(file[2]) + ")";
        return false;
    }
    if (file[3] != 8 || file[65] != 1) {
        error = "not a 256-colour picture (" + std::to_string(file[3]) + " bits per pixel in " +
                std::to_string(file[65]) + " planes; the game needs 8 bits in 1 plane)";
        return false;
    }
    const size_t markerAt = file.size() - PcxTrailerBytes;
    if (file[markerAt] != PcxPaletteMarker) {
        error = "no 256-colour palette at the end of the file (marker byte 12 missing)";
        return false;
    }
    // Edges 0 and 319 give 320. A right edge left of the left one gives zero or less and is
    // refused below.
    const int width = Word(file, 8) - Word(file, 4) + 1;
    if (width <= 0 || width > header->bytesPerLine || header->lines == 0) {
        error = "the picture's size in the header makes no sense";
        return false;
    }
    const size_t lineBytes = header->bytesPerLine;
    std::vector<uint8_t> decoded(lineBytes * header->lines);
    // The span stops before the marker, so palette bytes cannot be decoded as pixels when the data
    // is short.
    const std::span<const uint8_t> encoded(file.data() + PcxHeaderBytes, markerAt - PcxHeaderBytes);
    const uint32_t written = DecodePcx(encoded, header->lines, header->bytesPerLine, decoded);
    if (written < decoded.size()) {
        error = "the encoded pixels end early (" + std::to_string(written) + " of " +
                std::to_string(decoded.size()) + " bytes)";
        return false;
    }
    // The caller's image is first touched here, so a failed read leaves it as it was.
    image.width = width;
    image.height = header->lines;
    image.pixels.resize(static_cast<size_t>(width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        // Copies only the visible width, dropping each line's padding.
        std::copy_n(&decoded[y * lineBytes], width, &image.pixels[static_cast<size_t>(y) * width]);
    }
    std::copy_n(&file[markerAt + 1], 768, image.palette.begin());
    image.colours = 256;
    return true;
}
