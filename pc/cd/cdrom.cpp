// SPDX-License-Identifier: MIT
// The CD-ROM extension on INT 2Fh, and the device driver of its drive.
//
// The extension answers AX=1500h (how many CD-ROM drive letters, and the
// first), 150Bh (is this a CD-ROM drive), 150Ch (version), 150Dh (the drive
// letters) and 1510h (send a device request to a drive). A device request
// is a block in the program's memory; the driver reads it there and writes
// its answer into it, as a driver of the published CD-ROM device driver
// interface does: the status word at offset 3 (bit 15 error with the error
// code in the low byte, bit 9 busy while audio plays, bit 8 done), and for
// an I/O-control request the fields of the control block it points at.
#include "pc/cd/cdrom.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pc/bus/interrupts.h"
#include "pc/cd/cd_disc.h"
#include "pc/cd/cd_drive.h"
#include "pc/machine.h"
#include "pc/output_failure.h"
#include "pc/pc.h"
#include "pc/terminal_text.h"

namespace {

// The fields of a device request (CdDeviceRequest in pc.h).
constexpr uint16_t RequestCommand = offsetof(CdDeviceRequest, command);
constexpr uint16_t RequestStatus = offsetof(CdDeviceRequest, status);
constexpr uint16_t RequestAddressing = offsetof(CdDeviceRequest, addressing);
constexpr uint16_t RequestTransfer = offsetof(CdDeviceRequest, transfer);
constexpr uint16_t RequestCount = offsetof(CdDeviceRequest, count);
constexpr uint8_t CommandIoctlInput = 3;
constexpr uint8_t CommandIoctlOutput = 12;
constexpr uint8_t CommandPlayAudio = 132;
constexpr uint8_t CommandStopAudio = 133;
constexpr uint8_t CommandResumeAudio = 136;

constexpr uint16_t StatusError = 0x8000;
constexpr uint16_t StatusBusy = 0x0200;
constexpr uint16_t StatusDone = 0x0100;
constexpr uint16_t ErrorUnknownCommand = 0x03 | StatusError;
constexpr uint16_t ErrorNotReady = 0x02 | StatusError;
constexpr uint16_t ErrorBadLength = 0x05 | StatusError;
constexpr uint16_t ErrorSectorNotFound = 0x08 | StatusError;
constexpr uint16_t ErrorGeneralFailure = 0x0C | StatusError;

uint8_t Peek(FarPointer p, uint16_t i) {
    return *MemoryAt(p.segment, static_cast<uint16_t>(p.offset + i));
}
void Poke(FarPointer p, uint16_t i, uint8_t value) {
    *MemoryAt(p.segment, static_cast<uint16_t>(p.offset + i)) = value;
}
uint16_t PeekWord(FarPointer p, uint16_t i) {
    return static_cast<uint16_t>(Peek(p, i) | Peek(p, static_cast<uint16_t>(i + 1)) << 8);
}
uint32_t PeekLong(FarPointer p, uint16_t i) {
    return PeekWord(p, i) | uint32_t{PeekWord(p, static_cast<uint16_t>(i + 2))} << 16;
}
void PokeWord(FarPointer p, uint16_t i, uint16_t value) {
    Poke(p, i, static_cast<uint8_t>(value));
    Poke(p, static_cast<uint16_t>(i + 1), static_cast<uint8_t>(value >> 8));
}
// A Red Book address as a driver stores it: frame, second, minute, 0.
void PokeRedBook(FarPointer p, uint16_t i, int32_t address) {
    Poke(p, i, static_cast<uint8_t>(address % 75));
    Poke(p, static_cast<uint16_t>(i + 1), static_cast<uint8_t>(address / 75 % 60));
    Poke(p, static_cast<uint16_t>(i + 2), static_cast<uint8_t>(address / 4500));
    Poke(p, static_cast<uint16_t>(i + 3), 0);
}

CdClock Clock;

// --cd-log: one line for every call of the extension, on machine time.
std::FILE* Log = nullptr;
std::string LogPath;

void LogLine(const std::string& text) {
    if (Log == nullptr) return;
    uint64_t us = Clock.machineNs ? Clock.machineNs() / 1000 : 0;
    std::fprintf(Log, "%llu.%03llu %s\n", static_cast<unsigned long long>(us / 1000),
                 static_cast<unsigned long long>(us % 1000), text.c_str());
    if (std::fflush(Log) != 0 || std::ferror(Log)) {
        // Said once; the drive goes on without its log.
        int error = errno;
        std::fclose(Log);
        Log = nullptr;
        NoteOutputFailed("zelkaroo: cannot write the CD log " + LogPath + ": " +
                         std::strerror(error) + "; the log ends here");
    }
}

std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*Xh", digits, value);
    return text;
}

// ---------------------------------------------------------------------------
// The driver of the image-backed drive.

class DriveDriver final : public CdDevice {
  public:
    explicit DriveDriver(CdDrive& drive) : drive_(drive) {}
    void Request(FarPointer request) override;

  private:
    uint16_t IoctlInput(FarPointer block, uint16_t length, std::string& what);
    uint16_t IoctlOutput(FarPointer block, uint16_t length, std::string& what);
    uint16_t PlayAudio(FarPointer request, std::string& what);
    CdDrive& drive_;
};

void DriveDriver::Request(FarPointer request) {
    uint8_t command = Peek(request, RequestCommand);
    FarPointer block{PeekWord(request, RequestTransfer), PeekWord(request, RequestTransfer + 2)};
    uint16_t length = PeekWord(request, RequestCount);
    // The length byte at offset 0 is not looked at: drivers of the time did
    // not, and the game leaves it 0 in its I/O-control requests.
    std::string what;
    uint16_t status = StatusDone;
    switch (command) {
        case CommandIoctlInput:
            status = IoctlInput(block, length, what);
            break;
        case CommandIoctlOutput:
            status = IoctlOutput(block, length, what);
            break;
        case CommandPlayAudio:
            status = PlayAudio(request, what);
            break;
        case CommandStopAudio:
            what = drive_.Playing()  ? "Stop Audio (pauses)"
                   : drive_.Paused() ? "Stop Audio (ends the play)"
                                     : "Stop Audio";
            drive_.Stop();
            break;
        case CommandResumeAudio:
            what = "Resume Audio";
            if (!drive_.Resume()) status = ErrorGeneralFailure;
            break;
        default:
            what = "command " + std::to_string(command);
            status = ErrorUnknownCommand;
            break;
    }
    status |= StatusDone;
    if (drive_.Playing()) status |= StatusBusy;
    PokeWord(request, RequestStatus, status);
    LogLine("1510h " + what + " -> " + Hex(status, 4));
}

uint16_t DriveDriver::IoctlInput(FarPointer block, uint16_t length, std::string& what) {
    uint8_t code = Peek(block, 0);
    const CdDisc* disc = drive_.ReadyDisc();
    auto needs = [&](uint16_t bytes) { return length >= bytes; };
    switch (code) {
        case 4:  // Audio Channel Info: output channels 0..3, input channel and volume each
            what = "IOCTL input Audio Channel Info";
            if (!needs(9)) return ErrorBadLength;
            for (uint8_t channel = 0; channel < 4; ++channel) {
                Poke(block, static_cast<uint16_t>(1 + 2 * channel), channel);
                Poke(block, static_cast<uint16_t>(2 + 2 * channel), channel < 2 ? 0xFF : 0x00);
            }
            return StatusDone;
        case 6: {  // Device Status: 32 bits of device parameters
            uint32_t status = drive_.DeviceStatus();
            what = "IOCTL input Device Status " + Hex(status, 4);
            if (!needs(5)) return ErrorBadLength;
            for (uint16_t i = 0; i < 4; ++i)
                Poke(block, static_cast<uint16_t>(1 + i), static_cast<uint8_t>(status >> (8 * i)));
            return StatusDone;
        }
        case 10:  // Audio Disk Info: lowest and highest track, lead-out
            what = "IOCTL input Audio Disk Info";
            if (!needs(7)) return ErrorBadLength;
            if (disc == nullptr) return ErrorNotReady;
            Poke(block, 1, disc->LowestTrack());
            Poke(block, 2, disc->HighestTrack());
            PokeRedBook(block, 3, disc->Layout().leadOut);
            return StatusDone;
        case 11: {  // Audio Track Info: start and control information of a track
            uint8_t number = Peek(block, 1);
            what = "IOCTL input Audio Track Info " + std::to_string(number);
            if (!needs(7)) return ErrorBadLength;
            if (disc == nullptr) return ErrorNotReady;
            const CdDiscTrack* track = disc->Track(number);
            if (track == nullptr) return ErrorSectorNotFound;
            PokeRedBook(block, 2, track->start);
            Poke(block, 6, track->control);
            return StatusDone;
        }
        default:
            what = "IOCTL input " + std::to_string(code);
            return ErrorUnknownCommand;
    }
}

uint16_t DriveDriver::IoctlOutput(FarPointer block, uint16_t length, std::string& what) {
    uint8_t code = Peek(block, 0);
    switch (code) {
        case 1:  // Lock/Unlock Door
            what =
                std::string("IOCTL output ") + (Peek(block, 1) != 0 ? "Lock Door" : "Unlock Door");
            if (length < 2) return ErrorBadLength;
            drive_.SetDoorLock(Peek(block, 1) != 0);
            return StatusDone;
        case 5:  // Close Tray
            what = "IOCTL output Close Tray";
            if (length < 1) return ErrorBadLength;
            drive_.CloseTray();
            return StatusDone;
        default:
            what = "IOCTL output " + std::to_string(code);
            return ErrorUnknownCommand;
    }
}

uint16_t DriveDriver::PlayAudio(FarPointer request, std::string& what) {
    uint8_t mode = Peek(request, RequestAddressing);
    uint32_t count = PeekLong(request, RequestCount);
    int64_t start = 0;
    if (mode == 0) {
        start = static_cast<int32_t>(PeekLong(request, RequestTransfer)) + int64_t{CdHsgOffset};
        what = "Play Audio HSG start " + std::to_string(start - CdHsgOffset);
    } else if (mode == 1 && drive_.RedBookAddressing()) {
        // Red Book: frame, second, minute.
        start =
            (Peek(request, RequestTransfer + 2) * 60 + Peek(request, RequestTransfer + 1)) * 75 +
            Peek(request, RequestTransfer);
        what = "Play Audio Red Book start " + std::to_string(start);
    } else {
        what = "Play Audio addressing mode " + std::to_string(mode);
        return ErrorUnknownCommand;
    }
    what += " count " + std::to_string(count);
    const CdDisc* disc = drive_.ReadyDisc();
    if (disc == nullptr) return ErrorNotReady;
    if (start < 0 || start >= disc->Layout().leadOut) return ErrorSectorNotFound;
    // A count of 0 plays nothing; a play that runs past the lead-out stops there.
    if (count == 0) return StatusDone;
    int64_t end = std::min<int64_t>(start + count, disc->Layout().leadOut);
    drive_.Play(static_cast<int32_t>(start), static_cast<int32_t>(end));
    return StatusDone;
}

// ---------------------------------------------------------------------------
// The extension.

std::unique_ptr<CdDrive> Drive;
std::unique_ptr<DriveDriver> Driver;
CdDevice* Device = nullptr;

bool ExtensionCall(Registers& r);

// INT 2Fh, function 15h: the extension is there while it has a device (and
// looks on without one under --cd-log, to log the calls nobody answers).
void MultiplexCall(Registers& r) {
    if (Clock.beforeCall) Clock.beforeCall();
    Registers before = r;
    if (!ExtensionCall(r)) r = before;
}

void SetDevice(CdDevice* device) {
    Device = device;
    SetMultiplexHandler(0x15, device ? MultiplexCall : nullptr);
}

void InstallDrive(std::unique_ptr<CdDisc> disc, const MachineOptions& options) {
    CdDriveSettings settings;
    settings.doorOpen = options.cdDoorOpen;
    settings.redBookAddressing = options.cdRedBookAddressing;
    settings.machineNs = Clock.driveOnMachineTime ? Clock.machineNs : nullptr;
    Drive = std::make_unique<CdDrive>(std::move(disc), settings);
    Driver = std::make_unique<DriveDriver>(*Drive);
    SetDevice(Driver.get());
}

void OpenLog(const MachineOptions& options) {
    if (!options.cdLogPath.empty()) {
        Log = std::fopen(options.cdLogPath.c_str(), "wb");
        LogPath = options.cdLogPath;
        if (Log == nullptr)
            std::fprintf(stderr, "zelkaroo: %s: cannot be written; no CD log\n",
                         TerminalSafe(options.cdLogPath).c_str());
    }
}

}  // namespace

bool CdExtensionStart(const MachineOptions& options, const CdClock& clock, std::string& error) {
    CdExtensionStop();
    Clock = clock;
    Drive.reset();
    // Without a CD source the log shows the game's calls going unanswered.
    OpenLog(options);
    if (options.cdPath.empty()) {
        if (Log != nullptr) SetMultiplexHandler(0x15, MultiplexCall);
        return true;
    }
    std::unique_ptr<CdDisc> disc;
    bool ok = true;
    if (options.cdPath != "empty") {
        std::string note;
        disc = LoadCdDisc(options.cdPath, error, &note);
        if (!note.empty()) std::fprintf(stderr, "zelkaroo: %s\n", TerminalSafe(note).c_str());
        ok = disc != nullptr;
        if (!ok) error += "; the drive stays empty";
    }
    InstallDrive(std::move(disc), options);
    return ok;
}

void CdExtensionStartWith(std::unique_ptr<CdDisc> disc, const MachineOptions& options) {
    CdExtensionStop();
    Drive.reset();
    OpenLog(options);
    InstallDrive(std::move(disc), options);
}

void CdExtensionStop() {
    // The drive stays until the next start: a host may still pull its sound
    // while it shuts down. It falls silent now.
    if (Drive != nullptr) {
        Drive->Stop();
        Drive->Stop();
    }
    SetDevice(nullptr);
    if (Log != nullptr && std::fclose(Log) != 0)
        NoteOutputFailed("zelkaroo: cannot write the CD log " + LogPath + ": " +
                         std::strerror(errno));
    Log = nullptr;
}

void CdInstallDevice(CdDevice* device) {
    SetDevice(device);
}

CdDrive* CdActiveDrive() {
    return Device != nullptr && Device == Driver.get() ? Drive.get() : nullptr;
}

namespace {

bool ExtensionCall(Registers& r) {
    if (Device == nullptr) {
        // --cd-log without a drive: the calls that go unanswered.
        LogLine(Hex(0x1500u | r.al(), 4) + " no CD-ROM extension: no answer");
        return false;
    }
    switch (r.al()) {
        case 0x00:
            r.bx = 1;
            r.cx = CdDriveLetter;
            LogLine("1500h drives 1, first D:");
            return true;
        case 0x0B:
            r.ax = r.cx == CdDriveLetter ? 0xFFFF : 0x0000;
            r.bx = 0xADAD;
            return true;
        case 0x0C:
            r.bx = CdExtensionVersion;
            LogLine("150Ch version 2.23");
            return true;
        case 0x0D:
            *MemoryAt(r.es, r.bx) = static_cast<uint8_t>(CdDriveLetter);
            return true;
        case 0x10:
            if (r.cx != CdDriveLetter) {
                r.carry = true;
                r.ax = 15;  // invalid drive
                LogLine("1510h drive " + std::to_string(r.cx) + ": invalid drive");
                return true;
            }
            r.carry = false;
            Device->Request(FarPointer{r.bx, r.es});
            return true;
        default:
            return false;
    }
}

}  // namespace

AudioSource* CdDriveAudio() {
    return CdActiveDrive();
}
