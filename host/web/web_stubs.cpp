// SPDX-License-Identifier: MIT
// What the browser build does without the desktop's file libraries. The page
// decodes dropped tracks itself (WebAudio) and hands the drive raw 44100 Hz
// samples, so only raw track files reach the disc; a compressed track or a
// PNG snapshot is refused with one clear line.
#include "host/common/png.h"
#include "pc/cd/cd_audiofile.h"
#include "pc/machine.h"

std::unique_ptr<CdAudioFile> OpenDecodedCdFile(const std::string& path, std::string& error) {
    error = path + ": the page decodes tracks before the drive sees them";
    return nullptr;
}

bool WritePng(const std::string& path, const uint32_t* /*pixels*/, int /*width*/, int /*height*/,
              std::string& error, bool /*fast*/) {
    error = path + ": the page writes no PNG files";
    return false;
}
