// The CD-ROM extension and its drive, as INT 2Fh function 15h answers them.
// Installed only when a disc source is configured (--cd); without it nothing
// answers, as on a PC without the extension.
#pragma once

#include "platform/machine.h"
#include "platform/pc.h"

// Sets up the extension and the drive from the options (nothing for an empty
// --cd). Returns false with a one-line message for a disc that cannot be read.
bool CdExtensionStart(const MachineOptions& options, std::string& error);
void CdExtensionStop();
// INT 2Fh with AH=15h: true when the extension answered the call.
bool CdExtensionInterrupt(Registers& r);
// The drive's sound, on machine time; nullptr when there is no drive.
AudioSource* CdDriveAudio();
