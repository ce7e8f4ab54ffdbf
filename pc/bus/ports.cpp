// SPDX-License-Identifier: MIT
// The I/O ports the game touches.
//
//   20h   interrupt controller: 20h written is the end of an interrupt
//   21h   interrupt mask (kept, not acted on)
//   60h   keyboard data: the byte being delivered to the keyboard interrupt
//   61h   system control: read and written back as the acknowledge pulse
//   3C6h  DAC pixel mask (kept)
//   3C7h  DAC read index (write) / DAC state (read: 3 after a read index)
//   3C8h  DAC write index
//   3C9h  DAC data: red, green, blue in turn, 6 bits each; after blue the
//         index moves on to the next entry, as the VGA's colour registers do
//   3DAh  input status 1: bit 3 while the vertical retrace pulse is on, bit 0
//         during any blanking (taken here as the same pulse)
#include "pc/machine_internal.h"

namespace {

uint8_t DacIndex = 0;
uint8_t DacComponent = 0;  // 0 red, 1 green, 2 blue
bool DacReading = false;
uint8_t PixelMask = 0xFF;
uint8_t SystemControl = 0;
uint8_t InterruptMask = 0;
uint32_t EndOfInterrupts = 0;

void NextDacComponent() {
    if (++DacComponent == 3) {
        DacComponent = 0;
        ++DacIndex;
    }
}

uint8_t ReadRetraceStatus() {
    uint8_t status = RetraceActiveAt(MachineTimeNs()) ? 0x09 : 0x00;
    // On virtual time the status read itself takes a little time, so a
    // program that waits for the retrace by polling this port gets there,
    // in the same number of reads on every run.
    AdvanceMachineTime(RetraceReadCostNs);
    return status;
}

}  // namespace

void ResetPorts() {
    DacIndex = 0;
    DacComponent = 0;
    DacReading = false;
    PixelMask = 0xFF;
    SystemControl = 0;
    InterruptMask = 0;
    EndOfInterrupts = 0;
    SetKeyboardDataByte(0);
}

uint32_t EndOfInterruptCount() {
    return EndOfInterrupts;
}

uint8_t PortIn(uint16_t port) {
    switch (port) {
        case 0x20:
            return 0;
        case 0x21:
            return InterruptMask;
        case 0x60:
            return KeyboardDataByte();
        case 0x61:
            return SystemControl;
        case 0x3C6:
            return PixelMask;
        case 0x3C7:
            return DacReading ? 3 : 0;
        case 0x3C8:
            return DacIndex;
        case 0x3C9: {
            uint8_t value = DacEntries()[DacIndex * 3 + DacComponent];
            NextDacComponent();
            return value;
        }
        case 0x3DA:
            return ReadRetraceStatus();
        default:
            return 0xFF;  // nothing on the bus
    }
}

void PortOut(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x20:
            if (value == 0x20) ++EndOfInterrupts;
            break;
        case 0x21:
            InterruptMask = value;
            break;
        case 0x61:
            SystemControl = value;
            break;
        case 0x3C6:
            PixelMask = value;
            break;
        case 0x3C7:
            DacIndex = value;
            DacComponent = 0;
            DacReading = true;
            break;
        case 0x3C8:
            DacIndex = value;
            DacComponent = 0;
            DacReading = false;
            break;
        case 0x3C9:
            DacEntries()[DacIndex * 3 + DacComponent] = value & 0x3F;
            NextDacComponent();
            BumpDisplayGeneration();
            break;
        default:
            break;  // the keyboard controller's commands and the rest are ignored
    }
}
