// SPDX-License-Identifier: MIT
// The window's marks over its picture (see marks.h).
#include "host/common/marks.h"

#include <algorithm>
#include <utility>

#include "pc/video/cp437.h"
#include "pc/video/rom_font.h"

namespace {

// Draws short texts in code page 437 shapes over a 32-bit picture and keeps track of which of them
// show at a given time. DrawMark takes the cell size from the picture's size, turns the text into
// lines, cuts them to fit, asks MarkRect for the box, darkens it and then sets the shapes' dots.
// WindowMarks holds a pause flag and one timed note, and Compose draws both on a copy, so the
// picture given stays as it was. No clock is read: the caller passes the time.
struct MarkCells {
    int width = 8, rows = 8;  // a character's cell and its shape's rows
    const uint8_t* font = RomFont8x8Data;
};

// The text screen (720x400) takes the 8x16 shapes in 9-dot cells, as the
// VGA draws it; the 320x200 picture the 8x8 ones.
MarkCells CellsFor(int width, int height) {
    MarkCells cells;
    // Height chooses the shapes and width the cell, each by itself: a 640x400 picture gets 16-row
    // shapes in 8-dot cells.
    if (height >= 400) {
        cells.rows = 16;
        cells.font = RomFont8x16Data;
    }
    if (width >= 720) cells.width = 9;
    return cells;
}

// The code page 437 character for a Unicode one, '?' where it has none.
uint8_t Cp437For(char32_t u) {
    if (u >= 0x20 && u < 0x7F) return static_cast<uint8_t>(u);
    for (int c = 0x80; c < 0x100; ++c) {
        if (Cp437Unicode[static_cast<size_t>(c)] == u) return static_cast<uint8_t>(c);
    }
    return '?';
}

// UTF-8 into lines of code page 437; a byte that starts no whole
// character is '?'.
std::vector<std::string> Cp437Lines(std::string_view text) {
    std::vector<std::string> lines(1);
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<uint8_t>(text[i]);
        if (b == '\n') {
            lines.emplace_back();
            ++i;
            continue;
        }
        // The lead byte's top bits give the length; a continuation byte on its own gives 0. For
        // C3h A9h, C3h >> 5 is 6, so the length is 2, u starts as 3 and becomes (3 << 6) | 29h =
        // E9h.
        size_t length = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
        char32_t u = length == 1   ? b
                     : length == 2 ? (b & 0x1F)
                     : length == 3 ? (b & 0x0F)
                                   : (b & 0x07);
        // Tested before the loop reads on, so a character cut off by the end of the text is not
        // read past it.
        bool whole = length > 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k) {
            auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) whole = false;
            u = (u << 6) | (next & 0x3F);
        }
        if (!whole) {
            lines.back() += '?';
            // Only one byte is skipped, so the next is looked at afresh: E2h 41h gives "?A" and
            // the A is not lost.
            ++i;
            continue;
        }
        lines.back() += static_cast<char>(u < 0x20 ? '?' : Cp437For(u));
        i += length;
    }
    return lines;
}

int Padding(const MarkCells& cells) {
    return cells.width / 2;
}

// The most characters a line of a mark can have in a picture this wide.
size_t MaxColumns(int width, const MarkCells& cells) {
    // A cell is kept free on each side, besides the box's padding. For 320 dots that leaves 320 -
    // 16 - 8 = 296, or 37 characters.
    int room = width - 2 * cells.width - 2 * Padding(cells);
    return room > 0 ? static_cast<size_t>(room / cells.width) : 0;
}

}  // namespace

ScreenRect MarkRect(int width, int height, size_t columns, size_t lines, MarkPlace place) {
    MarkCells cells = CellsFor(width, height);
    int padX = Padding(cells), padY = cells.rows / 4;
    columns = std::min(columns, MaxColumns(width, cells));
    ScreenRect r;
    // "Paused" on 320x200 gives 6 * 8 + 8 = 56 by 8 + 4 = 12, placed at x = 132, y = 4.
    r.width = std::min(width, static_cast<int>(columns) * cells.width + 2 * padX);
    r.height = std::min(height, static_cast<int>(lines) * cells.rows + 2 * padY);
    if (place == MarkPlace::TopCentre) {
        r.x = (width - r.width) / 2;
        r.y = std::min(cells.rows / 2, height - r.height);
    } else {
        r.x = std::min(cells.width, width - r.width);
        r.y = std::max(0, height - r.height - cells.rows);
    }
    return r;
}

ScreenRect DrawMark(uint32_t* pixels, int width, int height, std::string_view text,
                    MarkPlace place) {
    MarkCells cells = CellsFor(width, height);
    std::vector<std::string> lines = Cp437Lines(text);
    size_t most = MaxColumns(width, cells);
    size_t columns = 0;
    for (std::string& line : lines) {
        // Each character is one byte by now, so the cut cannot split one. With room for 37, a line
        // of 40 keeps 34 and the dots; with room for three or fewer it is dropped whole.
        if (line.size() > most) line = most > 3 ? line.substr(0, most - 3) + "..." : "";
        columns = std::max(columns, line.size());
    }
    ScreenRect r = MarkRect(width, height, columns, lines.size(), place);
    if (r.width <= 0 || r.height <= 0) return r;
    // The box: the picture under it at a quarter of its brightness.
    for (int y = r.y; y < r.y + r.height; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        // The shift moves each channel's low two bits into its neighbour, and the mask clears
        // them: white becomes 0xFF3F3F3F.
        for (int x = r.x; x < r.x + r.width; ++x) row[x] = 0xFF000000 | ((row[x] >> 2) & 0x3F3F3F);
    }
    int left = r.x + Padding(cells), top = r.y + cells.rows / 4;
    for (size_t l = 0; l < lines.size(); ++l) {
        for (size_t c = 0; c < lines[l].size(); ++c) {
            auto code = static_cast<uint8_t>(lines[l][c]);
            // A shape is one byte a row, so character 41h starts 65 * 16 = 1040 bytes into the
            // 8x16 font.
            const uint8_t* shape = cells.font + static_cast<size_t>(code) * cells.rows;
            int x0 = left + static_cast<int>(c) * cells.width;
            for (int gy = 0; gy < cells.rows; ++gy) {
                int y = top + static_cast<int>(l) * cells.rows + gy;
                // MarkRect may have clipped the box to the picture's height; rows below it must
                // not be drawn, or they could run past the pixels.
                if (y >= r.y + r.height) break;
                uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
                for (int gx = 0; gx < 8; ++gx) {
                    // The top bit is the leftmost dot. In a 9-dot cell the ninth column keeps the
                    // box's dark picture.
                    if (shape[gy] & (0x80 >> gx)) row[x0 + gx] = 0xFFFFFFFF;
                }
            }
        }
    }
    return r;
}

std::string ScreenshotNote(std::string_view savedPath, std::string_view error) {
    if (!savedPath.empty()) {
        size_t slash = savedPath.find_last_of("/\\");
        return "Saved " + std::string(slash == std::string_view::npos
                                          ? savedPath
                                          : savedPath.substr(slash + 1));
    }
    // The last ": " parts path from reason: "a.png: disk full" leaves "disk full". Without one,
    // the whole error is shown.
    size_t colon = error.rfind(": ");
    std::string_view why = colon == std::string_view::npos ? error : error.substr(colon + 2);
    return why.empty() ? "No screenshot" : "No screenshot:\n" + std::string(why);
}

void WindowMarks::Note(std::string text, uint64_t nowNs) {
    note_ = std::move(text);
    noteFromNs_ = nowNs;
    // Counted even for the same text again, so State changes and the window redraws.
    ++notes_;
}

uint64_t WindowMarks::State(uint64_t nowNs) const {
    // The count sits above two flag bits: the first note during a pause gives 4 + 2 + 1 = 7, and 6
    // once it has run out.
    return (notes_ << 2) | (paused_ ? 2 : 0) | (NoteShowing(nowNs) ? 1 : 0);
}

uint64_t WindowMarks::NextChangeNs(uint64_t nowNs) const {
    // NoteShowing is already false at this very time, so a redraw then finds the note gone.
    return NoteShowing(nowNs) ? noteFromNs_ + NoteNs : UINT64_MAX;
}

bool WindowMarks::Compose(const uint32_t* picture, int width, int height, uint64_t nowNs,
                          std::vector<uint32_t>& out) const {
    bool note = NoteShowing(nowNs);
    if (!paused_ && !note) return false;
    out.assign(picture, picture + static_cast<size_t>(width) * static_cast<size_t>(height));
    if (paused_) DrawMark(out.data(), width, height, PausedMarkText, MarkPlace::TopCentre);
    // Drawn last, so the note lies on top where a small picture makes the two boxes overlap.
    if (note) DrawMark(out.data(), width, height, note_, MarkPlace::BottomLeft);
    return true;
}
