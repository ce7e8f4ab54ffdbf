// SPDX-License-Identifier: MIT
// What the browser build does without the desktop's file libraries. The page
// decodes dropped tracks itself (WebAudio) and hands the drive raw 44100 Hz
// samples, so only raw track files reach the disc; a CUE sheet or a PNG
// snapshot is refused with one clear line.
#include "pc/cd/cd_audiofile.h"
#include "pc/cd/cd_cue.h"
#include "pc/machine.h"

std::unique_ptr<CdAudioFile> OpenDecodedCdFile(const std::string& path, std::string& error) {
    error = path + ": the page decodes tracks before the drive sees them";
    return nullptr;
}

std::optional<CueSheet> ParseCueSheet(std::string_view /*text*/, std::string& error) {
    error = "CUE sheets are not read in the browser; drop a folder of track files";
    return std::nullopt;
}

std::optional<CdDiscLayout> LayOutCueSheet(const CueSheet& /*sheet*/,
                                           const std::vector<uint64_t>& /*fileSizes*/,
                                           std::string& error) {
    error = "CUE sheets are not read in the browser";
    return std::nullopt;
}

bool WritePng(const std::string& /*path*/, const uint32_t* /*pixels*/, int /*width*/,
              int /*height*/) {
    return false;
}
