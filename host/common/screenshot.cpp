// SPDX-License-Identifier: MIT
// Screenshots: numbering in their folder, the 4:3 scaling, the PNG files.
#include "host/common/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/common/png.h"
#include "pc/machine.h"

namespace {

// SaveScreenshot asks NextScreenshotNumber for a number, then writes the picture as it is and
// again through ScalePicture, both under that number. Nothing is remembered between calls: the
// file names in the folder are the only counter, read back by NumberOf. The size below also stands
// spelled out in NumberOf's suffix, so the two must change together, or the enlarged files no
// longer count.
constexpr int CorrectedWidth = 1600, CorrectedHeight = 1200;

// The number of a file named zelkaroo-N.png or zelkaroo-N-1600x1200.png, 0
// for any other name.
unsigned NumberOf(const std::string& name) {
    constexpr std::string_view prefix = "zelkaroo-";
    if (!name.starts_with(prefix)) return 0;
    size_t at = prefix.size();
    unsigned n = 0;
    size_t digits = 0;
    // Nine digits at most, so n cannot overflow 32 bits. A tenth digit stays in the rest, which
    // then matches neither ending, and the name counts as 0.
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && digits < 9) {
        n = n * 10 + static_cast<unsigned>(name[at++] - '0');
        ++digits;
    }
    if (digits == 0) return 0;
    std::string_view rest = std::string_view(name).substr(at);
    return rest == ".png" || rest == "-1600x1200.png" ? n : 0;
}

}  // namespace

unsigned NextScreenshotNumber(const std::string& folder) {
    unsigned highest = 0;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the number is 1.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        unsigned n = NumberOf(entry.path().filename().string());
        if (n > highest) highest = n;
    }
    // Gaps are not filled: files 1 and 5 give 6.
    return highest + 1;
}

std::vector<uint32_t> ScalePicture(const uint32_t* pixels, int width, int height, int outWidth,
                                   int outHeight, Scaler scaler) {
    std::vector<uint32_t> out(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight));
    // The pitch counts pixels, not bytes; it equals the width because the rows are packed.
    TargetPixels target{out.data(), outWidth, outHeight, static_cast<size_t>(outWidth)};
    ScaleFunctionFor(scaler)(SourcePicture{pixels, width, height}, target, 0, outHeight);
    return out;
}

bool SaveScreenshot(const std::string& folder, const uint32_t* pixels, int width, int height,
                    Scaler scaler, std::string& saved, std::string& error) {
    unsigned number = NextScreenshotNumber(folder);
    char name[48], corrected[48];
    // Four digits are the least, not the most: 10000 gets five, and NumberOf still reads it.
    std::snprintf(name, sizeof name, "zelkaroo-%04u.png", number);
    std::snprintf(corrected, sizeof corrected, "zelkaroo-%04u-%dx%d.png", number, CorrectedWidth,
                  CorrectedHeight);
    std::filesystem::path dir(folder);
    std::error_code made;
    std::filesystem::create_directories(dir, made);  // the first screenshot makes the folder
    std::string path = (dir / name).string();
    if (!WritePng(path, pixels, width, height, error)) return false;
    std::vector<uint32_t> big = ScalePicture(pixels, width, height, CorrectedWidth, CorrectedHeight,
                                             KeptPictureScaler(scaler));
    std::string bigPath = (dir / corrected).string();
    // A failure here leaves the first file in place and `saved` untouched.
    if (!WritePng(bigPath, big.data(), CorrectedWidth, CorrectedHeight, error)) return false;
    saved = path;
    return true;
}
