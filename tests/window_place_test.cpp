// SPDX-License-Identifier: MIT
// Where the window opens: its display, size and place from the desktop's
// displays and the player's (or the config file's) wishes.
#include "host/common/window_place.h"

#include <gtest/gtest.h>

namespace {

// Two displays side by side: 1920x1080 with a 32 px panel at the top, and
// 1280x1024 to its right.
const std::vector<WindowDisplay> TwoDisplays = {
    {{0, 0, 1920, 1080}, {0, 32, 1920, 1048}},
    {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}},
};

TEST(WindowPlace, RemembersWhatLiesOnADisplayAndMovesTheRestOntoOne) {
    const struct {
        const char* name;
        WindowRequest request;
        WindowPlace want;
    } cases[] = {
        {"the default: the largest 320x240 multiple that fits, centred",
         {},
         {0, 1280, 960, true, 0, 0}},
        {"the second display's own size", {1, 0, 0, false, 0, 0}, {1, 960, 720, true, 0, 0}},
        {"a display that is gone is the primary",
         {5, 0, 0, false, 0, 0},
         {0, 1280, 960, true, 0, 0}},
        {"a place wholly on the primary stays",
         {0, 960, 720, true, 100, 50},
         {0, 960, 720, false, 100, 50}},
        {"a place wholly on the other display takes that display",
         {0, 960, 720, true, 2000, 100},
         {1, 960, 720, false, 2000, 100}},
        {"one off the bottom of the screen is moved up onto it",
         {0, 960, 720, true, 325, 600},
         {0, 960, 720, false, 325, 360}},
        {"one across two displays is moved onto the wanted one",
         {0, 960, 720, true, 1500, 100},
         {0, 960, 720, false, 960, 100}},
        {"one left of every display comes to the left edge",
         {1, 960, 720, true, -5000, -20},
         {1, 960, 720, false, 1920, 0}},
        {"one larger than its display starts at the top left",
         {1, 2000, 1500, true, 1900, 10},
         {1, 2000, 1500, false, 1920, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowPlace got = PlaceWindow(TwoDisplays, c.request);
        EXPECT_EQ(got.display, c.want.display);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
        EXPECT_EQ(got.centred, c.want.centred);
        if (!c.want.centred) {
            EXPECT_EQ(got.x, c.want.x);
            EXPECT_EQ(got.y, c.want.y);
        }
    }
}

TEST(WindowPlace, WithoutDisplaysItIsASmallDesktopsWindow) {
    WindowPlace got = PlaceWindow({}, WindowRequest{});
    EXPECT_EQ(got.display, 0);
    EXPECT_EQ(got.width, 640);  // of 1024x768, with room for the frame
    EXPECT_EQ(got.height, 480);
}

}  // namespace
