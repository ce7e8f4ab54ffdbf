// Music from an audio CD through the CD-ROM extension (INT 2Fh): the device
// requests, what the module knows of the drive and the disc, the survey at
// start-up and the random-track rule.
#pragma once

#include <cstdint>
#include <string>

struct CdPosition {
    uint8_t Frame = 0;  // 0..74
    uint8_t Minute = 0;
    uint8_t Second = 0;  // 0..59
};

struct CdTrack {
    CdPosition Start;
    uint8_t Control = 0;
    std::string Title;  // at most 35 characters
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
    uint8_t Channels[8] = {};
    CdPosition FirstTrackStart;
    CdPosition LeadOut;
    CdTrack Tracks[256];  // entries 1..255; there is no entry 0
    uint16_t StatusHigh = 0;
};

extern CdAudioRecord CdAudio;

void CdSurvey();
void CdCloseTray();
void CdPlayRandomTrack();
void CdStop();
