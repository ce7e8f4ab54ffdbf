// Placeholder until the CD-ROM extension lands: no extension is installed.
#include "platform/cdrom.h"

bool CdExtensionStart(const MachineOptions&, std::string&) { return true; }
void CdExtensionStop() {}
bool CdExtensionInterrupt(Registers&) { return false; }
AudioSource* CdDriveAudio() { return nullptr; }
