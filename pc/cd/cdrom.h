// SPDX-License-Identifier: MIT
// The CD-ROM extension and its drive, as INT 2Fh function 15h answers them.
// Installed only when a disc source is configured (--cd); without it nothing
// answers, as on a PC without the extension.
#pragma once

#include <memory>

#include "pc/machine.h"
#include "pc/pc.h"

class CdDisc;

// Where the extension takes its time from.
struct CdClock {
    uint64_t (*machineNs)() = nullptr;  // machine time: the log's, and a drive's on it
    bool driveOnMachineTime = true;     // false: the drive counts the frames it rendered
    void (*beforeCall)() = nullptr;     // before each call of the extension is answered
};

// Sets up the extension and the drive from the options (nothing for an empty
// --cd) and puts the extension on INT 2Fh. Returns false with a one-line
// message for a disc that cannot be read; the drive is then installed empty,
// as with --cd empty.
bool CdExtensionStart(const MachineOptions& options, const CdClock& clock, std::string& error);
void CdExtensionStop();
// Sets up the extension with a drive holding `disc` (nullptr: no disc), with
// the drive settings of the options; for a replay whose disc is the recorded
// table of contents of a silent disc. The clock is the last start's.
void CdExtensionStartWith(std::unique_ptr<CdDisc> disc, const MachineOptions& options);
// The drive's sound, on machine time; nullptr when there is no drive.
AudioSource* CdDriveAudio();

// The extension's one drive is D:.
inline constexpr uint16_t CdDriveLetter = 3;
// The extension's version, 2.23, as AX=150Ch reports it in BX.
inline constexpr uint16_t CdExtensionVersion = 0x0217;

// A device driver behind the extension: it takes the device request that
// lies in memory at `request` (ES:BX of AX=1510h) and answers it in place,
// as a driver's strategy and interrupt routines do.
class CdDevice {
  public:
    virtual ~CdDevice() = default;
    virtual void Request(FarPointer request) = 0;
};

// For tests: installs the extension with `device` as drive D: instead of the
// drive the options describe (nullptr takes the extension away again).
void CdInstallDevice(CdDevice* device);

class CdDrive;
// The image-backed drive behind the extension, or nullptr (tests).
CdDrive* CdActiveDrive();
