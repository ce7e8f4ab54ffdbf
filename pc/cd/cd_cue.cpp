// SPDX-License-Identifier: MIT
// CUE sheets: reading them line by line, and the layout.
#include "pc/cd/cd_cue.h"

#include <algorithm>
#include <cctype>

namespace {

// Turns the text of a CUE sheet and the sizes of its files into addresses on a disc, in two
// passes. ParseCueSheet splits the text into tokens line by line and feeds them to a SheetReader,
// which checks their order and builds the CueSheet. LayOutCueSheet then has a LayoutBuilder walk
// the files in order, giving each stretch of a track its address and adding the gaps. Both passes
// stop at the first error and report it with a line number.
struct Token {
    std::string text;
    bool quoted = false;
};

std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 can be in a plain char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Splits a line into words; a word in double quotes may hold spaces. False
// for a quote that is not closed.
bool Tokenize(std::string_view line, std::vector<Token>& tokens) {
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        Token token;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            // A quote opens a quoted word only at the word's start; inside an unquoted word it
            // stays an ordinary character, which SheetReader::File refuses in names.
            if (end == std::string_view::npos) return false;
            token.text = std::string(line.substr(i + 1, end - i - 1));
            token.quoted = true;
            i = end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
            token.text = std::string(line.substr(i, end - i));
            i = end;
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

std::optional<int64_t> Number(std::string_view s, int64_t max) {
    // Six digits at most keep the sum far from overflow. Longer input is refused even when it is
    // only padded with zeros, and a sign fails the digit test.
    if (s.empty() || s.size() > 6) return std::nullopt;
    int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

// MM:SS:FF in sectors (75 frames to the second).
std::optional<int64_t> Time(std::string_view s) {
    size_t a = s.find(':');
    // When the first colon is missing, b becomes npos too, so one test covers both. A third colon
    // ends up in the frames part, where Number rejects it.
    size_t b = a == std::string_view::npos ? a : s.find(':', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    auto minutes = Number(s.substr(0, a), 9999);
    auto seconds = Number(s.substr(a + 1, b - a - 1), 59);
    auto frames = Number(s.substr(b + 1), 74);
    if (!minutes || !seconds || !frames) return std::nullopt;
    // 01:02:03 gives (1 * 60 + 2) * 75 + 3 = 4653 sectors.
    return (*minutes * 60 + *seconds) * 75 + *frames;
}

struct TrackType {
    const char* name;
    bool audio;
    // Bytes that one sector takes up in the image file; the layout uses it to turn sectors into
    // file offsets.
    uint32_t sectorBytes;
};
constexpr TrackType TrackTypes[] = {
    {"AUDIO", true, 2352},       {"MODE1/2048", false, 2048}, {"MODE1/2352", false, 2352},
    {"MODE2/2048", false, 2048}, {"MODE2/2324", false, 2324}, {"MODE2/2336", false, 2336},
    {"MODE2/2352", false, 2352}, {"CDI/2336", false, 2336},   {"CDI/2352", false, 2352},
};

// The line check: builds the sheet from the lines that shape the disc.
class SheetReader {
  public:
    // Call once per line in order, then Finish once. After a false return, error holds the message
    // and reading must stop.
    bool Line(int number, std::vector<Token>& tokens);
    bool Finish();
    CueSheet sheet;
    std::string error;

  private:
    bool Fail(const std::string& what) {
        error = "line " + std::to_string(line_) + ": " + what;
        return false;
    }
    bool File(const std::vector<Token>& tokens);
    bool Track(const std::vector<Token>& tokens);
    bool Index(const std::vector<Token>& tokens);
    bool Gap(const std::vector<Token>& tokens, int64_t CueTrack::*gap);
    void Flags(const std::vector<Token>& tokens);
    bool EndTrack();
    // The pointer goes into the tracks vector, so it holds only until the next TRACK is added.
    CueTrack* Current() { return inTrack_ ? &sheet.tracks.back() : nullptr; }

    int line_ = 0;
    // Index into sheet.files; -1 until the first FILE line.
    int currentFile_ = -1;
    bool inTrack_ = false;
    // Highest index number seen in the current track, -1 before its first; Track resets it.
    int lastIndex_ = -1;
    // The file that was current at the track's INDEX 00, or -1 when it has none.
    int index0File_ = -1;
    int64_t lastIndexTime_ = -1;
    // Runs parallel to sheet.files; Finish uses it to find files that no track touches.
    std::vector<bool> fileHasIndex_;
};

bool SheetReader::Line(int number, std::vector<Token>& tokens) {
    line_ = number;
    if (tokens.empty()) return true;
    std::string keyword = Upper(tokens[0].text);
    if (keyword == "FILE") return File(tokens);
    if (keyword == "TRACK") return Track(tokens);
    if (keyword == "INDEX") return Index(tokens);
    if (keyword == "PREGAP") return Gap(tokens, &CueTrack::pregap);
    if (keyword == "POSTGAP") return Gap(tokens, &CueTrack::postgap);
    if (keyword == "FLAGS") {
        if (!inTrack_) return Fail("FLAGS outside a TRACK");
        Flags(tokens);
    }
    // REM, CATALOG, TITLE, PERFORMER, ISRC, CDTEXTFILE, ... and anything
    // unknown: none of them moves a sector.
    return true;
}

// Leaves the current track open, because a FILE line may stand between a track's INDEX 00 and its
// INDEX 01.
bool SheetReader::File(const std::vector<Token>& tokens) {
    if (tokens.size() < 3) return Fail("FILE needs a name and a type");
    // An unquoted name with spaces: every word up to the type.
    CueFile file;
    // FILE My Disc.bin BINARY gives the name "My Disc.bin"; a run of several spaces in an unquoted
    // name shrinks to one.
    for (size_t i = 1; i + 1 < tokens.size(); ++i) file.name += (i > 1 ? " " : "") + tokens[i].text;
    std::replace(file.name.begin(), file.name.end(), '\\', '/');
    if (file.name.empty()) return Fail("FILE has an empty name");
    if (file.name.find('"') != std::string::npos) return Fail("FILE name holds a quote");
    std::string type = Upper(tokens.back().text);
    // Any type other than these two, known or not, marks a file to be decoded.
    file.raw = type == "BINARY" || type == "MOTOROLA";
    file.bigEndian = type == "MOTOROLA";
    file.line = line_;
    sheet.files.push_back(file);
    fileHasIndex_.push_back(false);
    ++currentFile_;
    return true;
}

bool SheetReader::Track(const std::vector<Token>& tokens) {
    // The previous track is checked first, while lastIndex_ and inTrack_ still describe it.
    if (!EndTrack()) return false;
    if (currentFile_ < 0) return Fail("TRACK before any FILE");
    if (tokens.size() != 3) return Fail("TRACK needs a number and a type");
    auto number = Number(tokens[1].text, 99);
    if (!number || *number == 0) return Fail("track number " + tokens[1].text + " is not 1 to 99");
    // The first track may have any number from 1 to 99; after that each must be one higher.
    if (!sheet.tracks.empty() && *number != sheet.tracks.back().number + 1)
        return Fail("track " + tokens[1].text + " does not follow track " +
                    std::to_string(sheet.tracks.back().number));
    std::string typeName = Upper(tokens[2].text);
    const TrackType* type = nullptr;
    for (const TrackType& t : TrackTypes)
        if (typeName == t.name) type = &t;
    if (type == nullptr) return Fail("track type " + tokens[2].text + " is not supported");
    CueTrack track;
    track.number = static_cast<int>(*number);
    track.line = line_;
    track.audio = type->audio;
    track.sectorBytes = type->sectorBytes;
    track.control = type->audio ? CdControlAudio : CdControlData;
    // Provisional: INDEX 01 sets it again, since another FILE may come first.
    track.file = currentFile_;
    sheet.tracks.push_back(track);
    inTrack_ = true;
    lastIndex_ = -1;
    index0File_ = -1;
    lastIndexTime_ = -1;
    return true;
}

bool SheetReader::Index(const std::vector<Token>& tokens) {
    CueTrack* track = Current();
    if (track == nullptr) return Fail("INDEX outside a TRACK");
    if (tokens.size() != 3) return Fail("INDEX needs a number and a time");
    auto number = Number(tokens[1].text, 99);
    if (!number) return Fail("index number " + tokens[1].text + " is not 0 to 99");
    auto time = Time(tokens[2].text);
    if (!time) return Fail("time " + tokens[2].text + " is not MM:SS:FF");
    // Numbers may skip but not repeat or fall: 01 followed by 03 passes this test.
    if (*number <= lastIndex_) return Fail("index numbers must rise");
    if (lastIndex_ < 0 && *number > 1) return Fail("a track's first index must be 00 or 01");
    // Times count from the start of a file, so they are compared only within one. With INDEX 00 at
    // 03:10:00 in one file and INDEX 01 at 00:00:00 in the next, the smaller time is right. For a
    // first index, lastIndexTime_ is -1 and any time passes.
    bool sameFileAsLast = lastIndex_ < 0 || index0File_ == currentFile_ || *number > 1;
    if (sameFileAsLast && *time <= lastIndexTime_) return Fail("index times must rise");
    if (*number == 0) {
        track->index0 = *time;
        index0File_ = currentFile_;
    } else if (*number == 1) {
        track->index1 = *time;
        track->file = currentFile_;
        if (index0File_ >= 0 && index0File_ != currentFile_) {
            // The layout can only step back one file, because MarkFile takes the file before the
            // one with INDEX 01.
            if (index0File_ != currentFile_ - 1)
                return Fail("INDEX 00 and INDEX 01 are more than one FILE apart");
            track->index0InPreviousFile = true;
        }
    } else if (track->file != currentFile_ || lastIndex_ < 1) {
        // INDEX 00 followed directly by 02 also ends here, as INDEX 01 has not been seen.
        return Fail("INDEX " + tokens[1].text + " is not in the FILE of INDEX 01");
    }
    fileHasIndex_[static_cast<size_t>(currentFile_)] = true;
    lastIndex_ = static_cast<int>(*number);
    lastIndexTime_ = *time;
    return true;
}

// The member pointer chooses pregap or postgap, so both keywords share the checks. A repeated line
// replaces the earlier value.
bool SheetReader::Gap(const std::vector<Token>& tokens, int64_t CueTrack::*gap) {
    CueTrack* track = Current();
    std::string keyword = Upper(tokens[0].text);
    if (track == nullptr) return Fail(keyword + " outside a TRACK");
    if (tokens.size() != 2) return Fail(keyword + " needs a time");
    auto time = Time(tokens[1].text);
    if (!time) return Fail("time " + tokens[1].text + " is not MM:SS:FF");
    track->*gap = *time;
    return true;
}

void SheetReader::Flags(const std::vector<Token>& tokens) {
    CueTrack* track = Current();
    // The data bit comes from the track type, not from the sheet's flags. Unknown flags are passed
    // over, and a second FLAGS line starts afresh.
    uint8_t bits = track->audio ? 0 : 0x4;
    for (size_t i = 1; i < tokens.size(); ++i) {
        std::string flag = Upper(tokens[i].text);
        if (flag == "PRE") bits |= 0x1;
        if (flag == "DCP") bits |= 0x2;
        if (flag == "4CH") bits |= 0x8;
    }
    // The flags go in the upper four bits and 1 in the lower: audio with PRE gives 0x11, data with
    // DCP gives 0x61.
    track->control = static_cast<uint8_t>(bits << 4 | 0x1);
}

// Closes the open track, from Track before the next one and from Finish for the last; with none
// open it succeeds.
bool SheetReader::EndTrack() {
    if (!inTrack_) return true;
    if (lastIndex_ < 1) {
        // Points the message at the TRACK line instead of the line being read when the lack was
        // noticed.
        line_ = sheet.tracks.back().line;
        return Fail("track " + std::to_string(sheet.tracks.back().number) + " has no INDEX 01");
    }
    // Tested only now because the track's file is not settled until INDEX 01 has been read.
    if (!sheet.tracks.back().audio &&
        !sheet.files[static_cast<size_t>(sheet.tracks.back().file)].raw) {
        line_ = sheet.tracks.back().line;
        return Fail("a data track cannot come from an audio file");
    }
    inTrack_ = false;
    return true;
}

bool SheetReader::Finish() {
    if (!EndTrack()) return false;
    line_ = std::max(line_, 1);
    if (sheet.tracks.empty()) return Fail("the sheet lists no TRACK");
    for (size_t f = 0; f < sheet.files.size(); ++f) {
        if (!fileHasIndex_[f]) {
            line_ = sheet.files[f].line;
            return Fail("FILE " + sheet.files[f].name + " holds no INDEX of any track");
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Layout: the files one after another, cut into tracks at their first
// index, with the silent gaps put in between.

class LayoutBuilder {
  public:
    // Keeps references, so the sheet and the sizes must outlive the builder. An address of -1
    // means that INDEX 01 has not been reached yet.
    LayoutBuilder(const CueSheet& sheet, const std::vector<uint64_t>& sizes)
        : sheet_(sheet), sizes_(sizes), index1Address_(sheet.tracks.size(), -1) {}
    bool Build();
    CdDiscLayout layout;
    std::string error;

  private:
    bool Fail(int line, const std::string& what) {
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }
    // Where track t begins: the file and sector of its first index.
    int MarkFile(size_t t) const {
        const CueTrack& track = sheet_.tracks[t];
        return track.index0InPreviousFile ? track.file - 1 : track.file;
    }
    int64_t MarkSector(size_t t) const {
        const CueTrack& track = sheet_.tracks[t];
        if (t == 0) return 0;  // whatever comes before track 1's index is its pause
        return track.index0 >= 0 ? track.index0 : track.index1;
    }
    bool LayFile(int file);
    bool Region(int file, int64_t to);
    void StartTrack(size_t t);

    const CueSheet& sheet_;
    const std::vector<uint64_t>& sizes_;
    std::vector<int64_t> index1Address_;
    // Disc address of the next sector to be laid; it runs on across files, unlike sector_ and
    // offset_.
    int64_t address_ = CdHsgOffset;
    size_t track_ = 0;     // the track that the file's current region belongs to
    size_t nextMark_ = 0;  // the next track to begin
    int64_t sector_ = 0;   // in the current file
    uint64_t offset_ = 0;  // in the current file: bytes of a raw one, frames of a decoded one
};

bool LayoutBuilder::Build() {
    // The order matters: address_ and track_ carry over, so a track may run on into the next file.
    for (int f = 0; f < static_cast<int>(sheet_.files.size()); ++f)
        if (!LayFile(f)) return false;
    // StartTrack adds a postgap only when another track follows, so the last one's is added here.
    address_ += sheet_.tracks[track_].postgap;
    for (size_t t = 0; t < sheet_.tracks.size(); ++t) {
        const CueTrack& track = sheet_.tracks[t];
        // Still -1 when no region of the track held its INDEX 01, for example when the index
        // equals the file's length.
        if (index1Address_[t] < 0)
            return Fail(track.line, "INDEX 01 of track " + std::to_string(track.number) +
                                        " lies at or beyond the end of its track or file");
        layout.tracks.push_back(CdDiscTrack{static_cast<uint8_t>(track.number), track.control,
                                            static_cast<int32_t>(index1Address_[t]), track.audio});
    }
    // Region has not seen the last postgap, so the limit is tested once more before the lead-out
    // is narrowed to 32 bits.
    if (address_ >= CdAddressLimit)
        return Fail(sheet_.tracks.back().line, "the disc would run past 99:59:74");
    layout.leadOut = static_cast<int32_t>(address_);
    return true;
}

bool LayoutBuilder::LayFile(int file) {
    sector_ = 0;
    offset_ = 0;
    while (nextMark_ < sheet_.tracks.size() && MarkFile(nextMark_) == file) {
        // Region must come before StartTrack, because the sectors up to the mark still belong to
        // the previous track. Track 1 has its mark at 0, so its first region is empty.
        if (!Region(file, MarkSector(nextMark_))) return false;
        StartTrack(nextMark_++);
    }
    // The rest of the file belongs to the track that is running.
    const CueFile& f = sheet_.files[static_cast<size_t>(file)];
    uint64_t size = sizes_[static_cast<size_t>(file)];
    // For a raw file, the bytes left are divided by the running track's sector size, as tracks in
    // one image may differ, and an incomplete sector is dropped. Region has kept offset_ within
    // size, so the subtraction cannot wrap. A decoded file is rounded up: at 588 frames a sector,
    // 1000 frames make 2 sectors.
    int64_t end =
        f.raw ? sector_ + static_cast<int64_t>((size - offset_) / sheet_.tracks[track_].sectorBytes)
              : static_cast<int64_t>((size + CdSectorFrames - 1) / CdSectorFrames);
    if (end < sector_)
        return Fail(sheet_.tracks[track_].line, "an INDEX lies beyond the end of " + f.name);
    return Region(file, end);
}

// The current track's sound from the file's current sector up to `to`.
bool LayoutBuilder::Region(int file, int64_t to) {
    const CueFile& f = sheet_.files[static_cast<size_t>(file)];
    const CueTrack& track = sheet_.tracks[track_];
    // Happens when a track's first index lies before a point already laid out in the same file.
    if (to < sector_) return Fail(track.line, "the tracks of " + f.name + " overlap");
    int64_t sectors = to - sector_;
    uint64_t bytes = f.raw ? static_cast<uint64_t>(sectors) * track.sectorBytes
                           : static_cast<uint64_t>(sectors) * CdSectorFrames;
    uint64_t size = sizes_[static_cast<size_t>(file)];
    // A decoded file's last sector is filled up with silence.
    uint64_t limit = f.raw ? size : (size + CdSectorFrames - 1) / CdSectorFrames * CdSectorFrames;
    if (offset_ + bytes > limit)
        return Fail(track.line, "an INDEX lies beyond the end of " + f.name);
    if (address_ + sectors >= CdAddressLimit)
        return Fail(track.line, "the disc would run past 99:59:74");
    // The index counts only in its own file and within sector_ up to but not including to. A
    // region from sector 1000 at address 1150 with INDEX 01 at 1200 gives address 1350.
    if (track.file == file && index1Address_[track_] < 0 && track.index1 >= sector_ &&
        track.index1 < to)
        index1Address_[track_] = address_ + (track.index1 - sector_);
    // Data sectors take up addresses but yield no piece to play. A piece's offset is in frames, so
    // a raw byte offset is divided by 4.
    if (track.audio && sectors > 0)
        layout.pieces.push_back(CdDiscPiece{static_cast<int32_t>(address_),
                                            static_cast<int32_t>(sectors), file,
                                            f.raw ? offset_ / 4 : offset_});
    // The three positions move together, and only after all checks have passed.
    address_ += sectors;
    sector_ = to;
    offset_ += bytes;
    return true;
}

void LayoutBuilder::StartTrack(size_t t) {
    // track_ still names the previous track here. Gaps move only the address and get no piece: a
    // postgap of 150 and a pregap of 150 leave 300 sectors without file data.
    if (t > 0) address_ += sheet_.tracks[track_].postgap;
    address_ += sheet_.tracks[t].pregap;
    track_ = t;
}

}  // namespace

std::optional<CueSheet> ParseCueSheet(std::string_view text, std::string& error) {
    // A byte-order mark some editors write first.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    SheetReader reader;
    std::vector<Token> tokens;
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline empties the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A zero byte shows that the input is not text, for instance a disc image given in place
        // of its sheet.
        if (line.find('\0') != std::string_view::npos) {
            error = "line " + std::to_string(number) + ": not a text line";
            return std::nullopt;
        }
        if (!Tokenize(line, tokens)) {
            error = "line " + std::to_string(number) + ": a quote is not closed";
            return std::nullopt;
        }
        if (!reader.Line(number, tokens)) {
            error = reader.error;
            return std::nullopt;
        }
    }
    if (!reader.Finish()) {
        error = reader.error;
        return std::nullopt;
    }
    // A member is not moved implicitly on return, so without std::move the whole sheet would be
    // copied.
    return std::move(reader.sheet);
}

std::optional<CdDiscLayout> LayOutCueSheet(const CueSheet& sheet,
                                           const std::vector<uint64_t>& fileSizes,
                                           std::string& error) {
    // The builder indexes sizes by file and reads the first track without asking, so both must
    // hold before it starts.
    if (sheet.tracks.empty() || fileSizes.size() != sheet.files.size()) {
        error = "line 1: the sheet lists no TRACK";
        return std::nullopt;
    }
    LayoutBuilder builder(sheet, fileSizes);
    if (!builder.Build()) {
        error = builder.error;
        return std::nullopt;
    }
    return std::move(builder.layout);
}
