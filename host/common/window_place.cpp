// SPDX-License-Identifier: MIT
// Where the window opens (window_place.h).
#include "host/common/window_place.h"

#include <algorithm>

namespace {

// The smallest window: the 4:3 screen at 320x240.
constexpr int FrameWidth = 320, FrameHeight = 240;

// The far edges are exclusive, so a window exactly as large as the display, at its corner, is
// inside.
bool Inside(const ScreenRect& outer, int x, int y, int width, int height) {
    return x >= outer.x && y >= outer.y && x + width <= outer.x + outer.width &&
           y + height <= outer.y + outer.height;
}

// Moved onto `area` as little as it takes (its top left first where it is
// larger than the area).
int Clamp(int at, int size, int begin, int length) {
    // The max comes last so that begin wins: in 0..1024, size 640 at 900 moves to 384, while size
    // 1280 gives -256 and then 0.
    return std::max(begin, std::min(at, begin + length - size));
}

}  // namespace

WindowPlace PlaceWindow(const std::vector<WindowDisplay>& displays, const WindowRequest& request) {
    const WindowDisplay fallback{{0, 0, 1024, 768}, {0, 0, 1024, 768}};
    WindowPlace place;
    int count = static_cast<int>(displays.size());
    place.display = request.display >= 0 && request.display < count ? request.display : 0;
    const WindowDisplay& on = count > 0 ? displays[static_cast<size_t>(place.display)] : fallback;
    const ScreenRect& usable = on.usable.width > 0 ? on.usable : on.bounds;
    // The tighter axis decides: 1024x768 gives 992 / 320 = 3 and 704 / 240 = 2, so 640x480. At
    // least 1, even where that does not fit.
    int k = std::max(1, std::min((usable.width - WindowDecorationWidth) / FrameWidth,
                                 (usable.height - WindowDecorationHeight) / FrameHeight));
    place.width = request.width > 0 ? request.width : k * FrameWidth;
    place.height = request.height > 0 ? request.height : k * FrameHeight;
    if (!request.placed) return place;
    place.centred = false;
    // Every display is tried, not just the wanted one, so place.display may differ from the
    // request. The test takes the bounds, so a window over a panel keeps its place.
    for (int i = 0; i < count; ++i) {
        if (Inside(displays[static_cast<size_t>(i)].bounds, request.x, request.y, place.width,
                   place.height)) {
            place.display = i;
            place.x = request.x;
            place.y = request.y;
            return place;
        }
    }
    // No display holds it whole: place.display is still the wanted one, or 0.
    place.x = Clamp(request.x, place.width, on.bounds.x, on.bounds.width);
    place.y = Clamp(request.y, place.height, on.bounds.y, on.bounds.height);
    return place;
}
