// SPDX-License-Identifier: MIT
// The disc: its sound read through the layout, and the two ways a player
// hands one to the drive (a CUE sheet, or a folder of track files).
#include "pc/cd/cd_disc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "pc/cd/cd_cue.h"
#include "pc/host_file.h"

namespace fs = std::filesystem;

CdDisc::CdDisc(CdDiscLayout layout, std::vector<std::unique_ptr<CdAudioFile>> files)
    : layout_(std::move(layout)), files_(std::move(files)) {}

const CdDiscTrack* CdDisc::Track(unsigned number) const {
    for (const CdDiscTrack& t : layout_.tracks)
        if (t.number == number) return &t;
    return nullptr;
}

void CdDisc::Read(uint64_t first, int16_t* out, uint32_t count) {
    const auto& pieces = layout_.pieces;
    auto end = [](const CdDiscPiece& p) {
        return uint64_t(p.address + p.sectors) * CdSectorFrames;
    };
    while (count > 0) {
        // Sequential play stays in the piece it read last.
        if (lastPiece_ >= pieces.size() || end(pieces[lastPiece_]) <= first ||
            uint64_t(pieces[lastPiece_].address) * CdSectorFrames > first) {
            auto it = std::partition_point(pieces.begin(), pieces.end(),
                                           [&](const CdDiscPiece& p) { return end(p) <= first; });
            lastPiece_ = static_cast<size_t>(it - pieces.begin());
        }
        uint32_t n = count;
        if (lastPiece_ >= pieces.size()) {
            std::fill(out, out + 2 * size_t{n}, int16_t{0});
        } else {
            const CdDiscPiece& piece = pieces[lastPiece_];
            uint64_t start = uint64_t(piece.address) * CdSectorFrames;
            if (first < start) {
                n = static_cast<uint32_t>(std::min<uint64_t>(count, start - first));
                std::fill(out, out + 2 * size_t{n}, int16_t{0});
            } else {
                n = static_cast<uint32_t>(std::min<uint64_t>(count, end(piece) - first));
                files_[static_cast<size_t>(piece.file)]->Read(piece.fileFrame + (first - start),
                                                              out, n);
            }
        }
        first += n;
        out += 2 * size_t{n};
        count -= n;
    }
}

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "line N: what" from the sheet reader, as "SHEET:N: what".
std::string SheetError(const std::string& sheet, const std::string& error) {
    if (error.rfind("line ", 0) == 0) return sheet + ":" + error.substr(5);
    return sheet + ": " + error;
}

// What a name that is there but no file is, for the player's message.
std::string NotAFile(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::character:
            return "a character device";
        case fs::file_type::block:
            return "a block device";
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "not a regular file";
    }
}

// True when `path`, every link followed, lies in `folder` (a canonical path)
// or below it.
bool InsideFolder(const fs::path& folder, const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec) return false;
    auto [inFolder, inReal] = std::mismatch(folder.begin(), folder.end(), real.begin(), real.end());
    (void)inReal;
    return inFolder == folder.end();
}

// A file a sheet names, in the sheet's folder or below: as written, then by
// its bare name beside the sheet (sheets made elsewhere carry folders of
// another machine), then by its bare name in any letter case (sheets made
// on systems that ignore case). A name that is absolute or climbs out of the
// folder, or a link that leads out of it, is only looked up by its bare
// name: a sheet never makes the game read a file elsewhere. The path found
// has every link followed. Otherwise `why` says what is wrong.
std::optional<fs::path> FindSheetFile(const fs::path& sheetFolder, const std::string& name,
                                      std::string& why) {
    std::error_code ec;
    fs::path folder = fs::canonical(sheetFolder.empty() ? fs::path(".") : sheetFolder, ec);
    if (ec) {
        why = "the file " + name + " is missing";
        return std::nullopt;
    }
    std::vector<fs::path> candidates;
    fs::path written(name);
    bool outside = written.has_root_name() || written.has_root_directory();
    if (!outside) candidates.push_back(folder / written);
    std::string bare = written.filename().string();
    if (!bare.empty() && bare != "." && bare != "..") {
        candidates.push_back(folder / bare);
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (Lower(entry.path().filename().string()) == Lower(bare))
                candidates.push_back(entry.path());
    }
    std::string notAFile;
    for (const fs::path& candidate : candidates) {
        fs::file_status status = fs::status(candidate, ec);
        if (ec || !fs::exists(status)) continue;
        if (!fs::is_regular_file(status)) {
            if (notAFile.empty()) notAFile = NotAFile(status.type());
            continue;
        }
        if (InsideFolder(folder, candidate)) return fs::canonical(candidate, ec);
        outside = true;
    }
    if (!notAFile.empty()) {
        why = "the file " + name + " is " + notAFile + ", not a track file";
    } else {
        why = "the file " + name + " is missing" +
              (outside ? " (files outside the sheet's folder are not read)" : "");
    }
    return std::nullopt;
}

std::unique_ptr<CdAudioFile> OpenTrackFile(const fs::path& path, bool raw, bool bigEndian,
                                           std::string& error) {
    // A WAVE or FLAC file that a sheet calls BINARY is still decoded.
    if (raw && !LooksLikeAudioContainer(path.string()))
        return OpenRawCdFile(path.string(), bigEndian, error);
    return OpenDecodedCdFile(path.string(), error);
}

constexpr uint64_t CueSheetMaxBytes = 1 << 20;

std::unique_ptr<CdDisc> LoadCueDisc(const fs::path& sheetPath, std::string& error) {
    std::string sheetName = sheetPath.string();
    std::string text;
    if (!ReadHostFile(sheetName, CueSheetMaxBytes, text, error)) return nullptr;
    std::optional<CueSheet> sheet = ParseCueSheet(text, error);
    if (!sheet) {
        error = SheetError(sheetName, error);
        return nullptr;
    }
    std::vector<std::unique_ptr<CdAudioFile>> files;
    std::vector<uint64_t> sizes;
    for (CueFile& f : sheet->files) {
        std::string why;
        std::optional<fs::path> path = FindSheetFile(sheetPath.parent_path(), f.name, why);
        std::unique_ptr<CdAudioFile> audio =
            path ? OpenTrackFile(*path, f.raw, f.bigEndian, why) : nullptr;
        if (audio == nullptr) {
            error = sheetName + ":" + std::to_string(f.line) + ": " + why;
            return nullptr;
        }
        // A decoded file counts frames; a raw one its bytes, even when the
        // sheet said BINARY of what turned out to be a WAVE file.
        sizes.push_back(audio->Raw() ? audio->Bytes() : audio->Frames());
        f.raw = audio->Raw();
        files.push_back(std::move(audio));
    }
    std::optional<CdDiscLayout> layout = LayOutCueSheet(*sheet, sizes, error);
    if (!layout) {
        error = SheetError(sheetName, error);
        return nullptr;
    }
    return std::make_unique<CdDisc>(std::move(*layout), std::move(files));
}

// ---------------------------------------------------------------------------
// A folder of track files, laid out one after another from 00:02.00. A rip
// of a disc whose first track held the game's data has no track 1: a short
// data track stands in for it, followed by the two-second pause that a
// mixed-mode disc has before its first audio track.

constexpr int32_t StandInDataSectors = 300;  // 4 s, the shortest track a disc may have
constexpr int32_t DataToAudioPause = 150;

bool RawTrackExtension(const std::string& extension) {
    return extension == ".bin" || extension == ".raw";
}

bool AudioExtension(const std::string& extension) {
    for (const char* e : {".wav", ".flac", ".ogg", ".oga", ".opus", ".mp3", ".aif", ".aiff"})
        if (extension == e) return true;
    return RawTrackExtension(extension);
}

// One line on the files that look like tracks a disc cannot have.
std::string LeftOutNote(const fs::path& folder, const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::string note = folder.string() + ": " + names.front();
    if (names.size() > 1) note += " and " + std::to_string(names.size() - 1) + " more";
    return note + " left out: a disc holds tracks 1 to 99";
}

std::unique_ptr<CdDisc> LoadFolderDisc(const fs::path& folder, std::string& error,
                                       std::string& note) {
    std::error_code ec;
    std::map<int, fs::path> found;
    std::vector<std::string> leftOut;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        int number = FolderTrackDigits(entry.path().filename().string());
        if (number < 0) continue;
        fs::file_status status = entry.status(ec);
        if (!fs::is_regular_file(status)) {
            // A track's name on a device or a FIFO is a mistake worth naming
            // (it would otherwise be a track that is missing).
            if (ec || !fs::exists(status) || fs::is_directory(status)) continue;
            error =
                entry.path().string() + ": is " + NotAFile(status.type()) + ", not a track file";
            return nullptr;
        }
        if (number == 0 || number > 99) {
            leftOut.push_back(entry.path().filename().string());
            continue;
        }
        auto [it, added] = found.emplace(number, entry.path());
        if (!added) {
            error = folder.string() + ": two files for track " + std::to_string(number) + ": " +
                    it->second.filename().string() + " and " + entry.path().filename().string();
            return nullptr;
        }
    }
    if (ec) {
        error = folder.string() + ": cannot be read (" + ec.message() + ")";
        return nullptr;
    }
    std::sort(leftOut.begin(), leftOut.end());
    note = LeftOutNote(folder, leftOut);
    if (found.empty()) {
        error =
            folder.string() + ": holds no track files (trackNN, track_NN or NN, e.g. track01.flac)";
        return nullptr;
    }
    CdDiscLayout layout;
    std::vector<std::unique_ptr<CdAudioFile>> files;
    int32_t address = CdHsgOffset;
    int expected = 1;
    if (found.begin()->first != 1) {
        layout.tracks.push_back(CdDiscTrack{1, CdControlData, address, false});
        address += StandInDataSectors + DataToAudioPause;
        expected = 2;
    }
    for (const auto& [number, path] : found) {
        if (number != expected) {
            error = folder.string() + ": track " + std::to_string(expected) + " is missing";
            return nullptr;
        }
        ++expected;
        std::string why;
        bool raw = RawTrackExtension(Lower(path.extension().string()));
        std::unique_ptr<CdAudioFile> file = OpenTrackFile(path, raw, false, why);
        if (file == nullptr) {
            error = why;
            return nullptr;
        }
        auto sectors = static_cast<int64_t>((file->Frames() + CdSectorFrames - 1) / CdSectorFrames);
        if (sectors == 0 || address + sectors >= CdAddressLimit) {
            error = path.string() +
                    (sectors == 0 ? ": holds no sound" : ": the disc would run past 99:59:74");
            return nullptr;
        }
        layout.tracks.push_back(
            CdDiscTrack{static_cast<uint8_t>(number), CdControlAudio, address, true});
        layout.pieces.push_back(
            CdDiscPiece{address, static_cast<int32_t>(sectors), static_cast<int>(files.size()), 0});
        files.push_back(std::move(file));
        address += static_cast<int32_t>(sectors);
    }
    layout.leadOut = address;
    return std::make_unique<CdDisc>(std::move(layout), std::move(files));
}

}  // namespace

int FolderTrackNumber(const std::string& fileName) {
    int number = FolderTrackDigits(fileName);
    return number >= 1 && number <= 99 ? number : 0;
}

int FolderTrackDigits(const std::string& fileName) {
    std::string name = Lower(fileName);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || !AudioExtension(name.substr(dot))) return -1;
    std::string stem = name.substr(0, dot);
    for (const char* prefix : {"track_", "track"}) {
        if (stem.rfind(prefix, 0) == 0) {
            stem = stem.substr(std::char_traits<char>::length(prefix));
            break;
        }
    }
    if (stem.empty() || stem.size() > 3) return -1;
    int number = 0;
    for (char c : stem) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::unique_ptr<CdDisc> LoadCdDisc(const std::string& path, std::string& error, std::string* note) {
    std::string folderNote;
    if (note) note->clear();
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        std::unique_ptr<CdDisc> disc = LoadFolderDisc(path, error, folderNote);
        if (note) *note = folderNote;
        return disc;
    }
    if (!fs::exists(path, ec)) {
        error = path + ": no such CUE sheet or folder";
        return nullptr;
    }
    return LoadCueDisc(path, error);
}
