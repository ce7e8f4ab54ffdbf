// SPDX-License-Identifier: MIT
// The game's side of the CD music: the bytes of every device request, what
// comes back into CdAudio, the survey and the random-track rule. A recording
// fake drive stands behind the real CD-ROM extension; the survey also runs
// against no extension and against the image-backed drive.
#include "program/cdaudio/cdaudio.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "host/headless/headless.h"
#include "pc/cd/cd_drive.h"
#include "pc/cd/cdrom.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "support/test_disc.h"

namespace {

// One device request as the driver saw it when it came.
struct SeenRequest {
    // Where the request header itself lay in the machine's memory; a test compares it with the
    // transfer address to show that header and control block do not overlap at one address.
    FarPointer address;
    std::array<uint8_t, 33> request{};  // the header (or the whole play request)
    FarPointer transfer;
    // Copied when the request arrives, before any answer is written, so it holds what the game
    // sent. It stays all zero for a play request.
    std::array<uint8_t, 33> block{};  // what the transfer address pointed at
};

// A driver that records every request and answers I/O-control input with
// the bytes a test gives it. It first fills the block with EEh, so a test
// sees that each operation zeroes the block before it writes.
class RecordingDevice final : public CdDevice {
  public:
    // Takes copies rather than keeping pointers, because the driver's answer overwrites the
    // control block in place and a later operation may reuse the same memory. The copy is 33 bytes
    // whatever the command, so for requests with a 20-byte header the tail is simply what follows
    // in memory, and tests compare the first 20 bytes there.
    void Request(FarPointer request) override {
        SeenRequest seen;
        seen.address = request;
        std::memcpy(seen.request.data(), MemoryAt(request), seen.request.size());
        // Bytes 14..17 are a real-mode far pointer, low byte first and offset before segment: 34
        // 12 00 20 reads as 2000h:1234h.
        seen.transfer = FarPointer{static_cast<uint16_t>(seen.request[14] | seen.request[15] << 8),
                                   static_cast<uint16_t>(seen.request[16] | seen.request[17] << 8)};
        // Command 132 is play, which keeps its start sector in bytes 14..17. Following that as a
        // pointer would copy unrelated memory, so the block is left at zero.
        if (seen.request[2] != 132)
            std::memcpy(seen.block.data(), MemoryAt(seen.transfer), seen.block.size());
        requests.push_back(seen);
        // Command 3 is I/O-control input. With no answer set, the block goes back exactly as the
        // game sent it, which is how the tests model a driver that writes nothing.
        if (seen.request[2] == 3 && answer)
            answer(seen.block[0], seen.block[1], MemoryAt(seen.transfer));
    }
    // Needs at least one recorded request, and the latest must not be a play request, since its
    // transfer field is no address.
    void Scribble() { std::memset(lastBlock(), 0xEE, 33); }
    uint8_t* lastBlock() { return MemoryAt(requests.back().transfer); }

    // In order of arrival. Tests clear it just before the call they examine, so that index 0 is
    // that call's first request.
    std::vector<SeenRequest> requests;
    // Writes the answer of an I/O-control input request into `block`.
    std::function<void(uint8_t code, uint8_t track, uint8_t* block)> answer;
};

// Gives each test a newly started machine and a zeroed CdAudio. Tests of the request bytes then
// call UseFake; tests against the image-backed drive call Start again with their own options.
class CdAudioTest : public ::testing::Test {
  protected:
    void SetUp() override { Start(MachineOptions{}); }
    // The fake is a member of the fixture and is destroyed soon after this, so it is uninstalled
    // before anything else.
    void TearDown() override {
        CdInstallDevice(nullptr);
        MachineStop();
        // The drive, with the disc files it holds open, stays until the next
        // start: one without a disc lets it go, so that the folder can go too
        // (Windows deletes no open file).
        std::string ignored;
        CdExtensionStart(MachineOptions{}, CdClock{}, ignored);
    }
    // Stops the machine first because SetUp has already started one when a test calls this a
    // second time. CdAudio is zeroed last, so whatever a test finds there was put there by the
    // calls it makes afterwards.
    void Start(const MachineOptions& options) {
        MachineStop();
        std::string error;
        auto host = CreateHeadlessHost(HostOptions{}, error);
        ASSERT_TRUE(host) << error;
        MachineStart(options, std::move(host));
        CdAudio = {};
    }
    // Stands in for the part of the survey that finds the drive: CdAudio starts at zero, and
    // requests sent to drive 0 are refused before they reach the device.
    void UseFake() {
        CdInstallDevice(&device);
        CdAudio.FirstDrive = CdDriveLetter;
    }
    RecordingDevice device;
    // Removed after TearDown, once the drive has let go of its disc.
    TestFolder folder;
};

// One operation and the request it must produce; transferLength is what header bytes 18 and 19
// must hold, low byte first.
struct RequestCase {
    const char* name;
    void (*operation)();
    uint8_t command;
    uint16_t transferLength;
    std::vector<uint8_t> written;  // the leading bytes of the control block; the rest is 0
};

// The table holds plain functions without arguments, so the track number is bound here.
void ReadTrackSeven() {
    CdReadTrackInfo(7);
}

// Each case first sends another request to learn where the control block lies, spoils that memory,
// then runs the operation and compares both header and block with expected bytes built from zero.
TEST_F(CdAudioTest, EveryRequestSendsItsCommandTransferLengthAndZeroedBlock) {
    const RequestCase cases[] = {
        {"CdCloseTray", CdCloseTray, 12, 16, {5}},
        {"CdUnlockDoor", CdUnlockDoor, 12, 16, {1, 0}},
        {"CdReadDiscInfo", CdReadDiscInfo, 3, 16, {10}},
        {"CdReadTrackInfo(7)", ReadTrackSeven, 3, 16, {11, 7}},
        {"CdReadStatus", CdReadStatus, 3, 16, {6}},
        {"CdReadChannels", CdReadChannels, 3, 26, {4}},
        {"CdStop", CdStop, 133, 8, {}},
    };
    UseFake();
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Leave garbage in the block from an earlier request.
        CdCloseTray();
        // Has to come before the list is cleared, because it takes the block's address from the
        // last recorded request.
        device.Scribble();
        device.requests.clear();
        c.operation();
        ASSERT_EQ(device.requests.size(), 1u);
        const SeenRequest& seen = device.requests[0];
        // Bytes not set below must be zero, the length byte 0 and the unit byte 1 among them. The
        // transfer address is copied from the request itself, so this comparison does not judge
        // where the block lies.
        std::array<uint8_t, 20> header{};
        header[2] = c.command;
        header[14] = static_cast<uint8_t>(seen.transfer.offset);
        header[15] = static_cast<uint8_t>(seen.transfer.offset >> 8);
        header[16] = static_cast<uint8_t>(seen.transfer.segment);
        header[17] = static_cast<uint8_t>(seen.transfer.segment >> 8);
        header[18] = static_cast<uint8_t>(c.transferLength);
        header[19] = static_cast<uint8_t>(c.transferLength >> 8);
        EXPECT_TRUE(std::equal(header.begin(), header.end(), seen.request.begin()));
        EXPECT_NE(seen.transfer, seen.address);  // header and block are two blocks
        // All 33 bytes are compared, beyond the transfer length too. For track 7 that means 11, 7
        // and then 31 zeros, with no EEh left over.
        std::array<uint8_t, 33> block{};
        std::copy(c.written.begin(), c.written.end(), block.begin());
        EXPECT_EQ(seen.block, block);
    }
}

TEST_F(CdAudioTest, RequestsGoToFirstDriveOnly) {
    CdInstallDevice(&device);
    CdAudio.FirstDrive = 0;  // A: is not the CD-ROM drive: the extension refuses
    CdStop();
    EXPECT_TRUE(device.requests.empty());
    CdAudio.FirstDrive = CdDriveLetter;
    CdStop();
    EXPECT_EQ(device.requests.size(), 1u);
}

TEST_F(CdAudioTest, AnswersAreTakenBackByteForByte) {
    UseFake();
    device.answer = [](uint8_t code, uint8_t track, uint8_t* block) {
        // After the code byte come the lowest and highest track, then the lead-out as frame,
        // second, minute: 74, 59, 71 is 71:59.74. The values differ from one another, so a
        // mixed-up offset shows.
        const uint8_t disc[] = {10, 2, 9, 74, 59, 71, 0};
        const uint8_t channels[] = {4, 1, 200, 0, 100, 3, 7, 2, 0};
        if (code == 10) std::memcpy(block, disc, sizeof disc);
        if (code == 4) std::memcpy(block, channels, sizeof channels);
        if (code == 11) {
            const uint8_t info[] = {11, track, 3, 14, 15, 99, 0x41};
            std::memcpy(block, info, sizeof info);
        }
    };
    CdReadDiscInfo();
    EXPECT_EQ(CdAudio.LowestTrack, 2);
    EXPECT_EQ(CdAudio.HighestTrack, 9);
    EXPECT_EQ(CdAudio.LeadOut.Frame, 74);
    EXPECT_EQ(CdAudio.LeadOut.Second, 59);
    EXPECT_EQ(CdAudio.LeadOut.Minute, 71);
    CdReadChannels();
    // The answer without its leading code byte; the eight bytes after it are what Channels must
    // hold.
    const uint8_t channels[] = {1, 200, 0, 100, 3, 7, 2, 0};
    EXPECT_EQ(0, std::memcmp(CdAudio.Channels, channels, 8));
    CdReadTrackInfo(5);
    EXPECT_EQ(CdAudio.Tracks[5].Start.Frame, 3);
    EXPECT_EQ(CdAudio.Tracks[5].Start.Second, 14);
    EXPECT_EQ(CdAudio.Tracks[5].Start.Minute, 15);
    EXPECT_EQ(CdAudio.Tracks[5].Control, 0x41);  // byte 5 is not read
    // A track the driver writes nothing for reads as 00:00.00 with control 0.
    device.answer = nullptr;
    // The record still holds 15:14.03 and 41h from the call before. The zeroed block comes back
    // unanswered and is copied over it, so old values do not linger.
    CdReadTrackInfo(5);
    EXPECT_EQ(CdAudio.Tracks[5].Start.Minute, 0);
    EXPECT_EQ(CdAudio.Tracks[5].Control, 0);
}

TEST_F(CdAudioTest, DeviceStatusBitsDecodeIntoTheFlags) {
    struct Case {
        uint16_t status;
        bool doorOpen, doorLocked, raw, redBook, discPresent;
    };
    // Bit 0 is door open, bit 2 raw reading, bit 9 Red Book addressing. Bits 1 and 11 work the
    // other way round: set means unlocked and no disc. 0A13h has bits 0, 1, 4, 9 and 11 set, which
    // gives open, not locked, not raw, Red Book, no disc; bit 4 changes no flag.
    const Case cases[] = {
        {0x0000, false, true, false, false, true},  {0x0001, true, true, false, false, true},
        {0x0002, false, false, false, false, true}, {0x0004, false, true, true, false, true},
        {0x0200, false, true, false, true, true},   {0x0800, false, true, false, false, false},
        {0x0A13, true, false, false, true, false},  {0xFFFF, true, false, true, true, false},
    };
    UseFake();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        device.answer = [&](uint8_t, uint8_t, uint8_t* block) {
            // Byte 0 is the operation code, so the status word starts at byte 1, low byte first.
            block[1] = static_cast<uint8_t>(c.status);
            block[2] = static_cast<uint8_t>(c.status >> 8);
            block[3] = block[4] = 0xFF;  // bits 16..31 are not looked at
        };
        CdReadStatus();
        EXPECT_EQ(CdAudio.DoorOpen, c.doorOpen);
        EXPECT_EQ(CdAudio.DoorLocked, c.doorLocked);
        EXPECT_EQ(CdAudio.RawReading, c.raw);
        EXPECT_EQ(CdAudio.RedBookAddressing, c.redBook);
        EXPECT_EQ(CdAudio.DiscPresent, c.discPresent);
        EXPECT_EQ(CdAudio.StatusHigh, c.status >> 8);
    }
}

TEST_F(CdAudioTest, UnlockDoorClearsDoorLockedWhateverTheDriverDid) {
    UseFake();
    CdAudio.DoorLocked = true;
    // This is command 12, which the fake does not answer, so the flag can only have been cleared
    // by the game's side.
    CdUnlockDoor();
    EXPECT_FALSE(CdAudio.DoorLocked);
}

TEST_F(CdAudioTest, PlaySendsHsgStartAndCountOnlyWhenCountIsPositive) {
    struct Case {
        CdPosition from, to;  // {Frame, Minute, Second}
        bool sent;
        // In sectors, 75 to the second. The start is (minute * 60 + second) * 75 + frame - 150,
        // while the count is the plain difference of the two positions: 00:02.00 to 00:04.00
        // starts at 150 - 150 = 0 and runs 300 - 150 = 150.
        int32_t start, count;
    };
    const Case cases[] = {
        {{0, 0, 2}, {0, 0, 4}, true, 0, 150},
        {{10, 3, 20}, {10, 3, 20}, false, 0, 0},  // to the same position
        {{10, 3, 20}, {9, 3, 20}, false, 0, 0},   // to an earlier one
        {{0, 0, 0}, {0, 0, 0}, false, 0, 0},      // the all-zero record
        {{0, 0, 0}, {0, 0, 3}, true, -150, 225},  // from 00:00.00: a negative start
        {{1, 0, 2}, {0, 0, 2}, false, 0, 0},
        {{33, 12, 5},
         {74, 255, 59},
         true,
         (12 * 60 + 5) * 75 + 33 - 150,
         (255 * 60 + 59) * 75 + 74 - ((12 * 60 + 5) * 75 + 33)},
    };
    UseFake();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from.Minute) << ":" << int(c.from.Second) << "."
                                        << int(c.from.Frame) << " to " << int(c.to.Minute) << ":"
                                        << int(c.to.Second) << "." << int(c.to.Frame));
        device.requests.clear();
        CdPlay(c.from, c.to);
        ASSERT_EQ(device.requests.size(), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        // Unlike the other requests, play carries its length, 32, in byte 0. Start and count
        // follow at 14 and 18 as 32-bit values, low byte first; a start of -150 is sent as 6A FF
        // FF FF.
        std::array<uint8_t, 33> expected{};
        expected[0] = 32;
        expected[2] = 132;
        for (int i = 0; i < 4; ++i) {
            expected[14 + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.start) >> (8 * i));
            expected[18 + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.count) >> (8 * i));
        }
        EXPECT_EQ(device.requests[0].request, expected);
    }
}

TEST_F(CdAudioTest, SurveySendsItsRequestsInOrderAndFillsTheRecord) {
    UseFake();
    CdAudio.FirstDrive = 0;  // the survey finds the drive itself
    device.answer = [](uint8_t code, uint8_t track, uint8_t* block) {
        if (code == 10) {
            block[1] = 1;
            block[2] = 3;
        }
        // Tracks above 3 get no answer, and the frame number makes the three answered records
        // distinguishable.
        if (code == 11 && track >= 1 && track <= 3) {
            block[2] = static_cast<uint8_t>(track);  // frame = track number
            block[4] = 1;
            block[6] = 0x01;
        }
    };
    CdSurvey();
    // Four requests for disc, door, status and channels, then one for each track number 1 to 255,
    // although the disc reports 3 as its highest track.
    ASSERT_EQ(device.requests.size(), 259u);
    auto kind = [&](size_t i) {
        return std::array<uint8_t, 3>{device.requests[i].request[2], device.requests[i].block[0],
                                      device.requests[i].block[1]};
    };
    EXPECT_EQ(kind(0), (std::array<uint8_t, 3>{3, 10, 0}));
    EXPECT_EQ(kind(1), (std::array<uint8_t, 3>{12, 1, 0}));
    EXPECT_EQ(kind(2), (std::array<uint8_t, 3>{3, 6, 0}));
    EXPECT_EQ(kind(3), (std::array<uint8_t, 3>{3, 4, 0}));
    for (size_t t = 1; t <= 255; ++t)
        EXPECT_EQ(kind(3 + t), (std::array<uint8_t, 3>{3, 11, uint8_t(t)}));
    EXPECT_EQ(CdAudio.FirstDrive, CdDriveLetter);
    EXPECT_EQ(CdAudio.DriveCount, 1);
    // The version is in none of the fake's answers; it comes from the extension, as do the drive
    // count and first drive.
    EXPECT_EQ(CdAudio.VersionMajor, 2);
    EXPECT_EQ(CdAudio.VersionMinor, 23);
    EXPECT_EQ(CdAudio.HighestTrack, 3);
    EXPECT_EQ(CdAudio.Tracks[3].Start.Frame, 3);
    EXPECT_EQ(CdAudio.Tracks[200].Start.Minute, 0);  // asked for, nothing answered
    // A copy of track 1's start, 01:00.01 here.
    EXPECT_EQ(CdAudio.FirstTrackStart.Frame, 1);
    EXPECT_EQ(CdAudio.FirstTrackStart.Minute, 1);
    for (int t = 1; t <= 255; ++t)
        EXPECT_EQ(std::string(CdAudio.Tracks[t].Title.Text, CdAudio.Tracks[t].Title.Length),
                  "Untitled");
}

TEST_F(CdAudioTest, RandomTrackPlaysFromTheDrawnTrackToTheLeadOut) {
    UseFake();
    CdAudio.DiscPresent = true;
    CdAudio.HighestTrack = 12;
    CdAudio.LeadOut = {0, 60, 0};
    // Track t starts at minute t, so the track can be worked out again from the start sector sent.
    for (int t = 1; t <= 12; ++t) CdAudio.Tracks[t].Start = {0, static_cast<uint8_t>(t), 0};
    std::array<int, 13> chosen{};
    for (uint32_t seed = 1; seed <= 600; ++seed) {
        // Seeding twice with the same value makes the game's draw repeat the one made here. It
        // holds only while CdPlayRandomTrack makes no other draw before choosing its track.
        RandomSeed(seed);
        uint32_t expected = Random(12) + 1;
        RandomSeed(seed);
        device.requests.clear();
        CdPlayRandomTrack();
        ASSERT_EQ(device.requests.size(), 1u);
        const auto& bytes = device.requests[0].request;
        int32_t start = bytes[14] | bytes[15] << 8 | bytes[16] << 16 | bytes[17] << 24;
        int32_t count = bytes[18] | bytes[19] << 8 | bytes[20] << 16 | bytes[21] << 24;
        // Undoes the 150-sector offset and divides by the 4500 sectors of a minute: track 3 is
        // sent as 13350, and 13500 / 4500 = 3.
        int32_t track = (start + 150) / 4500;
        ASSERT_EQ(uint32_t(track), expected);
        EXPECT_EQ(start + count, 60 * 4500 - 150);  // on to the end of the disc
        ++chosen[static_cast<size_t>(track)];
    }
    // 600 draws over 12 tracks average 50 each, so 20 is a loose bound; the seeds are fixed, so
    // the counts repeat from run to run.
    for (int t = 1; t <= 12; ++t) EXPECT_GT(chosen[t], 20) << "track " << t;
}

TEST_F(CdAudioTest, RandomTrackEdgeCases) {
    UseFake();
    CdAudio.LeadOut = {0, 10, 0};
    CdAudio.Tracks[1].Start = {0, 0, 2};
    // One track: always track 1.
    CdAudio.DiscPresent = true;
    CdAudio.HighestTrack = 1;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        RandomSeed(seed);
        CdPlayRandomTrack();
    }
    ASSERT_EQ(device.requests.size(), 20u);
    for (const SeenRequest& r : device.requests) EXPECT_EQ(r.request[14], 0);  // 00:02.00
    // HighestTrack 0 also plays track 1.
    device.requests.clear();
    CdAudio.HighestTrack = 0;
    CdPlayRandomTrack();
    EXPECT_EQ(device.requests.size(), 1u);
    // No disc: nothing.
    device.requests.clear();
    // The rest of the record is still what produced a play request just above, so the missing disc
    // alone must stop this one.
    CdAudio.DiscPresent = false;
    CdPlayRandomTrack();
    EXPECT_TRUE(device.requests.empty());
}

TEST_F(CdAudioTest, SurveyWithoutExtensionLeavesTheZeroOutcome) {
    CdSurvey();  // no device: nothing answers INT 2Fh
    EXPECT_EQ(CdAudio.DriveCount, 0);
    EXPECT_EQ(CdAudio.HighestTrack, 0);
    EXPECT_EQ(CdAudio.LeadOut.Minute, 0);
    // With no answer the status word is zero, and zero reads as locked and disc present because
    // those two bits are inverted.
    EXPECT_TRUE(CdAudio.DoorLocked);
    EXPECT_TRUE(CdAudio.DiscPresent);
    EXPECT_FALSE(CdAudio.DoorOpen);
    EXPECT_FALSE(CdAudio.RedBookAddressing);
    EXPECT_EQ(CdAudio.Tracks[1].Control, 0);
    // Track 1 from 00:00.00 to 00:00.00: nothing to send, nothing breaks.
    CdInstallDevice(&device);
    // Set by hand so that a request would reach the fake; the empty list then shows that none was
    // sent, not that one was refused.
    CdAudio.FirstDrive = CdDriveLetter;
    CdPlayRandomTrack();
    EXPECT_TRUE(device.requests.empty());
}

// A disc of three short audio tracks in one BIN: 2, 3 and 4 seconds.
std::string WriteThreeTrackDisc(const TestFolder& folder) {
    std::vector<int16_t> samples;
    for (int seconds : {2, 3, 4}) {
        std::vector<int16_t> tone = ToneFrames(440.0 * seconds, uint64_t(seconds) * 44100);
        samples.insert(samples.end(), tone.begin(), tone.end());
    }
    WriteBytes(folder / "disc.bin", samples.data(), samples.size() * 2);
    // Index times count from the start of the file, so they add up the lengths before them: 0, 2,
    // then 2 + 3 = 5 seconds. The last track runs to the end of the file at 9 seconds.
    WriteText(folder / "disc.cue",
              "FILE \"disc.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
              " TRACK 02 AUDIO\n  INDEX 01 00:02:00\n TRACK 03 AUDIO\n  INDEX 01 00:05:00\n");
    return folder / "disc.cue";
}

TEST_F(CdAudioTest, SurveyOfADisc) {
    MachineOptions options;
    options.cdPath = WriteThreeTrackDisc(folder);
    Start(options);
    CdSurvey();
    EXPECT_EQ(CdAudio.DriveCount, 1);
    EXPECT_EQ(CdAudio.FirstDrive, CdDriveLetter);
    EXPECT_EQ(CdAudio.LowestTrack, 1);
    EXPECT_EQ(CdAudio.HighestTrack, 3);
    EXPECT_EQ(CdAudio.LeadOut.Minute, 0);
    // Disc positions lie two seconds after file positions: 9 + 2 for the lead-out, and likewise 2
    // + 2 and 5 + 2 for tracks 2 and 3.
    EXPECT_EQ(CdAudio.LeadOut.Second, 11);
    EXPECT_EQ(CdAudio.Tracks[2].Start.Second, 4);
    EXPECT_EQ(CdAudio.Tracks[3].Start.Second, 7);
    EXPECT_EQ(CdAudio.Tracks[3].Control, 0x01);
    EXPECT_EQ(CdAudio.FirstTrackStart.Second, 2);
    EXPECT_TRUE(CdAudio.DiscPresent);
    EXPECT_TRUE(CdAudio.RedBookAddressing);
    EXPECT_FALSE(CdAudio.DoorOpen);
    EXPECT_FALSE(CdAudio.DoorLocked);
    // Pairs of input channel and volume: channels 0 and 1 at full volume, 2 and 3 silent.
    const uint8_t channels[] = {0, 0xFF, 1, 0xFF, 2, 0, 3, 0};
    EXPECT_EQ(0, std::memcmp(CdAudio.Channels, channels, 8));
    CdPlayRandomTrack();
    EXPECT_TRUE(CdActiveDrive()->Playing());
    // The first stop only pauses a playing drive; the second, sent while it is paused, ends the
    // pause as well.
    CdStop();
    EXPECT_TRUE(CdActiveDrive()->Paused());
    CdStop();
    EXPECT_FALSE(CdActiveDrive()->Paused());
    EXPECT_FALSE(CdActiveDrive()->Playing());
}

TEST_F(CdAudioTest, SurveyOfAnEmptyDriveFindsNoDisc) {
    MachineOptions options;
    options.cdPath = "empty";
    Start(options);
    CdSurvey();
    // An empty drive still counts as a drive; only the disc is missing.
    EXPECT_EQ(CdAudio.DriveCount, 1);
    EXPECT_FALSE(CdAudio.DiscPresent);
    EXPECT_EQ(CdAudio.HighestTrack, 0);
    CdPlayRandomTrack();
    EXPECT_FALSE(CdActiveDrive()->Playing());
}

TEST_F(CdAudioTest, SurveyWithTheTrayOpenKeepsWhatTheDriveSaidThen) {
    MachineOptions options;
    options.cdPath = WriteThreeTrackDisc(folder);
    options.cdDoorOpen = true;
    Start(options);
    CdSurvey();
    EXPECT_TRUE(CdAudio.DoorOpen);
    EXPECT_FALSE(CdAudio.DiscPresent);
    EXPECT_EQ(CdAudio.HighestTrack, 0);
    ASSERT_TRUE(CdAudio.DoorOpen);
    CdCloseTray();
    // The drive itself now reports a closed tray, while CdAudio keeps the survey's answer until
    // the status is read again.
    EXPECT_EQ(CdActiveDrive()->DeviceStatus() & CdDrive::StatusDoorOpen, 0u);
    EXPECT_TRUE(CdAudio.DoorOpen);  // no new survey
    // DiscPresent is still false from the survey, so nothing plays even though the tray is closed
    // with a disc in it.
    CdPlayRandomTrack();
    EXPECT_FALSE(CdActiveDrive()->Playing());
}

TEST_F(CdAudioTest, HsgOnlyDriveDoesNotReportRedBookAddressing) {
    MachineOptions options;
    options.cdPath = "empty";
    options.cdRedBookAddressing = false;
    Start(options);
    CdReadStatus();
    EXPECT_FALSE(CdAudio.RedBookAddressing);
}

}  // namespace
