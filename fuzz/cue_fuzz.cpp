// SPDX-License-Identifier: MIT
// Arbitrary bytes as a CUE sheet: read line by line,
// then laid out against file sizes of several scales. Nothing may crash, and
// every layout must hold together: tracks in order inside the disc, pieces of
// sound in order, not overlapping, inside the files they come from.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pc/cd/cd_cue.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckLayout(const CueSheet& sheet, const CdDiscLayout& layout,
                 const std::vector<uint64_t>& sizes) {
    Check(layout.tracks.size() == sheet.tracks.size());
    Check(layout.leadOut < CdAddressLimit);
    int32_t previous = 0;
    for (const CdDiscTrack& t : layout.tracks) {
        Check(t.start >= CdHsgOffset && t.start > previous && t.start < layout.leadOut);
        previous = t.start;
    }
    int32_t end = 0;
    for (const CdDiscPiece& p : layout.pieces) {
        Check(p.sectors > 0 && p.address >= end && p.address + p.sectors <= layout.leadOut);
        end = p.address + p.sectors;
        Check(p.file >= 0 && size_t(p.file) < sizes.size());
        const CueFile& file = sheet.files[size_t(p.file)];
        uint64_t last = p.fileFrame + uint64_t(p.sectors) * CdSectorFrames;
        uint64_t frames =
            file.raw ? sizes[size_t(p.file)] / 4 : sizes[size_t(p.file)] + CdSectorFrames;
        Check(last <= frames);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<CueSheet> sheet = ParseCueSheet(text, error);
    if (!sheet) {
        Check(error.rfind("line ", 0) == 0);
        return 0;
    }
    for (uint64_t unit :
         {uint64_t{0}, uint64_t{2352}, uint64_t{2352} * 4500, uint64_t{2352} * 300000}) {
        std::vector<uint64_t> sizes;
        for (size_t f = 0; f < sheet->files.size(); ++f)
            sizes.push_back(sheet->files[f].raw ? unit * (f + 1) : unit / 4 * (f + 1));
        std::optional<CdDiscLayout> layout = LayOutCueSheet(*sheet, sizes, error);
        if (layout) CheckLayout(*sheet, *layout, sizes);
    }
    return 0;
}
