// SPDX-License-Identifier: MIT
// The demo file: what it keeps, and how a damaged or foreign one is refused.
#include "demo/demo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace {

// Base demo for the tests below. It must pass every check of the decoder, because the refusal
// cases each change one thing in it and expect the message for that one thing.
Demo FullDemo() {
    Demo d;
    d.recordedBy = "zelkaroo 1.30.0";
    d.seed = 0xDEADBEEF;
    d.memKiB = 300;
    d.frameCostUs = 2500;
    d.arguments = {"zwirl!", "second word"};
    d.createError = 5;
    // Each entry is name, read error, write error, contents. The second could not be read (error
    // 2), so its contents must stay empty. Tests below pick these entries by index, so their order
    // matters.
    d.files = {
        {"zelkaroo.001", 0, 5, std::vector<uint8_t>(1500, 0x41)},
        {"zelkaroo.002", 2, 2, {}},
        {"zelkaroo.003", 0, 0, std::vector<uint8_t>(4096, 0x7E)},
    };
    // Without the extension the decoder refuses a demo that has any drive state, so this has to be
    // set along with the disc below.
    d.cd.extension = true;
    d.cd.redBookAddressing = true;
    d.cd.discPresent = true;
    // Each track is number, control byte, start in CD frames, 75 to the second: 150 is 00:02.00,
    // the earliest start accepted. Numbers run from 1 without gaps and starts rise, with the
    // lead-out after the last of them.
    d.cd.tracks = {{1, 0x41, 150}, {2, 0x01, 20000}, {3, 0x01, 41234}};
    d.cd.leadOut = 99000;
    // Poll gaps of every varint length, up to the largest.
    d.keys = {{1, 0x48, 0},
              {1, 0xC8, 5},
              {200, 0xE0, 900},
              {200, 0x4B, 900},
              {70000, 0xCB, 1u << 20},
              {1ull << 40, 0x01, 1ull << 36}};
    // Both ends lie just past the last key, which comes at poll 2^40 and time 2^36 us. A demo
    // whose last key is later than either is refused.
    d.finalPoll = (1ull << 40) + 17;
    d.finalTimeUs = (1ull << 36) + 1;
    d.end = DemoEnd::Exit;
    d.exitCode = 0;
    return d;
}

// Expects the bytes to be refused and hands back the message. The checks are made in here, so a
// caller that ignores the result still tests the refusal, and each message is also held to a
// single line.
std::string DecodeError(const std::vector<uint8_t>& bytes) {
    std::string error;
    std::optional<Demo> demo = DecodeDemo(bytes, error);
    EXPECT_FALSE(demo.has_value());
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    return error;
}

// Rewrites the checksum after a deliberate change, so that the decoder
// reaches the fields behind it.
void Reseal(std::vector<uint8_t>& bytes) {
    // The checksum covers everything before it, header included, and fills the last four bytes.
    // The buffer must hold at least four bytes, or the subtraction wraps.
    uint32_t crc = DemoChecksum(std::span(bytes).first(bytes.size() - 4));
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

}  // namespace

TEST(DemoFormat, EveryFieldSurvivesTheRoundTrip) {
    const struct {
        const char* label;
        Demo demo;
    } cases[] = {
        {"empty run", Demo{}},
        {"full run", FullDemo()},
        {"stopped by the machine",
         [] {
             Demo d = FullDemo();
             d.end = DemoEnd::Stopped;
             d.exitCode = 124;
             return d;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        std::optional<Demo> back = DecodeDemo(EncodeDemo(c.demo), error);
        // An assertion rather than an expectation, since it leaves the test before the empty
        // optional would be dereferenced below.
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, c.demo);
    }
}

TEST(DemoFormat, HeaderStartsWithMagicAndVersion) {
    std::vector<uint8_t> bytes = EncodeDemo(Demo{});
    // The smallest size a demo can have, and the guard for the fixed indexes read below.
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "ZELKDEMO");
    EXPECT_EQ(bytes[8] | bytes[9] << 8, DemoFormatVersion);
    // The top byte is widened before its shift, as a value of 80h or more shifted by 24 would not
    // fit a signed int.
    uint32_t bodyLength = bytes[12] | bytes[13] << 8 | bytes[14] << 16 | uint32_t{bytes[15]} << 24;
    // The 20 bytes outside the body are the 16 of the header and the 4 of the checksum.
    EXPECT_EQ(bodyLength, bytes.size() - 20);
}

TEST(DemoFormat, AnotherVersionIsRefusedByNumber) {
    for (uint16_t version : {uint16_t{0}, uint16_t{2}, uint16_t{0xFFFF}}) {
        SCOPED_TRACE(version);
        std::vector<uint8_t> bytes = EncodeDemo(FullDemo());
        // The checksum is left stale on purpose: the expected message shows that the version is
        // judged before the checksum, so a demo of another format is named as such and not called
        // corrupted.
        bytes[8] = static_cast<uint8_t>(version);
        bytes[9] = static_cast<uint8_t>(version >> 8);
        EXPECT_EQ(DecodeError(bytes), "demo format version " + std::to_string(version) +
                                          "; this build plays version 1");
    }
}

TEST(DemoFormat, EveryShorterFileIsRefused) {
    std::vector<uint8_t> bytes = EncodeDemo(FullDemo());
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        std::string error = DecodeError(cut);
        // Below eight bytes the magic itself is incomplete, so only the refusal is checked. From
        // there on, even a cut inside the header must be reported as truncated.
        if (n >= 8) {
            EXPECT_EQ(error.rfind("truncated", 0), 0u) << "at " << n << ": " << error;
        }
    }
}

TEST(DemoFormat, AnyChangedByteIsRefused) {
    std::vector<uint8_t> bytes = EncodeDemo(FullDemo());
    // Samples every seventh byte. The message varies with the place hit (0 and 7 fall in the
    // magic, 14 in the body length), so only the refusal is checked.
    for (size_t i = 0; i < bytes.size(); i += 7) {
        std::vector<uint8_t> damaged = bytes;
        damaged[i] ^= 0x10;
        SCOPED_TRACE(i);
        DecodeError(damaged);
    }
    std::vector<uint8_t> damaged = bytes;
    // Byte 100 is inside the body, past the 16-byte header, so the magic, version and length still
    // hold and the checksum is what catches the change.
    damaged[100] ^= 1;
    EXPECT_EQ(DecodeError(damaged), "corrupted: the checksum does not match");
}

TEST(DemoFormat, TrailingBytesAndForeignFilesAreRefused) {
    std::vector<uint8_t> longer = EncodeDemo(FullDemo());
    // The body length in the header tells where the demo ends, so the extra byte is counted and
    // reported instead of upsetting the checksum.
    longer.push_back(0);
    EXPECT_EQ(DecodeError(longer), "corrupted: 1 bytes after the end of the demo");
    // Both inputs are shorter than the magic and are called foreign, not truncated.
    EXPECT_EQ(DecodeError({0x89, 'P', 'N', 'G'}), "not a demo file");
    EXPECT_EQ(DecodeError({}), "not a demo file");
}

// Files that carry a valid checksum but say impossible things (made by hand,
// or by a faulty writer) are still refused field by field.
TEST(DemoFormat, ImpossibleContentsBehindAValidChecksumAreRefused) {
    // Limits are tried from both sides where there are two: the lead-out is refused at 41234, the
    // last track's own start, and at 450001, beyond 100 minutes of 75 frames.
    const struct {
        const char* label;
        void (*change)(Demo&);
        const char* error;
    } cases[] = {
        {"key after the last poll", [](Demo& d) { d.finalPoll = d.keys.back().poll - 1; },
         "malformed: a key comes after the last poll"},
        {"key after the end of the run", [](Demo& d) { d.finalTimeUs = 0; },
         "malformed: a key comes after the end of the run"},
        {"contents of an unreadable file",
         [](Demo& d) {
             // Entry 1 is the one recorded with read error 2.
             d.files[1].bytes = {1, 2};
         },
         "malformed: the data file zelkaroo.002 has contents but could not be read"},
        {"file without a name", [](Demo& d) { d.files[0].name.clear(); },
         "malformed: a data file has no name"},
        // Every setting within what its option allows, as on the command line.
        {"frame cost beyond --frame-cost", [](Demo& d) { d.frameCostUs = 0xFFFFFFFF; },
         "malformed: a frame cost of 4294967295 us is beyond --frame-cost's 10000 ms"},
        {"memory beyond --mem", [](Demo& d) { d.memKiB = MaxFreeMemoryKiB + 1; },
         "malformed: --mem 581 is impossible (at most 580)"},
        {"run longer than the clock counts", [](Demo& d) { d.finalTimeUs = UINT64_MAX; },
         "malformed: the run lasts longer than the machine's clock counts"},
        {"create error no folder answers", [](Demo& d) { d.createError = 7; },
         "malformed: creating a file got an error no DOS folder answers"},
        {"read error no folder answers", [](Demo& d) { d.files[1].readError = 42; },
         "malformed: the data file zelkaroo.002 has an error no DOS folder answers"},
        {"file name with a folder", [](Demo& d) { d.files[0].name = "../zelkaroo.001"; },
         "malformed: a data file's name is not a bare file name"},
        {"file name with an escape", [](Demo& d) { d.files[0].name = "\x1b]0;x\a"; },
         "malformed: a data file's name is not a bare file name"},
        {"file twice", [](Demo& d) { d.files[2].name = d.files[0].name; },
         "malformed: the data file zelkaroo.001 comes twice"},
        {"tray without the extension",
         [](Demo& d) {
             // Resetting the whole drive also drops the disc and its tracks, leaving the open door
             // as the only thing to object to.
             d.cd = DemoCd{};
             d.cd.doorOpen = true;
         },
         "malformed: a CD drive without the CD-ROM extension"},
        {"tracks without a disc", [](Demo& d) { d.cd.discPresent = false; },
         "malformed: CD tracks without a disc"},
        {"disc without tracks", [](Demo& d) { d.cd.tracks.clear(); },
         "malformed: a CD without tracks"},
        {"track numbers with a gap", [](Demo& d) { d.cd.tracks[2].number = 4; },
         "malformed: CD tracks are not numbered 1, 2, 3, ..."},
        {"track control without ADR 1", [](Demo& d) { d.cd.tracks[1].control = 0x40; },
         "malformed: CD track 2 has an unknown control byte"},
        {"track before 00:02.00", [](Demo& d) { d.cd.tracks[0].start = -5; },
         "malformed: CD track 1 starts outside the disc or before the track before it"},
        {"tracks out of order", [](Demo& d) { d.cd.tracks[2].start = 100; },
         "malformed: CD track 3 starts outside the disc or before the track before it"},
        {"lead-out before the last track", [](Demo& d) { d.cd.leadOut = 41234; },
         "malformed: the CD's lead-out is not after its last track within 99:59.74"},
        {"lead-out past 99:59.74", [](Demo& d) { d.cd.leadOut = 100 * 60 * 75 + 1; },
         "malformed: the CD's lead-out is not after its last track within 99:59.74"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh copy for each case keeps the changes from adding up.
        Demo d = FullDemo();
        c.change(d);
        // The encoder writes the impossible value as given and seals it with a matching checksum,
        // so the refusal has to come from the field checks.
        EXPECT_EQ(DecodeError(EncodeDemo(d)), c.error);
    }
    // A key count larger than the file.
    std::vector<uint8_t> bytes = EncodeDemo(Demo{});
    // Body of an empty demo: version string (1), seed, mem, cost (12), argc (1),
    // create error (2), files (1), CD flags and tracks (2), lead-out (4): the
    // key count follows at body offset 23.
    bytes[16 + 23 + 3] = 0x10;
    // The byte set above is the highest of the four-byte count, making it 0x10000000, or 268435456
    // keys. Without a new checksum the decoder would stop at the mismatch and never reach the
    // count.
    Reseal(bytes);
    EXPECT_EQ(DecodeError(bytes), "malformed: the key count is larger than the file");
}

TEST(DemoFile, WritesAndReadsBackAndNamesTheFileInErrors) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zelkaroo-demo-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string path = (dir / "run.zdm").string();
    std::string error;
    ASSERT_TRUE(WriteDemoFile(path, FullDemo(), error)) << error;
    // No partial file may remain beside the finished demo.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    std::optional<Demo> back = ReadDemoFile(path, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, FullDemo());

    // One missing byte is enough, and the message now starts with the path, which the decoder
    // alone does not know.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
    EXPECT_FALSE(ReadDemoFile(path, error));
    EXPECT_EQ(error.rfind(path + ": truncated", 0), 0u) << error;

    // The same string still holds the previous message; comparing the whole text shows that it is
    // replaced, not added to.
    EXPECT_FALSE(ReadDemoFile((dir / "missing.zdm").string(), error));
    EXPECT_EQ(error, (dir / "missing.zdm").string() + ": No such file or directory");
    // Missing folders are not created by the writer. Only the reason is looked for here, not which
    // path the message names.
    EXPECT_FALSE(WriteDemoFile((dir / "no" / "such" / "x.zdm").string(), FullDemo(), error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos);
    std::filesystem::remove_all(dir);
}
