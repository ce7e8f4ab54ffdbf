// SPDX-License-Identifier: MIT
// The window's own marks over its picture ("Paused", a screenshot's note)
// and when the window holds the game: drawn into plain pixel buffers, as
// the window does before a present, so nothing here needs a window.
#include "host/common/marks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/pause_switch.h"
#include "pc/video/rom_font.h"

namespace {

constexpr uint32_t Grey = 0xFF808080;  // a picture of one colour
constexpr uint32_t White = 0xFFFFFFFF;
constexpr uint32_t Dimmed = 0xFF202020;  // the grey under the box

std::vector<uint32_t> Picture(int width, int height) {
    return std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), Grey);
}

// The smallest rectangle holding every pixel that is no longer the picture's.
ScreenRect Changed(const std::vector<uint32_t>& pixels, int width, int height) {
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] == Grey) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return {};
    return ScreenRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST(WindowMark, LiesWhereItsPlaceAndItsTextSayInBothScreenModes) {
    const struct {
        const char* label;
        int width, height;
        const char* text;
        MarkPlace place;
        ScreenRect want;
    } cases[] = {
        // 8x8 shapes on the graphics picture, half a cell of room around them.
        {"Paused, 320x200", 320, 200, "Paused", MarkPlace::TopCentre, {132, 4, 56, 12}},
        {"a note, 320x200",
         320,
         200,
         "Saved zelkaroo-0001.png",
         MarkPlace::BottomLeft,
         {8, 180, 192, 12}},
        {"two lines, 320x200",
         320,
         200,
         "No screenshot:\nFile too large",
         MarkPlace::BottomLeft,
         {8, 172, 120, 20}},
        // 8x16 shapes in 9-dot cells on the text screen: as tall on the screen.
        {"Paused, 720x400", 720, 400, "Paused", MarkPlace::TopCentre, {329, 8, 62, 24}},
        {"a note, 720x400",
         720,
         400,
         "Saved zelkaroo-0001.png",
         MarkPlace::BottomLeft,
         {9, 360, 215, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint32_t> pixels = Picture(c.width, c.height);
        ScreenRect drawn = DrawMark(pixels.data(), c.width, c.height, c.text, c.place);
        EXPECT_EQ(drawn, c.want);
        EXPECT_EQ(Changed(pixels, c.width, c.height), c.want);
    }
}

TEST(WindowMark, DrawsTheVgaShapesWhiteOnThePictureDimmed) {
    constexpr int W = 320, H = 200;
    std::vector<uint32_t> pixels = Picture(W, H);
    ScreenRect r = DrawMark(pixels.data(), W, H, "A", MarkPlace::BottomLeft);
    // The cell of the one character, after half a cell of room on each side.
    int left = r.x + 4, top = r.y + 2;
    const uint8_t* shape = RomFont8x8Data + 'A' * 8;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
            bool on = (shape[y] & (0x80 >> x)) != 0;
            EXPECT_EQ(pixels[static_cast<size_t>(top + y) * W + left + x], on ? White : Dimmed);
        }
    }
    EXPECT_EQ(pixels[static_cast<size_t>(r.y) * W + r.x], Dimmed);  // the box's own room
}

TEST(WindowMark, TextIsCodePage437AndALongLineIsCut) {
    constexpr int W = 320, H = 200;
    auto cells = [](const char* text) {
        std::vector<uint32_t> pixels = Picture(W, H);
        ScreenRect r = DrawMark(pixels.data(), W, H, text, MarkPlace::BottomLeft);
        return (r.width - 8) / 8;
    };
    // A character in code page 437 (é), one outside it (€), a broken UTF-8
    // byte: one cell each.
    EXPECT_EQ(cells("caf\xC3\xA9"), 4);
    EXPECT_EQ(cells("5 \xE2\x82\xAC"), 3);
    EXPECT_EQ(cells("a\xFF"
                    "b"),
              3);
    // The widest line that fits keeps a cell of margin on each side: 37
    // characters on 320 pixels; longer ones end in "...".
    EXPECT_EQ(cells(std::string(37, 'x').c_str()), 37);
    EXPECT_EQ(cells(std::string(80, 'x').c_str()), 37);

    std::vector<uint32_t> same = Picture(W, H), cut = Picture(W, H);
    DrawMark(same.data(), W, H, (std::string(34, 'x') + "...").c_str(), MarkPlace::BottomLeft);
    DrawMark(cut.data(), W, H, std::string(80, 'x').c_str(), MarkPlace::BottomLeft);
    EXPECT_EQ(same, cut);
    std::vector<uint32_t> accent = Picture(W, H), cp437 = Picture(W, H);
    DrawMark(accent.data(), W, H, "\xC3\xA9", MarkPlace::BottomLeft);
    DrawMark(cp437.data(), W, H, "\x82", MarkPlace::BottomLeft);  // é's code, not UTF-8: '?'
    EXPECT_NE(accent, cp437);
}

TEST(WindowMarks, ShowWhatIsOnAndANoteForTwoSeconds) {
    constexpr int W = 320, H = 200;
    constexpr uint64_t S = 1'000'000'000;
    std::vector<uint32_t> picture = Picture(W, H), out;
    WindowMarks marks;
    EXPECT_FALSE(marks.Compose(picture.data(), W, H, 0, out));
    EXPECT_EQ(marks.NextChangeNs(0), UINT64_MAX);
    EXPECT_TRUE(out.empty());

    uint64_t before = marks.State(10 * S);
    marks.Note("Saved zelkaroo-0001.png", 10 * S);
    EXPECT_NE(marks.State(10 * S), before);
    EXPECT_EQ(marks.NextChangeNs(11 * S), 12 * S);
    ASSERT_TRUE(marks.Compose(picture.data(), W, H, 11 * S, out));
    EXPECT_EQ(Changed(out, W, H), (ScreenRect{8, 180, 192, 12}));
    EXPECT_EQ(picture, Picture(W, H));  // the picture itself is untouched
    uint64_t noted = marks.State(11 * S);
    // Gone at two seconds: the state changes again, so the window draws.
    EXPECT_NE(marks.State(12 * S), noted);
    EXPECT_FALSE(marks.Compose(picture.data(), W, H, 12 * S, out));

    // A second note while the first shows replaces it and starts anew.
    marks.Note("one", 20 * S);
    uint64_t first = marks.State(21 * S);
    marks.Note("two", 21 * S);
    EXPECT_NE(marks.State(21 * S), first);
    EXPECT_EQ(marks.NextChangeNs(21 * S), 23 * S);

    marks.SetPaused(true);
    ASSERT_TRUE(marks.Compose(picture.data(), W, H, 30 * S, out));
    EXPECT_EQ(Changed(out, W, H), (ScreenRect{132, 4, 56, 12}));
    uint64_t paused = marks.State(30 * S);
    EXPECT_EQ(marks.State(40 * S), paused);  // "Paused" stays
    marks.SetPaused(false);
    EXPECT_NE(marks.State(40 * S), paused);
}

TEST(WindowMarks, AScreenshotsNoteNamesTheFileOrWhyThereIsNone) {
    EXPECT_EQ(ScreenshotNote("/home/p/Pictures/zelkaroo/zelkaroo-0007.png", ""),
              "Saved zelkaroo-0007.png");
    EXPECT_EQ(ScreenshotNote("C:\\Users\\p\\Pictures\\Zelkaroo\\zelkaroo-0001.png", ""),
              "Saved zelkaroo-0001.png");
    EXPECT_EQ(ScreenshotNote("", "/full/zelkaroo-0001.png: No space left on device"),
              "No screenshot:\nNo space left on device");
    EXPECT_EQ(ScreenshotNote("", ""), "No screenshot");
}

// Events in order, and whether the game is paused after each.
TEST(PauseSwitch, TheKeyAndTheFocusHoldTheGame) {
    enum Event { Key, Lost, Gained };
    const struct {
        const char* label;
        bool whenInactive;
        std::vector<std::pair<Event, bool>> events;
    } cases[] = {
        {"the Pause key toggles", true, {{Key, true}, {Key, false}, {Key, true}}},
        {"the focus lost and back", true, {{Lost, true}, {Gained, false}}},
        {"the player's own pause outlasts the focus",
         true,
         {{Key, true}, {Lost, true}, {Gained, true}, {Key, false}}},
        {"Pause resumes a game the focus paused",
         true,
         {{Lost, true}, {Key, false}, {Gained, false}}},
        {"pause-when-inactive = no",
         false,
         {{Lost, false}, {Gained, false}, {Key, true}, {Lost, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PauseSwitch pause(c.whenInactive);
        EXPECT_FALSE(pause.Paused());
        int step = 0;
        for (const auto& [event, paused] : c.events) {
            SCOPED_TRACE(step++);
            if (event == Key) pause.KeyPressed();
            if (event == Lost) pause.FocusLost();
            if (event == Gained) pause.FocusGained();
            EXPECT_EQ(pause.Paused(), paused);
        }
    }
}

}  // namespace
