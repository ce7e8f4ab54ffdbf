// SPDX-License-Identifier: MIT
// The PC's side of the CD music: CUE sheets and their layout, discs read
// from sheets and folders in every format, the drive's play unit, and the
// driver's answers to requests in memory.
#include "pc/cd/cdrom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "host/headless/headless.h"
#include "pc/bus/clock.h"
#include "pc/bus/memory.h"
#include "pc/cd/cd_audiofile.h"
#include "pc/cd/cd_cue.h"
#include "pc/cd/cd_disc.h"
#include "pc/cd/cd_drive.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "support/test_disc.h"

namespace {

// A CD-audio sector is 588 stereo frames of 4 bytes, and 75 sectors last one second. Layouts
// measure raw files in bytes, so sizes are written as a count of sectors times this.
constexpr uint64_t SectorBytes = 2352;

// Runs both stages a sheet goes through, parsing and then laying out against the file sizes. sizes
// holds one entry per FILE in the sheet's order. error comes from whichever stage refused, so a
// caller can compare the text without knowing which one it was.
std::optional<CdDiscLayout> Lay(const std::string& sheet, const std::vector<uint64_t>& sizes,
                                std::string& error) {
    std::optional<CueSheet> parsed = ParseCueSheet(sheet, error);
    if (!parsed) return std::nullopt;
    return LayOutCueSheet(*parsed, sizes, error);
}

// One sheet with the layout expected of it. Addresses count sectors from 00:00:00 of the disc, so
// a first track with no pregap of its own starts at 150, which is 00:02:00.
struct LayoutCase {
    const char* name;
    std::string sheet;
    std::vector<uint64_t> sizes;  // bytes of a raw file, frames of a decoded one
    std::vector<int32_t> starts;  // INDEX 01 addresses of the tracks
    int32_t leadOut;
    // Each piece is address, sectors, file and first frame in that file. Pieces cover sound held
    // in files. Data tracks and PREGAP or POSTGAP silence get none and show up as holes between
    // the addresses.
    std::vector<CdDiscPiece> pieces;
    // Left empty by cases that do not care about control bytes; the check below is then skipped.
    std::vector<uint8_t> controls = {};
};

TEST(CueLayout, SheetsLayOutAsBurningProgramsReadThem) {
    // Times in a sheet count from the start of their file: 00:10:00 is 750 sectors, so the second
    // track of the first case sits at 150 + 750 = 900. In the mixed case 300 data sectors of 2048
    // bytes come first, so the audio begins at frame 300 * 2048 / 4 = 153600, which is no multiple
    // of 588. In the two-file case the second file is 100 frames short of 800 sectors and still
    // takes up 800: 1150 + 800 = 1950.
    const LayoutCase cases[] = {
        {"one BIN, three tracks",
         "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 "
         "00:10:00\n"
         "TRACK 03 AUDIO\nINDEX 01 00:20:00\n",
         {3000 * SectorBytes},
         {150, 900, 1650},
         3150,
         {{150, 750, 0, 0}, {900, 750, 0, 750 * 588}, {1650, 1500, 0, 1500 * 588}}},
        {"INDEX 00 starts the track, INDEX 01 is its address",
         "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 "
         "00:08:00\n"
         "INDEX 01 00:10:00\n",
         {1000 * SectorBytes},
         {150, 900},
         1150,
         {{150, 600, 0, 0}, {750, 400, 0, 600 * 588}}},
        {"PREGAP and POSTGAP are silence no file holds",
         "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPOSTGAP 00:01:00\nTRACK 02 "
         "AUDIO\n"
         "PREGAP 00:02:00\nINDEX 01 00:10:00\n",
         {1000 * SectorBytes},
         {150, 150 + 750 + 75 + 150},
         150 + 1000 + 225,
         {{150, 750, 0, 0}, {1125, 250, 0, 750 * 588}}},
        {"a MODE1/2048 data track before audio in one file",
         "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 "
         "00:04:00\n"
         "INDEX 01 00:06:00\n",
         {300 * 2048 + 500 * SectorBytes},
         {150, 600},
         950,
         {{450, 500, 0, 300 * 2048 / 4}},
         {CdControlData, CdControlAudio}},
        {"INDEX 00 at the end of the previous file",
         "FILE \"1.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 "
         "00:12:00\n"
         "FILE \"2.flac\" WAVE\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 00:05:00\n",
         {1000 * 588, 800 * 588 - 100},
         {150, 1150, 1525},
         1950,
         {{150, 900, 0, 0},
          {1050, 100, 0, 900 * 588},
          {1150, 375, 1, 0},
          {1525, 425, 1, 375 * 588}}},
        {"keywords in any case, CRLF, a BOM, flags, and lines that change nothing",
         "\xEF\xBB\xBFREM GENRE Test\r\nCATALOG 0000000000000\r\nPERFORMER \"Someone\"\r\nTITLE "
         "\"Tones\"\r\n"
         "file \"a b.bin\" binary\r\n  track 01 audio\r\n    title \"x\"\r\n    isrc "
         "ABCDE1234567\r\n"
         "    flags DCP PRE\r\n    SOMETHINGNEW 1 2 3\r\n    index 01 00:00:00\r\n",
         {100 * SectorBytes},
         {150},
         250,
         {{150, 100, 0, 0}},
         {0x31}},
        {"the sheet's first track may be above 1",
         "FILE \"a.bin\" BINARY\nTRACK 05 AUDIO\nINDEX 01 00:00:00\nTRACK 06 AUDIO\nINDEX 01 "
         "00:01:00\n",
         {150 * SectorBytes},
         {150, 225},
         300,
         {{150, 75, 0, 0}, {225, 75, 0, 75 * 588}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::optional<CdDiscLayout> layout = Lay(c.sheet, c.sizes, error);
        ASSERT_TRUE(layout) << error;
        // Fatal on a mismatch, since the loop indexes both lists by the same number.
        ASSERT_EQ(layout->tracks.size(), c.starts.size());
        for (size_t i = 0; i < c.starts.size(); ++i) {
            EXPECT_EQ(layout->tracks[i].start, c.starts[i]) << "track " << i + 1;
            if (!c.controls.empty()) {
                EXPECT_EQ(layout->tracks[i].control, c.controls[i]) << "track " << i + 1;
            }
        }
        // The lead-out is the first address after the last sector: 150 + 3000 = 3150 for the first
        // case.
        EXPECT_EQ(layout->leadOut, c.leadOut);
        // Comparing the count first also catches a piece made for silence or for a data track,
        // which the loop would otherwise never look at.
        ASSERT_EQ(layout->pieces.size(), c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(layout->pieces[i].address, c.pieces[i].address);
            EXPECT_EQ(layout->pieces[i].sectors, c.pieces[i].sectors);
            EXPECT_EQ(layout->pieces[i].file, c.pieces[i].file);
            EXPECT_EQ(layout->pieces[i].fileFrame, c.pieces[i].fileFrame);
        }
    }
}

TEST(CueLayout, BadSheetsAreReportedWithTheirLine) {
    const std::string head = "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\n";
    // The line named is where the faulty item began, not where the parser noticed it. A track
    // without INDEX 01 is reported at its TRACK line even when the next TRACK or the end of the
    // sheet reveals it, and an unused FILE at its own line. Seconds run to 59 and frames to 74.
    // The last case passes an explicit length because a plain C string would end at the NUL inside
    // the name.
    const std::pair<std::string, std::string> cases[] = {
        {"", "line 1: the sheet lists no TRACK"},
        {"REM nothing\nTITLE \"x\"\n", "line 2: the sheet lists no TRACK"},
        {"TRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: TRACK before any FILE"},
        {"FILE \"a.bin\"\n", "line 1: FILE needs a name and a type"},
        {"FILE \"a.bin BINARY\n", "line 1: a quote is not closed"},
        {"FILE a\"b.bin BINARY\n", "line 1: FILE name holds a quote"},
        {"FILE \"a.bin\" BINARY\nTRACK 00 AUDIO\n", "line 2: track number 00 is not 1 to 99"},
        {"FILE \"a.bin\" BINARY\nTRACK 100 AUDIO\n", "line 2: track number 100 is not 1 to 99"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 CDG\n", "line 2: track type CDG is not supported"},
        {head + "INDEX 01 00:00:00\nTRACK 03 AUDIO\n", "line 4: track 03 does not follow track 1"},
        {head + "TRACK 02 AUDIO\nINDEX 01 00:00:00\n", "line 2: track 1 has no INDEX 01"},
        {head, "line 2: track 1 has no INDEX 01"},
        {"FILE \"a.bin\" BINARY\nINDEX 01 00:00:00\n", "line 2: INDEX outside a TRACK"},
        {head + "INDEX 01 00:60:00\n", "line 3: time 00:60:00 is not MM:SS:FF"},
        {head + "INDEX 01 00:00:75\n", "line 3: time 00:00:75 is not MM:SS:FF"},
        {head + "INDEX 01 0000000:00:00\n", "line 3: time 0000000:00:00 is not MM:SS:FF"},
        {head + "INDEX 01 00:00:00\nINDEX 01 00:01:00\n", "line 4: index numbers must rise"},
        {head + "INDEX 02 00:00:00\n", "line 3: a track's first index must be 00 or 01"},
        {head + "INDEX 00 00:05:00\nINDEX 01 00:02:00\n", "line 4: index times must rise"},
        {head + "INDEX 01 00:00:00\nPREGAP 2\n", "line 4: time 2 is not MM:SS:FF"},
        {"FILE \"a.wav\" WAVE\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
         "line 2: a data track cannot come from an audio file"},
        {"FILE \"a.bin\" BINARY\nFILE \"b.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "line 1: FILE a.bin holds no INDEX of any track"},
        {head + "INDEX 00 00:00:00\nFILE \"b\" WAVE\nFILE \"c\" WAVE\nINDEX 01 00:00:00\n",
         "line 6: INDEX 00 and INDEX 01 are more than one FILE apart"},
        {std::string("FILE \"a\0b\" BINARY\n", 19), "line 1: not a text line"},
    };
    for (const auto& [sheet, expected] : cases) {
        SCOPED_TRACE(sheet);
        std::string error;
        EXPECT_FALSE(ParseCueSheet(sheet, error));
        EXPECT_EQ(error, expected);
    }
}

TEST(CueLayout, IndexesBeyondTheFilesAreRefused) {
    // Track 2 begins 750 sectors into the file, so the sizes below put the end of the file exactly
    // at that index or before it.
    const std::string sheet =
        "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 "
        "00:10:00\n";
    const std::pair<uint64_t, std::string> cases[] = {
        {750 * SectorBytes,
         "line 4: INDEX 01 of track 2 lies at or beyond the end of its track or file"},
        {700 * SectorBytes, "line 2: an INDEX lies beyond the end of a.bin"},
        {0, "line 2: an INDEX lies beyond the end of a.bin"},
    };
    for (const auto& [size, expected] : cases) {
        SCOPED_TRACE(size);
        std::string error;
        EXPECT_FALSE(Lay(sheet, {size}, error));
        EXPECT_EQ(error, expected);
    }
    std::string error;
    // 99:59:74 is address 449999, the last one that minutes of two digits can express. A file of
    // 450001 sectors placed at address 150 would run beyond it.
    EXPECT_FALSE(Lay("FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
                     {uint64_t{450001} * SectorBytes}, error));
    EXPECT_EQ(error, "line 2: the disc would run past 99:59:74");
}

// ---------------------------------------------------------------------------
// Discs from files.

std::vector<int16_t> ReadDisc(CdDisc& disc, int32_t address, uint32_t frames) {
    // A frame is a left and a right sample, so the buffer holds twice as many samples as frames.
    std::vector<int16_t> out(2 * size_t{frames});
    // CdDisc::Read takes a position in frames from 00:00:00 of the disc, not in sectors: address
    // 225 becomes 225 * 588 = 132300.
    disc.Read(uint64_t(address) * CdSectorFrames, out.data(), frames);
    return out;
}

TEST(CdDisc, CueWithBinPlaysItsSamplesExactly) {
    TestFolder folder;
    // One second each at different pitches, so samples taken from the wrong track cannot compare
    // equal.
    std::vector<int16_t> one = ToneFrames(441, 75 * 588), two = ToneFrames(882, 75 * 588);
    std::vector<int16_t> both = one;
    both.insert(both.end(), two.begin(), two.end());
    // The size is given in bytes, two for each 16-bit sample.
    WriteBytes(folder / "disc.bin", both.data(), both.size() * 2);
    WriteText(folder / "disc.cue",
              "FILE \"C:\\Rips\\DISC.BIN\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
              "TRACK 02 AUDIO\nINDEX 01 00:01:00\n");
    std::string error;
    auto disc = LoadCdDisc(folder / "disc.cue", error);
    ASSERT_TRUE(disc) << error;  // found by its bare name in any case
    // The first track fills 75 sectors from 150, so the second starts at 225 and the lead-out
    // follows at 300.
    EXPECT_EQ(disc->Track(2)->start, 225);
    EXPECT_EQ(disc->Layout().leadOut, 300);
    // Track 2 is read before track 1, so the next read has to jump back within the same file.
    EXPECT_EQ(ReadDisc(*disc, 225, 75 * 588), two);
    EXPECT_EQ(ReadDisc(*disc, 150, 75 * 588), one);
    // Before 00:02.00 and past the lead-out: silence.
    EXPECT_EQ(ReadDisc(*disc, 0, 10), std::vector<int16_t>(20, 0));
    EXPECT_EQ(ReadDisc(*disc, 300, 10), std::vector<int16_t>(20, 0));
}

// A sheet reads its own folder and below, never elsewhere: a name that
// climbs out, is absolute or is a link leading out is looked up by its bare
// name beside the sheet, and is missing when it is not there.
TEST(CdDisc, SheetsReadOnlyTheirFolderAndBelow) {
    TestFolder folder;
    namespace fs = std::filesystem;
    // The two tones tell which file was opened: if a sheet got through to far.bin in the other
    // folder, the samples would differ and not just the error text.
    std::vector<int16_t> inside = ToneFrames(441, 588), outside = ToneFrames(882, 588);
    fs::create_directories(folder / "rips/sub");
    fs::create_directories(folder / "elsewhere");
    WriteBytes(folder / "elsewhere/far.bin", outside.data(), outside.size() * 2);
    WriteBytes(folder / "rips/sub/near.bin", inside.data(), inside.size() * 2);
#ifndef _WIN32  // links as POSIX has them
    // The first link lies beside the sheet but its target is outside the folder; the second stays
    // within it. Only where the target is matters, so one is refused and the other plays.
    fs::create_symlink(folder / "elsewhere/far.bin", folder / "rips/away.bin");
    fs::create_symlink(folder / "rips/sub/near.bin", folder / "rips/here.bin");
#endif
    const fs::path far = folder / "elsewhere/far.bin";
    // The same ending for all refused names, whether they climb out, are absolute or are links,
    // because each ends up as a bare name that is not found beside the sheet.
    const std::string missing = " is missing (files outside the sheet's folder are not read)";
    const struct {
        const char* label;
        std::string name;   // as the sheet writes it
        bool besideCopy;    // a far.bin of the inside tone beside the sheet
        std::string error;  // "" when it plays the inside tone
        bool link = false;  // the name is a link
    } cases[] = {
        {"below the sheet", "sub/near.bin", false, ""},
        {"a link within the folder", "here.bin", false, "", true},
        {"in and out again", "sub/../sub/near.bin", false, ""},
        {"climbs out", "../elsewhere/far.bin", false, "the file ../elsewhere/far.bin" + missing},
        {"absolute", far.string(), false, "the file " + far.string() + missing},
        {"a link leading out", "away.bin", false, "the file away.bin" + missing, true},
        {"climbs out, the bare name beside", "../elsewhere/far.bin", true, ""},
        {"absolute, the bare name beside", far.string(), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
#ifdef _WIN32
        // The links were not created on Windows, so these cases have nothing to open there.
        if (c.link) continue;
#endif
        // A copy left by an earlier case would be found by its bare name and turn an expected
        // refusal into a disc that plays. Removing a file that is not there is no error.
        fs::remove(folder / "rips/far.bin");
        if (c.besideCopy) WriteBytes(folder / "rips/far.bin", inside.data(), inside.size() * 2);
        WriteText(folder / "rips/disc.cue",
                  "FILE \"" + c.name + "\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
        std::string error;
        auto disc = LoadCdDisc(folder / "rips/disc.cue", error);
        if (!c.error.empty()) {
            EXPECT_FALSE(disc);
            // The / binds tighter than the +, so the path is joined before the text is added. The
            // line is 1 because FILE is the sheet's first line.
            EXPECT_EQ(error, folder / "rips/disc.cue" + ":1: " + c.error);
            continue;
        }
        ASSERT_TRUE(disc) << error;
        EXPECT_EQ(ReadDisc(*disc, 150, 588), inside);
    }
}

// A raw image cut short while it plays (rewritten by a ripper, a full disk
// elsewhere) goes silent with one line naming it, once.
TEST(CdDisc, ABinCutWhilePlayingSaysSoOnce) {
    TestFolder folder;
    std::vector<int16_t> tone = ToneFrames(441, 75 * 588);
    WriteBytes(folder / "disc.bin", tone.data(), tone.size() * 2);
    WriteText(folder / "disc.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    std::string error;
    auto disc = LoadCdDisc(folder / "disc.cue", error);
    ASSERT_TRUE(disc) << error;
    // The cut comes after loading, so the layout still counts 75 sectors while 2352 bytes, one
    // sector, remain in the file.
    std::filesystem::resize_file(folder / "disc.bin", 4 * 588);
    // Capturing starts after the load, so what is collected comes from the two reads alone.
    testing::internal::CaptureStderr();
    // Address 160 is sector 10 of the file, well past the one sector left. The second read is also
    // past the cut and must add no second line.
    std::vector<int16_t> heard = ReadDisc(*disc, 160, 588);
    ReadDisc(*disc, 170, 588);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(heard, std::vector<int16_t>(2 * 588, 0));
    // Named as the sheet found it (every link followed; Z:\ under wine).
    std::string line = "disc.bin: cut to 2352 of its " + std::to_string(tone.size() * 2) +
                       " bytes while it played; the CD plays silence from here\n";
    // rfind with position 0 can match at the very start alone, which makes this a test for a
    // prefix. What lies between prefix and file name depends on the path and is left unchecked.
    EXPECT_EQ(said.rfind("zelkaroo: ", 0), 0u) << said;
    // Fatal because the subtraction below would wrap around for a shorter text and substr would
    // throw.
    ASSERT_GE(said.size(), line.size()) << said;
    EXPECT_EQ(said.substr(said.size() - line.size()), line);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(CdDisc, MotorolaImagesHaveTheHighByteFirst) {
    TestFolder folder;
    std::vector<int16_t> tone = ToneFrames(441, 75 * 588);
    std::vector<uint8_t> bytes;
    for (int16_t s : tone) {
        // The cast to unsigned comes before the shift so that a negative sample is split as its
        // bit pattern: -2 is 0xFFFE and gives 0xFF, then 0xFE.
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        bytes.push_back(static_cast<uint8_t>(s));
    }
    WriteBytes(folder / "disc.bin", bytes.data(), bytes.size());
    WriteText(folder / "disc.cue",
              "FILE \"disc.bin\" MOTOROLA\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    std::string error;
    auto disc = LoadCdDisc(folder / "disc.cue", error);
    ASSERT_TRUE(disc) << error;
    // The samples come back in the machine's own byte order, equal to the tone before its bytes
    // were swapped.
    EXPECT_EQ(ReadDisc(*disc, 150, 75 * 588), tone);
}

TEST(CdDisc, FolderOfFlacFilesIsLaidOutTrackAfterTrack) {
    TestFolder folder;
    ASSERT_TRUE(
        WriteSoundFile(folder / "track01.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 441, 100 * 588));
    // One frame more than 50 sectors, so the track takes up 51. The name differs from its
    // neighbours in capitals and underscore and must still count as track 2.
    ASSERT_TRUE(WriteSoundFile(folder / "Track_02.FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 882,
                               50 * 588 + 1));
    ASSERT_TRUE(
        WriteSoundFile(folder / "03.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1764, 20 * 588));
    // A file whose name is not that of a track is passed over without failing the folder.
    WriteText(folder / "cover.txt", "not a track");
    std::string error;
    auto disc = LoadCdDisc(folder.path, error);
    ASSERT_TRUE(disc) << error;
    ASSERT_EQ(disc->HighestTrack(), 3);
    EXPECT_EQ(disc->Track(1)->start, 150);
    // 150 plus the 100 sectors of the first file. The second takes 51 and the third 20, which
    // gives 301 and 321 below.
    EXPECT_EQ(disc->Track(2)->start, 250);
    EXPECT_EQ(disc->Track(3)->start, 301);  // a part sector is filled up with silence
    EXPECT_EQ(disc->Layout().leadOut, 321);
    // Lossless, so sample for sample what was written, also after a jump.
    EXPECT_EQ(ReadDisc(*disc, 301, 20 * 588), ToneFrames(1764, 20 * 588));
    std::vector<int16_t> second = ToneFrames(882, 50 * 588 + 1);
    // The last sector holds one real frame; the other 587 are expected as zeros.
    second.resize(2 * 51 * 588, 0);
    EXPECT_EQ(ReadDisc(*disc, 250, 51 * 588), second);
}

TEST(CdDisc, FolderWithoutTrackOneGetsADataTrackOne) {
    TestFolder folder;
    ASSERT_TRUE(
        WriteSoundFile(folder / "track02.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 441, 75 * 588));
    std::string error;
    auto disc = LoadCdDisc(folder.path, error);
    ASSERT_TRUE(disc) << error;
    // No file has the number 1, yet the disc starts there: the loader puts in a data track so that
    // the numbers in the file names stay the track numbers.
    ASSERT_EQ(disc->LowestTrack(), 1);
    EXPECT_EQ(disc->Track(1)->control, CdControlData);
    EXPECT_FALSE(disc->Track(1)->audio);
    // Track 1 starts at 150, and 300 + 150 sectors stand before the address of track 2 at 600.
    EXPECT_EQ(disc->Track(2)->start, 150 + 300 + 150);
    EXPECT_EQ(disc->Track(2)->control, CdControlAudio);
    // A data track has no sound behind it, so reading through it gives silence and no error.
    EXPECT_EQ(ReadDisc(*disc, 150, 300 * 588), std::vector<int16_t>(2 * 300 * 588, 0));
}

TEST(CdDisc, TrackFileNames) {
    // 0 stands for "no track file". The word track and its underscore may be missing, capitals do
    // not matter and one digit is enough, but the number must be 1 to 99, nothing may follow it,
    // and the extension must be one that is read.
    const std::pair<const char*, int> cases[] = {
        {"track01.flac", 1}, {"Track_12.WAV", 12}, {"07.ogg", 7},         {"track5.mp3", 5},
        {"99.opus", 99},     {"track00.flac", 0},  {"100.flac", 0},       {"track01.txt", 0},
        {"intro.flac", 0},   {"track01", 0},       {"01 - Song.flac", 0}, {"track01.bin", 1},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(FolderTrackNumber(name), number) << name;
}

TEST(CdDisc, TracksADiscCannotHaveAreLeftOutWithOneLine) {
    TestFolder folder;
    struct Case {
        std::vector<const char*> files;
        std::string note;  // after "FOLDER: "
    };
    // Left-out files are gathered into one note: the third case leaves out three and names one of
    // them, hence "and 2 more". Track 1 is present in each case, so the disc itself still loads.
    const Case cases[] = {
        {{"track01.wav", "track02.wav"}, ""},
        {{"track01.wav", "track100.wav"}, "track100.wav left out: a disc holds tracks 1 to 99"},
        {{"01.wav", "00.wav", "track_250.wav", "100.wav"},
         "00.wav and 2 more left out: a disc holds tracks 1 to 99"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A folder of its own for each case, since files of an earlier one would count as tracks
        // too.
        const std::filesystem::path dir = folder / ("disc" + std::to_string(++n));
        SCOPED_TRACE(dir.string());
        std::filesystem::create_directory(dir);
        for (const char* name : c.files)
            WriteSoundFile((dir / name).string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 441, 588);
        // The note starts with text the loader would not write, so an empty note at the end shows
        // that the loader set it and did not merely leave it alone.
        std::string error, note = "?";
        auto disc = LoadCdDisc(dir.string(), error, &note);
        ASSERT_TRUE(disc) << error;
        EXPECT_EQ(note, c.note.empty() ? "" : dir.string() + ": " + c.note);
        // Two files and no note mean both tracks were kept; in the other cases track 1 alone
        // remains.
        EXPECT_EQ(disc->HighestTrack(), c.files.size() == 2 && c.note.empty() ? 2 : 1);
    }
}

TEST(CdDisc, BadSourcesGiveOneLineNamingTheFile) {
    TestFolder folder;
    std::filesystem::create_directory(folder / "gap");
    WriteSoundFile(folder / "gap/track01.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 441, 588);
    // Tracks 1 and 3 without 2. Unlike a missing track 1, a hole in the middle is refused.
    WriteSoundFile(folder / "gap/track03.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 441, 588);
    std::filesystem::create_directory(folder / "twice");
    WriteSoundFile(folder / "twice/track01.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 441, 588);
    // Both names stand for track 1, so the folder does not say which file to play.
    WriteSoundFile(folder / "twice/01.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 441, 588);
    std::filesystem::create_directory(folder / "none");
    std::filesystem::create_directory(folder / "junk");
    WriteText(folder / "junk/track01.flac", "this is not FLAC at all");
    WriteText(folder / "missing.cue",
              "REM\nFILE \"gone.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    WriteText(folder / "bad.cue", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:99:00\n");
    // The named file exists but is text, so this gets past the search for the file and fails when
    // it is opened as audio.
    WriteText(folder / "notaudio.cue",
              "FILE \"bad.cue\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    const std::pair<std::string, std::string> cases[] = {
        {folder / "gap", folder / "gap: track 2 is missing"},
        {folder / "none",
         folder / "none: holds no track files (trackNN, track_NN or NN, e.g. track01.flac)"},
        {folder / "missing.cue", folder / "missing.cue:2: the file gone.bin is missing"},
        {folder / "bad.cue", folder / "bad.cue:3: time 00:99:00 is not MM:SS:FF"},
        {folder / "nothing.cue", folder / "nothing.cue: no such CUE sheet or folder"},
    };
    for (const auto& [path, expected] : cases) {
        std::string error;
        EXPECT_FALSE(LoadCdDisc(path, error)) << path;
        EXPECT_EQ(error, expected);
    }
#ifndef _WIN32  // devices and links as POSIX has them
    // A track that is a link to a device is named as one, not "missing".
    std::filesystem::create_directory(folder / "device");
    // The link's name is a valid track name, so the refusal has to come from what it points at.
    // /dev/zero never reaches an end, and a loader that read it through would not return.
    std::filesystem::create_symlink("/dev/zero", folder / "device/track01.bin");
    std::string deviceError;
    EXPECT_FALSE(LoadCdDisc(folder / "device", deviceError));
    EXPECT_EQ(deviceError,
              folder / "device/track01.bin" + ": is a character device, not a track file");
#endif
    for (const char* path : {"twice", "junk"}) {
        std::string error;
        EXPECT_FALSE(LoadCdDisc(folder / path, error)) << path;
        // The exact wording is left open for these two; what counts is that the error names the
        // source and stays on one line.
        EXPECT_NE(error.find(folder / path), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(LoadCdDisc(folder / "notaudio.cue", error));
    EXPECT_EQ(error.rfind(folder / "notaudio.cue:1: ", 0), 0u) << error;
}

// One sound file to write and play back. format is libsndfile's container and encoding combined,
// and rate and channels describe the file, not the disc, which plays 44100 Hz stereo throughout.
struct FormatCase {
    const char* name;
    const char* file;
    int format;
    int rate;
    int channels;
    // Set where the written frame count must survive exactly. It is false for files that need
    // converting from 48000 Hz and for MP3, where the length may be a little off.
    bool exactLength;
};

// Cut Ogg files, as an interrupted download leaves them: each is refused with
// one line, and (under the sanitizers) no decoder leaks what it set up.
TEST(CdDisc, ACutOggFileIsRefusedWithOneLine) {
    TestFolder folder;
    struct Case {
        const char* name;
        int codec;
        // The text in brackets at the end of the error. It differs by codec, so each case brings
        // its own.
        const char* why;
    };
    const Case cases[] = {
        {"vorbis.ogg", SF_FORMAT_VORBIS, "a damaged Ogg Vorbis file"},
        {"opus.opus", SF_FORMAT_OPUS, "Supported file format but file is malformed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = folder / "whole", cut = folder / c.name;
        // Two seconds at 48000 Hz, a rate that Opus accepts while it does not accept 44100.
        ASSERT_TRUE(WriteSoundFile(whole, SF_FORMAT_OGG | c.codec, 441, 48000 * 2, 48000));
        std::filesystem::copy_file(whole, cut);
        // 1000 bytes keep the beginning of the Ogg stream, so the file is still recognised as Ogg
        // but cannot be decoded.
        std::filesystem::resize_file(cut, 1000);
        std::filesystem::remove(whole);
        std::string error;
        // The decoder is opened directly and not through a sheet or folder, so the error begins
        // with the plain path and has no line number.
        EXPECT_EQ(OpenDecodedCdFile(cut, error), nullptr);
        EXPECT_EQ(error, cut + ": not an audio file this game can read (" + c.why + ")");
    }
}

TEST(CdDisc, EveryFormatPlaysAtItsPitchAndLength) {
    const FormatCase cases[] = {
        {"WAVE", "track01.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, true},
        {"WAVE 48 kHz mono", "track01.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 1, false},
        {"FLAC", "track01.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, true},
        {"AIFF", "track01.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, true},
        {"Ogg Vorbis", "track01.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, true},
        {"Opus", "track01.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, false},
        {"MP3", "track01.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, false},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Most cases share the number track01, and two files for one track are refused, so each
        // case needs an empty folder. It is declared before the disc, which is therefore destroyed
        // first and has closed its file when the folder goes.
        TestFolder folder;
        // Two seconds at the file's own rate, which must come out as 150 sectors whatever that
        // rate is.
        uint64_t frames = uint64_t(c.rate) * 2;
        // A libsndfile built without an encoder fails that case by name and lets the remaining
        // formats run.
        if (!WriteSoundFile(folder / c.file, c.format, 1000, frames, c.rate, c.channels)) {
            ADD_FAILURE() << "libsndfile cannot write " << c.name;
            continue;
        }
        std::string error;
        auto disc = LoadCdDisc(folder.path, error);
        ASSERT_TRUE(disc) << error;
        int32_t sectors = disc->Layout().leadOut - 150;
        if (c.exactLength) {
            EXPECT_EQ(sectors, 150);
        }
        // Four sectors are about 53 ms, room for the padding of lossy codecs and the rounding of
        // the rate conversion.
        EXPECT_NEAR(sectors, 150, 4);
        // Starts 0.8 seconds into the track and lasts about 0.27, away from both ends, where a
        // codec's padding could disturb the pitch.
        std::vector<int16_t> middle = ReadDisc(*disc, 150 + 60, 20 * 588);
        EXPECT_NEAR(PitchOf(middle.data(), 20 * 588), 1000, 15);
        // A jump back lands where a straight read from the start gets to.
        std::vector<int16_t> again = ReadDisc(*disc, 150 + 60, 20 * 588);
        // The other formats may differ slightly in their samples after a jump, so equality is
        // asked only of the exact ones.
        if (c.exactLength) {
            EXPECT_EQ(again, middle);
        }
    }
}

TEST(CdDisc, CueMayCallAnyAudioFileWaveOrBinary) {
    TestFolder folder;
    ASSERT_TRUE(
        WriteSoundFile(folder / "a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 441, 75 * 588));
    ASSERT_TRUE(WriteSoundFile(folder / "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 882, 75 * 588));
    // The types are swapped on purpose: a FLAC file called WAVE and a WAV file called BINARY. The
    // content has to decide how a file is read.
    WriteText(folder / "disc.cue",
              "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
              "FILE \"b.wav\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
    std::string error;
    auto disc = LoadCdDisc(folder / "disc.cue", error);
    ASSERT_TRUE(disc) << error;
    EXPECT_EQ(disc->Layout().leadOut, 300);  // the WAV's header is not played as sound
    // Taken as raw bytes, the WAV would begin with its header and shift each sample, so equality
    // shows that it was decoded.
    EXPECT_EQ(ReadDisc(*disc, 225, 75 * 588), ToneFrames(882, 75 * 588));
}

// ---------------------------------------------------------------------------
// The drive's play unit, on the clock of frames it rendered (as under the
// window's sound device).

// A file whose frame n holds n (left) and -n (right), for following play.
class CountingFile final : public CdAudioFile {
  public:
    explicit CountingFile(uint64_t frames) : frames_(frames) {}
    uint64_t Frames() const override { return frames_; }
    uint64_t Bytes() const override { return frames_ * 4; }
    // Marks the file as decoded, the kind whose length is counted in frames and not in bytes.
    bool Raw() const override { return false; }
    void Read(uint64_t first, int16_t* out, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) {
            // Frame n really holds n % 30000 + 1. The 1 keeps the first frame from looking like
            // silence, and the remainder keeps the value within 16 bits.
            out[2 * i] = static_cast<int16_t>((first + i) % 30000 + 1);
            // The opposite sign on the right makes swapped channels visible.
            out[2 * i + 1] = static_cast<int16_t>(-out[2 * i]);
        }
    }

  private:
    uint64_t frames_;
};

// Two tracks of 10 sectors backed by one file, with the lead-out at 170. The left sample at the
// start of address a is (a - 150) * 588 + 1, and the last one before the lead-out is 20 * 588 =
// 11760.
std::unique_ptr<CdDisc> CountingDisc() {
    CdDiscLayout layout;
    layout.tracks = {{1, CdControlAudio, 150, true}, {2, CdControlAudio, 160, true}};
    layout.leadOut = 170;
    layout.pieces = {{150, 20, 0, 0}};
    std::vector<std::unique_ptr<CdAudioFile>> files;
    files.push_back(std::make_unique<CountingFile>(20 * 588));
    return std::make_unique<CdDisc>(std::move(layout), std::move(files));
}

// Rendering is what moves the drive's time on here, so each call both returns sound and advances
// the play by that many frames.
std::vector<int16_t> Take(CdDrive& drive, uint32_t frames) {
    std::vector<int16_t> out(2 * size_t{frames});
    drive.Render(out.data(), frames);
    return out;
}

TEST(CdDrivePlay, StopPausesThenEndsAndResumeGoesOn) {
    CdDriveSettings settings;
    CdDrive drive(CountingDisc(), settings);
    EXPECT_EQ(Take(drive, 100), std::vector<int16_t>(200, 0));
    // The end address is not played itself: 155 to 170 is 15 sectors, up to the lead-out.
    drive.Play(155, 170);
    EXPECT_TRUE(drive.Playing());
    std::vector<int16_t> first = Take(drive, 10);
    EXPECT_EQ(first[0], 5 * 588 + 1);  // file frame 5 * 588
    EXPECT_EQ(first[1], -(5 * 588 + 1));
    // The first Stop keeps the position for Resume; a second one while paused drops it, as the end
    // of this test shows.
    drive.Stop();
    EXPECT_TRUE(drive.Paused());
    EXPECT_EQ(Take(drive, 50), std::vector<int16_t>(100, 0));
    EXPECT_TRUE(drive.Resume());
    // Ten frames were played before the pause, so the next is file frame 2950 and holds 2951. The
    // 50 frames rendered while paused do not count.
    EXPECT_EQ(Take(drive, 1)[0], 5 * 588 + 11);  // on from where it paused
    drive.Stop();
    drive.Stop();
    EXPECT_FALSE(drive.Paused());
    EXPECT_FALSE(drive.Resume());
    EXPECT_EQ(Take(drive, 10), std::vector<int16_t>(20, 0));
}

TEST(CdDrivePlay, PlayEndsAtItsEndAndANewPlayReplacesTheOld) {
    CdDriveSettings settings;
    CdDrive drive(CountingDisc(), settings);
    drive.Play(150, 151);
    // 12 frames more than the one sector asked for, so the end of the play falls inside a single
    // Render call.
    std::vector<int16_t> out = Take(drive, 600);
    EXPECT_EQ(out[2 * 587], 588);
    EXPECT_EQ(out[2 * 588], 0);  // one sector and no more
    EXPECT_FALSE(drive.Playing());
    drive.Play(160, 9999);  // past the lead-out: up to the lead-out
    // Nothing is rendered between the two plays, so the first must leave no trace: the sound
    // starts at 165 and does not queue behind 160.
    drive.Play(165, 9999);
    EXPECT_EQ(Take(drive, 1)[0], 15 * 588 + 1);
    out = Take(drive, 5 * 588 + 10);
    // One frame was taken above, which leaves 2939 of the five sectors. Index 2938 is thus the
    // last sounding frame, holding 20 * 588 = 11760.
    EXPECT_EQ(out[2 * (5 * 588 - 2)], 20 * 588);
    EXPECT_EQ(out[2 * (5 * 588)], 0);
}

TEST(CdDrivePlay, TrayOpenHidesTheDisc) {
    CdDriveSettings settings;
    settings.doorOpen = true;
    CdDrive drive(CountingDisc(), settings);
    // A disc is in the drive, yet with the tray open the status says there is none and ReadyDisc
    // agrees, so callers need no check of their own for the tray.
    EXPECT_EQ(drive.DeviceStatus(), CdDrive::StatusDoorOpen | CdDrive::StatusDoorUnlocked |
                                        CdDrive::StatusPlaysAudio | CdDrive::StatusRedBook |
                                        CdDrive::StatusNoDisc);
    EXPECT_EQ(drive.ReadyDisc(), nullptr);
    drive.CloseTray();
    // Locking clears the unlocked bit, while closing the tray has already cleared the open and
    // no-disc bits.
    drive.SetDoorLock(true);
    EXPECT_EQ(drive.DeviceStatus(), CdDrive::StatusPlaysAudio | CdDrive::StatusRedBook);
    EXPECT_NE(drive.ReadyDisc(), nullptr);
}

// ---------------------------------------------------------------------------
// The driver, through INT 2Fh with requests built in memory.

class CdDriverTest : public ::testing::Test {
  protected:
    // Starts a whole machine without a window, with cd as the disc's path. A path in audioOut also
    // makes the host record the sound to that file. The request buffers are taken after the start
    // and belong to that machine.
    void Start(const std::string& cd, bool redBook = true, const std::string& audioOut = {}) {
        MachineOptions options;
        options.cdPath = cd;
        options.cdRedBookAddressing = redBook;
        HostOptions host;
        host.audioOutPath = audioOut;
        std::string error;
        MachineStart(options, CreateHeadlessHost(host, error));
        header = StaticData(32);
        block = StaticData(32);
    }
    void TearDown() override {
        MachineStop();
        // The drive, with the disc files it holds open, stays until the next
        // start: one without a disc lets it go, so that the folder can go too
        // (Windows deletes no open file).
        std::string ignored;
        CdExtensionStart(MachineOptions{}, CdClock{}, ignored);
    }

    // An I/O-control request: command, then the control block's bytes.
    uint16_t Ioctl(uint8_t command, std::vector<uint8_t> bytes, uint16_t length = 16) {
        // Both buffers are reset before each request, so a test never reads an answer left by the
        // one before. The 0xEE filling shows which bytes of the block the driver wrote and which
        // it left alone.
        std::memset(MemoryAt(header), 0, 32);
        std::memset(MemoryAt(block), 0xEE, 32);
        // An empty vector may have a null data pointer, which must not be handed to memcpy.
        if (!bytes.empty()) std::memcpy(MemoryAt(block), bytes.data(), bytes.size());
        uint8_t* h = MemoryAt(header);
        h[2] = command;
        // The block is passed as a far pointer, offset before segment, followed by the number of
        // bytes the driver may use. Block contents beyond length are out of bounds for the driver.
        WriteWord(header.segment, header.offset + 14, block.offset);
        WriteWord(header.segment, header.offset + 16, block.segment);
        WriteWord(header.segment, header.offset + 18, length);
        return Send(header);
    }
    // Builds a play request. mode picks how start is read: 0 is a sector number that counts from
    // 00:02:00 of the disc, 1 is a Red Book minute, second and frame. count is in sectors in both
    // modes.
    uint16_t Play(uint8_t mode, uint32_t start, uint32_t count) {
        uint8_t* p = MemoryAt(header);
        std::memset(p, 0, 32);
        // The length of the request, which ends after the count at offsets 18 to 21.
        p[0] = 22;
        p[2] = 132;
        p[13] = mode;
        // The 32-bit start and count go in as two words each, low word first.
        WriteWord(header.segment, header.offset + 14, static_cast<uint16_t>(start));
        WriteWord(header.segment, header.offset + 16, static_cast<uint16_t>(start >> 16));
        WriteWord(header.segment, header.offset + 18, static_cast<uint16_t>(count));
        WriteWord(header.segment, header.offset + 20, static_cast<uint16_t>(count >> 16));
        return Send(header);
    }
    // Hands a request to the driver as a DOS program would and returns its status word. 0x0100 is
    // done and 0x0200 added to it is busy, that is, playing. 0x8000 is an error with its code in
    // the low byte, so 0x8308 is error 8 while a play goes on.
    uint16_t Send(FarPointer request) {
        Registers r;
        r.ax = 0x1510;
        r.cx = CdDriveLetter;
        r.es = request.segment;
        r.bx = request.offset;
        Interrupt(0x2F, r);
        // Carry would mean the call never reached a CD-ROM drive. Errors of the device itself come
        // in the status word and leave carry clear.
        EXPECT_FALSE(r.carry);
        return ReadWord(request.segment, request.offset + 3);
    }
    std::vector<uint8_t> Block(size_t n) {
        return std::vector<uint8_t>(MemoryAt(block), MemoryAt(block) + n);
    }

    // Far pointers into the machine's memory: the request header, and the control block it points
    // to.
    FarPointer header, block;
    // Removed after TearDown, once the drive has let go of its disc.
    TestFolder folder;
};

TEST_F(CdDriverTest, AnswersFillOnlyTheFieldsOfTheirRequest) {
    // 750 sectors, 10 seconds, so the lead-out is at address 900 or 00:12:00.
    std::vector<int16_t> silence(2 * 750 * 588, 0);
    WriteBytes(folder / "a.bin", silence.data(), silence.size() * 2);
    WriteText(folder / "a.cue",
              "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
              "TRACK 02 AUDIO\nFLAGS DCP\nINDEX 01 00:04:00\n");
    Start(folder / "a.cue");
    EXPECT_EQ(Ioctl(3, {10}), 0x0100);
    // The code, the first and last track, then the time with the frame first: frame 0, second 12,
    // minute 0 and a zero byte. The 0xEE after it shows the answer ends there.
    EXPECT_EQ(Block(8), (std::vector<uint8_t>{10, 1, 2, 0, 12, 0, 0, 0xEE}));  // lead-out 00:12.00
    EXPECT_EQ(Ioctl(3, {11, 2}), 0x0100);
    // INDEX 01 at 00:04:00 plus the two seconds before the first track gives 00:06:00. The last
    // byte is the control: 0x01 for audio and 0x20 for the DCP flag.
    EXPECT_EQ(Block(8), (std::vector<uint8_t>{11, 2, 0, 6, 0, 0, 0x21, 0xEE}));
    EXPECT_EQ(Ioctl(3, {11, 1}), 0x0100);
    // Track 1 is data and has no flags, hence 0x41.
    EXPECT_EQ(Block(7)[6], 0x41);
    EXPECT_EQ(Ioctl(3, {11, 3}), 0x8108);  // no such track: sector not found, nothing written
    EXPECT_EQ(Block(7), (std::vector<uint8_t>{11, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(Ioctl(3, {6}), 0x0100);
    // The device status as four bytes, low byte first: 0x0212. Its bit 0x02 is the unlocked door
    // and goes away once the door is locked below.
    EXPECT_EQ(Block(6), (std::vector<uint8_t>{6, 0x12, 0x02, 0, 0, 0xEE}));
    EXPECT_EQ(Ioctl(3, {4}, 26), 0x0100);
    // Pairs of input channel and volume for four outputs: the first two at full volume, the others
    // at zero. With the code that makes nine bytes, so a length of 8 is refused.
    EXPECT_EQ(Block(10), (std::vector<uint8_t>{4, 0, 0xFF, 1, 0xFF, 2, 0, 3, 0, 0xEE}));
    EXPECT_EQ(Ioctl(3, {4}, 8), 0x8105);  // too short for the answer
    EXPECT_EQ(Ioctl(3, {99}), 0x8103);
    EXPECT_EQ(Ioctl(12, {1, 1}), 0x0100);
    EXPECT_EQ(Ioctl(3, {6}), 0x0100);
    EXPECT_EQ(Block(2)[1], 0x10);  // locked
    EXPECT_EQ(Ioctl(12, {5}), 0x0100);
    // This control code and the command after it are answered with error 3, unknown command, like
    // the unknown code 99 above.
    EXPECT_EQ(Ioctl(12, {2}), 0x8103);
    EXPECT_EQ(Ioctl(77, {}), 0x8103);
}

TEST_F(CdDriverTest, PlayIsBusyUntilStoppedAndChecksItsRange) {
    std::vector<int16_t> tone = ToneFrames(441, 750 * 588);
    WriteBytes(folder / "a.bin", tone.data(), tone.size() * 2);
    WriteText(folder / "a.cue", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    // With Red Book addressing off, the drive takes plain sector numbers, so the mode 1 play
    // further down has to be refused.
    Start(folder / "a.cue", false);
    // Sector 0 is address 150, so -150 is the very start of the disc. The play covers two seconds
    // of silence and two of the tone.
    EXPECT_EQ(Play(0, static_cast<uint32_t>(-150), 300), 0x0300);  // from 00:00.00: busy
    EXPECT_EQ(Ioctl(133, {}), 0x0100);                             // paused
    EXPECT_TRUE(CdActiveDrive()->Paused());
    EXPECT_EQ(Ioctl(136, {}), 0x0300);  // resumed
    // Refused requests leave the play going (still busy).
    EXPECT_EQ(Play(0, 750, 1), 0x8308);  // at the lead-out: sector not found
    EXPECT_EQ(Play(0, static_cast<uint32_t>(-151), 1), 0x8308);
    EXPECT_EQ(Play(1, 0x00000200, 10), 0x8303);  // Red Book on an HSG-only drive
    EXPECT_EQ(Play(0, 0, 0), 0x0300);            // nothing new; the old play goes on
    // 300 sectors last exactly 4 seconds. Machine time stood still between the requests, so the
    // pause cost nothing and the play ends here.
    AdvanceMachineTime(4'000'000'000);           // machine time: past the end of the play
    // The status comes back without the busy bit, which shows the play ended by itself.
    EXPECT_EQ(Ioctl(3, {6}), 0x0100);
    EXPECT_EQ(Ioctl(136, {}), 0x810C);  // nothing paused
}

TEST_F(CdDriverTest, RecordingHearsEachRequestAtItsMachineTimeToTheFrame) {
    std::vector<int16_t> tone = ToneFrames(441, 750 * 588);
    for (size_t i = 0; i < tone.size(); i += 2) tone[i] = tone[i + 1] = 1000;  // never 0
    WriteBytes(folder / "a.bin", tone.data(), tone.size() * 2);
    WriteText(folder / "a.cue", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    Start(folder / "a.cue", true, folder / "out.wav");
    // An uneven time, so that the play starts neither on a sector nor exactly on a frame.
    AdvanceMachineTime(1'234'567'890);
    // Nanoseconds to frames, 44100 / 1000000000 reduced and rounded down: 1234567890 ns is frame
    // 54444. The driver has to round the same way for the edges below to match.
    uint64_t playAt = MachineTimeNs() * 441 / 10'000'000;
    EXPECT_EQ(Play(0, 0, 750), 0x0300);
    AdvanceMachineTime(500'000'000);
    uint64_t stopAt = MachineTimeNs() * 441 / 10'000'000;
    Ioctl(133, {});
    // The first stop pauses and the second ends the play, as with CdDrive::Stop.
    Ioctl(133, {});
    AdvanceMachineTime(100'000'000);
    // Ends the recording so that the file is complete before it is opened. TearDown stops the
    // machine once more, so stopping twice has to work.
    MachineStop();
    // libsndfile wants the format field to be zero when a file is opened for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open((folder / "out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    std::vector<int16_t> samples(size_t(info.frames) * 2);
    sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    // Sound from the play's frame to the stop's, silence around it, and the
    // recording's second past the program's end.
    auto heard = [&](uint64_t frame) { return samples[2 * frame] != 0; };
    // Both edges are checked from both sides, so sound that starts or stops one frame early or
    // late fails.
    EXPECT_FALSE(heard(playAt - 1));
    EXPECT_TRUE(heard(playAt));
    EXPECT_TRUE(heard(stopAt - 1));
    EXPECT_FALSE(heard(stopAt));
    // The three advances add up to 1834567890 ns, and the recording goes on for one second more:
    // 125004 frames in all.
    EXPECT_EQ(uint64_t(info.frames), (1'834'567'890ull + 1'000'000'000) * 441 / 10'000'000);
}

TEST_F(CdDriverTest, EmptyDriveAndTheExtensionCalls) {
    Start("empty");
    EXPECT_EQ(Ioctl(3, {10}), 0x8102);  // not ready
    // A refused request leaves the block as it was, beyond the code the test itself put there.
    EXPECT_EQ(Block(3), (std::vector<uint8_t>{10, 0xEE, 0xEE}));
    EXPECT_EQ(Play(0, 0, 100), 0x8102);
    EXPECT_EQ(Ioctl(3, {6}), 0x0100);
    // The same status as with a disc, 0x0212, plus 0x0800 for no disc.
    EXPECT_EQ(Block(3), (std::vector<uint8_t>{6, 0x12, 0x0A}));  // no disc, Red Book
    Registers r;
    r.ax = 0x1510;
    // Drives count from A: as 0. The call itself fails here, with carry set and DOS error 15,
    // invalid drive, so there is no status word to read.
    r.cx = 2;  // C: is no CD-ROM drive
    Interrupt(0x2F, r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 15);
    // Clears the carry and the error left by the call before, so the next checks see fresh
    // results.
    r = {};
    r.ax = 0x150B;
    r.cx = CdDriveLetter;
    Interrupt(0x2F, r);
    // 0xADAD in BX is the sign that the CD-ROM extension is installed; AX other than zero says
    // that the drive in CX is one of its own.
    EXPECT_EQ(r.bx, 0xADAD);
    EXPECT_NE(r.ax, 0);
    r = {};
    r.ax = 0x150D;
    r.es = block.segment;
    r.bx = block.offset;
    Interrupt(0x2F, r);
    // The list gets one byte per CD-ROM drive, in the same numbering as CX above.
    EXPECT_EQ(*MemoryAt(block), CdDriveLetter);
}

TEST(CdExtension, BadDiscLeavesAnEmptyDriveAndSaysWhy) {
    TestFolder folder;
    WriteText(folder / "bad.cue", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\n");
    MachineOptions options;
    options.cdPath = folder / "bad.cue";
    std::string error;
    // The extension is started by hand here, so no machine may still be running with a drive of
    // its own.
    MachineStop();
    EXPECT_FALSE(CdExtensionStart(options, CdClock{MachineTimeNs}, error));
    EXPECT_EQ(error, folder / "bad.cue:2: track 1 has no INDEX 01; the drive stays empty");
    // A false return does not mean there is no drive: it is there and empty, so a program sees a
    // drive that is not ready and not a missing one.
    ASSERT_NE(CdActiveDrive(), nullptr);
    EXPECT_EQ(CdActiveDrive()->ReadyDisc(), nullptr);
    CdExtensionStop();
    options.cdPath.clear();
    // Having no disc path at all is no failure, so the start succeeds, but there is then no drive
    // sound for a host to play.
    EXPECT_TRUE(CdExtensionStart(options, CdClock{MachineTimeNs}, error));
    EXPECT_EQ(CdDriveAudio(), nullptr);
}

}  // namespace
