// SPDX-License-Identifier: MIT
// The window's own marks over its picture: "Paused" while the game is held,
// and a short note after a screenshot ("Saved zelkaroo-0001.png"). They are
// laid over a copy of the picture just before it is shown: they never reach
// the machine's display memory, a screenshot, a capture or a demo.
//
// A mark is a few lines of text in a dark box, in the VGA's own character
// shapes: the 8x8 ones on the 320x200 picture, the 8x16 ones in 9-dot cells
// on the 720x400 text screen, so that a mark looks the same size on the
// screen in both modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/scale.h"

// At the top, in the middle (over the score's band, clear of the worm), or
// at the bottom on the left.
enum class MarkPlace : uint8_t { TopCentre, BottomLeft };

// Where a mark of `lines` lines of at most `columns` characters lies in a
// picture of width x height (inside it, whatever its size).
ScreenRect MarkRect(int width, int height, size_t columns, size_t lines, MarkPlace place);

// Draws `text` (UTF-8; '\n' parts lines; a character the VGA has no shape
// for is '?'; a line too long for the picture is cut, ending in "...") into
// 0xFFRRGGBB pixels; returns where.
ScreenRect DrawMark(uint32_t* pixels, int width, int height, std::string_view text,
                    MarkPlace place);

class WindowMarks {
  public:
    // How long a note stays.
    static constexpr uint64_t NoteNs = 2'000'000'000;

    void SetPaused(bool paused) { paused_ = paused; }
    bool Paused() const { return paused_; }
    // A note from nowNs on, for NoteNs; it replaces the one before.
    void Note(std::string text, uint64_t nowNs);

    // Changes whenever what the marks show changes: the window draws again
    // when the number is not the one it drew with.
    uint64_t State(uint64_t nowNs) const;
    // When the note goes away (UINT64_MAX when none is to go).
    uint64_t NextChangeNs(uint64_t nowNs) const;

    // The picture with the marks of nowNs over it, into `out`; false (and
    // `out` untouched) when no mark shows.
    bool Compose(const uint32_t* picture, int width, int height, uint64_t nowNs,
                 std::vector<uint32_t>& out) const;

  private:
    bool NoteShowing(uint64_t nowNs) const {
        return !note_.empty() && nowNs >= noteFromNs_ && nowNs - noteFromNs_ < NoteNs;
    }

    bool paused_ = false;
    std::string note_;
    uint64_t noteFromNs_ = 0;
    uint64_t notes_ = 0;
};

// The note after a screenshot: "Saved " and the file's name (its folder is
// on standard error), or, when none was saved, "No screenshot:" over why
// (the end of `error`, after the file's path).
std::string ScreenshotNote(std::string_view savedPath, std::string_view error);

// The text the paused mark shows.
inline constexpr std::string_view PausedMarkText = "Paused";
