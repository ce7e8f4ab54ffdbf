// SPDX-License-Identifier: MIT
// The CD module: device requests to the CD-ROM extension and the music rule.
//
// Requests are bytes in the program's memory, as the extension and its
// driver expect them. Every operation zeroes the control block first, so a
// byte the driver does not write reads back as 0: with no extension at all,
// the survey finds no tracks, a lead-out of 00:00.00, a door that is locked
// and a disc that is present, and every play computes zero sectors.
#include "program/cdaudio/cdaudio.h"

#include <algorithm>
#include <cstring>

#include "pc/pc.h"

CdAudioRecord CdAudio;

namespace {

constexpr uint16_t CdControlBlockBytes = 33;
constexpr uint16_t CdRequestHeaderBytes = 20;

// Command codes of the device requests.
constexpr uint8_t IoctlInput = 3;
constexpr uint8_t IoctlOutput = 12;
constexpr uint8_t PlayAudio = 132;
constexpr uint8_t StopAudio = 133;

// Control block codes of the I/O-control requests.
constexpr uint8_t ControlLockDoor = 1;
constexpr uint8_t ControlAudioChannelInfo = 4;
constexpr uint8_t ControlCloseTray = 5;
constexpr uint8_t ControlDeviceStatus = 6;
constexpr uint8_t ControlAudioDiskInfo = 10;
constexpr uint8_t ControlAudioTrackInfo = 11;

// The transfer length that the next CdSendRequest puts into the header.
uint16_t CdTransferLength = 0;

struct RequestArea {
    FarPointer controlBlock;
    FarPointer header;
};

// The two blocks, taken from the static data segment at first use in a run
// (each run lays its data segment out anew).
RequestArea RequestBlocks;
bool RequestBlocksTaken = false;

const RequestArea& Area() {
    if (!RequestBlocksTaken) {
        RequestBlocks.controlBlock = StaticData(CdControlBlockBytes);
        RequestBlocks.header = StaticData(CdRequestHeaderBytes);
        RequestBlocksTaken = true;
    }
    return RequestBlocks;
}

uint8_t* CdControlBlock() {
    return MemoryAt(Area().controlBlock);
}
uint8_t* CdRequestHeader() {
    return MemoryAt(Area().header);
}

void ClearControlBlock() {
    std::memset(CdControlBlock(), 0, CdControlBlockBytes);
}

bool Bit(uint8_t value, int k) {
    return ((1 << k) & value) != 0;
}

// The HSG sector of a position: 00:02.00 is sector 0. The minute product is
// taken in 16 bits (at most 255 x 60) and widened.
int32_t HsgSector(CdPosition p) {
    auto seconds = static_cast<uint16_t>(p.Minute * 60 + p.Second);
    return int32_t{seconds} * 75 + p.Frame - 150;
}

void SetTitle(CdTitle& title, const char* text) {
    size_t length = std::min<size_t>(std::strlen(text), sizeof title.Text);
    std::memcpy(title.Text, text, length);
    title.Length = static_cast<uint8_t>(length);
}

// INT 2Fh AX=1510h: hands the request at ES:BX to the driver of the drive
// in CX. Neither the carry flag nor the request's status is looked at.
void SendDeviceRequest(FarPointer request) {
    Registers r;
    r.ax = 0x1510;
    r.cx = CdAudio.FirstDrive;
    r.es = request.segment;
    r.bx = request.offset;
    Interrupt(0x2F, r);
}

}  // namespace

void CdLoad() {
    CdAudio = CdAudioRecord{};
    CdTransferLength = 0;
    RequestBlocksTaken = false;
}

void CdFindDrives() {
    Registers r;
    r.ax = 0x1500;
    r.bx = 0;  // stays 0 when no extension answers: no drives
    Interrupt(0x2F, r);
    CdAudio.FirstDrive = r.cx;
    CdAudio.DriveCount = r.bx;
}

void CdGetVersion() {
    Registers r;
    r.ax = 0x150C;
    Interrupt(0x2F, r);
    CdAudio.VersionMajor = r.bh();
    CdAudio.VersionMinor = r.bl();
}

void CdSendRequest(uint8_t command) {
    uint8_t* header = CdRequestHeader();
    std::memset(header, 0, CdRequestHeaderBytes);
    // The header's length stays 0, as the game always sent it.
    header[offsetof(CdDeviceRequest, command)] = command;
    uint8_t* transfer = header + offsetof(CdDeviceRequest, transfer);
    StoreLe16(transfer, Area().controlBlock.offset);
    StoreLe16(transfer + 2, Area().controlBlock.segment);
    StoreLe16(header + offsetof(CdDeviceRequest, count), CdTransferLength);
    SendDeviceRequest(Area().header);
}

void CdCloseTray() {
    ClearControlBlock();
    CdControlBlock()[0] = ControlCloseTray;
    CdTransferLength = 16;
    CdSendRequest(IoctlOutput);
}

void CdUnlockDoor() {
    ClearControlBlock();
    CdControlBlock()[0] = ControlLockDoor;
    CdControlBlock()[1] = 0;  // unlock
    CdTransferLength = 16;
    CdSendRequest(IoctlOutput);
    CdAudio.DoorLocked = false;  // whatever the driver did
}

void CdReadDiscInfo() {
    ClearControlBlock();
    CdControlBlock()[0] = ControlAudioDiskInfo;
    CdTransferLength = 16;
    CdSendRequest(IoctlInput);
    const uint8_t* block = CdControlBlock();
    CdAudio.LowestTrack = block[1];
    CdAudio.HighestTrack = block[2];
    CdAudio.LeadOut.Frame = block[3];
    CdAudio.LeadOut.Second = block[4];
    CdAudio.LeadOut.Minute = block[5];
}

void CdReadTrackInfo(uint8_t track) {
    ClearControlBlock();
    CdControlBlock()[0] = ControlAudioTrackInfo;
    CdControlBlock()[1] = track;
    CdTransferLength = 16;
    CdSendRequest(IoctlInput);
    const uint8_t* block = CdControlBlock();
    CdTrack& entry = CdAudio.Tracks[track];
    entry.Start.Frame = block[2];
    entry.Start.Second = block[3];
    entry.Start.Minute = block[4];
    entry.Control = block[6];
}

void CdReadStatus() {
    ClearControlBlock();
    CdControlBlock()[0] = ControlDeviceStatus;
    CdTransferLength = 16;
    CdSendRequest(IoctlInput);
    uint8_t low = CdControlBlock()[1];
    uint8_t high = CdControlBlock()[2];
    CdAudio.DoorOpen = Bit(low, 0);
    CdAudio.DoorLocked = !Bit(low, 1);
    CdAudio.RawReading = Bit(low, 2);
    CdAudio.RedBookAddressing = Bit(high, 1);
    CdAudio.DiscPresent = !Bit(high, 3);
    CdAudio.StatusHigh = high;
}

void CdReadChannels() {
    ClearControlBlock();
    CdControlBlock()[0] = ControlAudioChannelInfo;
    CdTransferLength = 26;
    CdSendRequest(IoctlInput);
    std::memcpy(CdAudio.Channels, CdControlBlock() + 1, sizeof CdAudio.Channels);
}

void CdStop() {
    ClearControlBlock();
    CdTransferLength = 8;
    CdSendRequest(StopAudio);
}

void CdPlay(CdPosition from, CdPosition to) {
    ClearControlBlock();
    uint8_t* block = CdControlBlock();
    // The block is the whole play request: header length 32, subunit 0,
    // command 132; the addressing mode stays 0 (HSG).
    block[offsetof(CdDeviceRequest, length)] = 32;
    block[offsetof(CdDeviceRequest, subunit)] = 0;
    block[offsetof(CdDeviceRequest, command)] = PlayAudio;
    int32_t start = HsgSector(from);
    int32_t count = HsgSector(to) - start;
    StoreLe32(block + offsetof(CdDeviceRequest, transfer), static_cast<uint32_t>(start));
    StoreLe32(block + offsetof(CdDeviceRequest, count), static_cast<uint32_t>(count));
    if (count <= 0) return;
    SendDeviceRequest(Area().controlBlock);
}

void CdSurvey() {
    CdGetVersion();
    CdFindDrives();
    CdReadDiscInfo();
    CdUnlockDoor();
    CdReadStatus();
    CdReadChannels();
    // Every track number is asked for, whatever HighestTrack says.
    for (int t = 1; t <= 255; ++t) {
        CdReadTrackInfo(static_cast<uint8_t>(t));
        SetTitle(CdAudio.Tracks[t].Title, "Untitled");
    }
    CdAudio.FirstTrackStart = CdAudio.Tracks[1].Start;
}

void CdPlayRandomTrack() {
    if (!CdAudio.DiscPresent) return;
    // Track 1 when HighestTrack is 0 (the draw gives 0). The track's control
    // byte is not looked at: a data track is sent like any other.
    uint32_t track = Random(CdAudio.HighestTrack) + 1;
    CdPlay(CdAudio.Tracks[track].Start, CdAudio.LeadOut);
}
