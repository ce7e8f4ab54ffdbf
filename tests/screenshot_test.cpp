// SPDX-License-Identifier: MIT
// Screenshots: numbered on in the data folder, saved at the picture's own
// size and aspect-corrected at 1600x1200.
#include "host/common/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "host/common/png.h"
#include "support/size_limit.h"

namespace fs = std::filesystem;

namespace {

// Width and height from a PNG's IHDR chunk.
std::pair<int, int> PngSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A PNG starts with an 8-byte signature, then the first chunk's 4-byte length and 4-byte type,
    // so the width sits at byte 16 and the height at 20. The vector starts as zeroes: a missing
    // file gives 0 by 0 and fails the comparison.
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    // PNG numbers are big-endian: 1600 is stored as 00 00 06 40, and 6 << 8 | 0x40 gives 1600
    // again.
    auto be = [&](int at) {
        return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
    };
    return {be(16), be(20)};
}

// A PNG's pixels as 0xFFRRGGBB words; empty when it cannot be read.
std::vector<uint32_t> ReadPng(const fs::path& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str())) return {};
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

class Screenshot : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test has a folder of its own: CTest runs them side by side.
        dir_ = fs::temp_directory_path() /
               ("zelkaroo-screenshot-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The content is no PNG, so the numbering test depends on names alone.
    void Touch(const char* name) { std::ofstream(dir_ / name) << "x"; }
    fs::path dir_;
};

}  // namespace

TEST_F(Screenshot, NumbersGoOnFromTheHighestOfEitherSize) {
    // An empty folder starts at 1, not 0.
    EXPECT_EQ(NextScreenshotNumber(dir_.string()), 1u);
    Touch("zelkaroo-0003.png");
    Touch("zelkaroo-0010-1600x1200.png");
    Touch("zelkaroo-0999.jpg");
    Touch("zelkaroo-.png");
    Touch("zelkaroo.001");
    Touch("other-0500.png");
    // The enlarged copy's 10 beats the plain 3, giving 11. The .jpg, the name without digits and
    // the other prefix do not count, though two of them carry higher numbers.
    EXPECT_EQ(NextScreenshotNumber(dir_.string()), 11u);
}

// Noise is the worst case for the room an encoding needs: written in one
// pass into the largest size a PNG of it can take, at either compression.
TEST_F(Screenshot, PngFilesKeepEveryPixelCompressedForSizeOrForSpeed) {
    std::vector<uint32_t> picture(960 * 720);
    std::mt19937 noise(7);
    for (uint32_t& p : picture) p = 0xFF000000u | (noise() & 0xFFFFFF);
    for (int k = 0; k < 960 * 100; ++k) picture[k] = 0xFF102030u;  // and some that packs well
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "small");
        fs::path path = dir_ / (fast ? "fast.png" : "small.png");
        std::string error;
        ASSERT_TRUE(WritePng(path.string(), picture.data(), 960, 720, error, fast)) << error;
        EXPECT_EQ(ReadPng(path), picture);
    }
    EXPECT_GT(fs::file_size(dir_ / "fast.png"), fs::file_size(dir_ / "small.png"));
}

TEST_F(Screenshot, SavesTheShownPictureAndItsAspectCorrectedCopy) {
    std::vector<uint32_t> picture(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) picture[y * 320 + x] = 0xFF000000u | (x << 8) | y;
    std::string saved, error;
    ASSERT_TRUE(
        SaveScreenshot(dir_.string(), picture.data(), 320, 200, Scaler::Nearest, saved, error))
        << error;
    EXPECT_EQ(saved, (dir_ / "zelkaroo-0001.png").string());
    EXPECT_EQ(PngSize(dir_ / "zelkaroo-0001.png"), std::make_pair(320, 200));
    EXPECT_EQ(PngSize(dir_ / "zelkaroo-0001-1600x1200.png"), std::make_pair(1600, 1200));
    ASSERT_TRUE(
        SaveScreenshot(dir_.string(), picture.data(), 320, 200, Scaler::Nearest, saved, error));
    EXPECT_EQ(saved, (dir_ / "zelkaroo-0002.png").string());

    // A missing folder is made; one that cannot be (under a file) is reported.
    ASSERT_TRUE(SaveScreenshot((dir_ / "new" / "shots").string(), picture.data(), 320, 200,
                               Scaler::Nearest, saved, error))
        << error;
    EXPECT_TRUE(fs::exists(dir_ / "new" / "shots" / "zelkaroo-0001.png"));
    Touch("zelkaroo.001");
    EXPECT_FALSE(SaveScreenshot((dir_ / "zelkaroo.001" / "shots").string(), picture.data(), 320,
                                200, Scaler::Nearest, saved, error));
    EXPECT_EQ(error.rfind((dir_ / "zelkaroo.001" / "shots").string(), 0), 0u) << error;
}

// The CRT look is the window's only: its screenshot is the sharp picture.
TEST_F(Screenshot, TheCrtLookIsSavedAsThePlainSharpPicture) {
    std::vector<uint32_t> picture(320 * 200);
    std::mt19937 random(7);
    for (uint32_t& p : picture) p = 0xFF000000u | (random() & 0xFFFFFF);
    std::string saved, error;
    ASSERT_TRUE(SaveScreenshot(dir_.string(), picture.data(), 320, 200, Scaler::Crt, saved, error))
        << error;
    std::vector<uint32_t> big = ReadPng(dir_ / "zelkaroo-0001-1600x1200.png");
    EXPECT_EQ(big, ScalePicture(picture.data(), 320, 200, 1600, 1200, Scaler::Sharp));
    EXPECT_NE(big, ScalePicture(picture.data(), 320, 200, 1600, 1200, Scaler::Crt));
}

#ifndef _WIN32  // a file-size limit is POSIX's full disk
// A full disk: the reason is the system's own, and no half file is left.
TEST_F(Screenshot, AFullDiskIsReportedInTheSystemsWords) {
    const std::vector<uint32_t> picture(320 * 200, 0xFF102030u);
    std::string saved, error;
    {
        SizeLimit limit(100);
        EXPECT_FALSE(
            SaveScreenshot(dir_.string(), picture.data(), 320, 200, Scaler::Nearest, saved, error));
    }
    EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(dir_));
}
#endif

TEST(ScalePicture, EachPixelBecomesFiveBySixAt1600x1200) {
    std::vector<uint32_t> picture(320 * 200);
    // Each pixel holds its own index, so a wrong source pixel cannot pass by chance.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint32_t>(i);
    std::vector<uint32_t> big = ScalePicture(picture.data(), 320, 200, 1600, 1200);
    // Steps of 7 and 3 share no factor with the block's 6 rows and 5 columns, so all positions
    // within a block get sampled without testing each pixel. For example, y = 7 and x = 9 must
    // show row 1, column 1.
    for (int y = 0; y < 1200; y += 7) {
        for (int x = 0; x < 1600; x += 3) {
            ASSERT_EQ(big[y * 1600 + x], picture[(y / 6) * 320 + x / 5]) << x << "," << y;
        }
    }
    // The text screen's 720x400 fills the same 4:3 picture.
    std::vector<uint32_t> text(720 * 400, 5);
    EXPECT_EQ(ScalePicture(text.data(), 720, 400, 1600, 1200).size(), 1600u * 1200u);
}
