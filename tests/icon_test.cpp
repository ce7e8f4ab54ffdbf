// SPDX-License-Identifier: MIT
// The game's icon: the committed icon files are what the drawing gives (so
// the window's icon and the desktop's are the same), and every size is a
// tile with transparent corners.
#include "host/common/icon.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::string IconPath(int size) {
    return std::string(ZELKAROO_SOURCE_DIR) + "/data/icons/" + std::to_string(size) + "x" +
           std::to_string(size) + "/apps/zelkaroo.png";
}

// The PNG's pixels as 0xAARRGGBB words; empty when it cannot be read.
std::vector<uint32_t> ReadIcon(const std::string& path, int& width, int& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

TEST(Icon, CommittedFilesAreTheDrawing) {
    for (int size : Sizes) {
        SCOPED_TRACE(size);
        int width = 0, height = 0;
        std::vector<uint32_t> file = ReadIcon(IconPath(size), width, height);
        ASSERT_FALSE(file.empty())
            << IconPath(size) << " (cmake --build <dir> --target update_icons)";
        EXPECT_EQ(width, size);
        EXPECT_EQ(height, size);
        EXPECT_TRUE(file == DrawIcon(size)) << "stale: cmake --build <dir> --target update_icons";
    }
    std::ifstream svg(std::string(ZELKAROO_SOURCE_DIR) + "/data/icons/scalable/apps/zelkaroo.svg");
    std::stringstream text;
    text << svg.rdbuf();
    EXPECT_EQ(text.str(), IconSvg()) << "stale: cmake --build <dir> --target update_icons";
}

TEST(Icon, IsATileWithTransparentCornersAtEverySize) {
    for (int size : Sizes) {
        SCOPED_TRACE(size);
        std::vector<uint32_t> icon = DrawIcon(size);
        auto at = [&](int x, int y) { return icon[static_cast<size_t>(y) * size + x]; };
        for (int corner : {0, size - 1}) {
            EXPECT_EQ(at(corner, 0) >> 24, 0u);
            EXPECT_EQ(at(corner, size - 1) >> 24, 0u);
        }
        EXPECT_EQ(at(size / 2, size / 2) >> 24, 255u);
        EXPECT_EQ(at(size / 2, size / 8) >> 24, 255u);
    }
}

}  // namespace
