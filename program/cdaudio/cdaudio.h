// SPDX-License-Identifier: MIT
// Music from an audio CD through the CD-ROM extension (INT 2Fh): the device
// requests, what the module knows of the drive and the disc, the survey at
// start-up and the random-track rule.
//
// Every request is built in two blocks of the program's static data, which
// the driver reaches by far address: CdControlBlock (33 bytes: the I/O-control
// data, or a whole play request) and CdRequestHeader (20 bytes). No request
// looks at a status: a PC without the extension, a drive without a disc or a
// driver that ignores a request only means silence.
#pragma once

#include <cstdint>

struct CdPosition {
    uint8_t Frame = 0;  // 0..74
    uint8_t Minute = 0;
    uint8_t Second = 0;  // 0..59
};

// A length-prefixed string of at most 35 characters.
struct CdTitle {
    uint8_t Length = 0;
    char Text[35] = {};
};

struct CdTrack {
    CdPosition Start;
    uint8_t Control = 0;  // the driver's track control information byte, as it came
    CdTitle Title;
};

struct CdAudioRecord {
    uint16_t FirstDrive = 0;
    uint16_t DriveCount = 0;
    uint8_t VersionMajor = 0;
    uint8_t VersionMinor = 0;
    uint8_t LowestTrack = 0;
    uint8_t HighestTrack = 0;
    bool DoorLocked = false;
    bool DiscPresent = false;
    bool DoorOpen = false;
    bool RawReading = false;
    bool RedBookAddressing = false;
    uint8_t Channels[8] = {};  // input channel and volume of output channels 0..3
    CdPosition FirstTrackStart;
    CdPosition LeadOut;
    CdTrack Tracks[256];  // entries 1..255; there is no entry 0
    uint16_t StatusHigh = 0;
};

extern CdAudioRecord CdAudio;

// The module's variables as the program is loaded (every run starts so).
void CdLoad();

// Extension calls.
void CdFindDrives();  // AX=1500h: FirstDrive, DriveCount
void CdGetVersion();  // AX=150Ch: VersionMajor, VersionMinor
// AX=1510h with CdRequestHeader for `command`, pointing at CdControlBlock.
void CdSendRequest(uint8_t command);

// Device requests.
void CdCloseTray();
void CdUnlockDoor();
void CdReadDiscInfo();
void CdReadTrackInfo(uint8_t track);
void CdReadStatus();
void CdReadChannels();
void CdStop();
// Plays the disc from one position up to another (HSG addressing); sends
// nothing unless `to` lies after `from`.
void CdPlay(CdPosition from, CdPosition to);

// The survey of the drive and the disc (2 extension calls, 259 requests),
// and the music rule: a random track, playing on to the end of the disc.
void CdSurvey();
void CdPlayRandomTrack();
