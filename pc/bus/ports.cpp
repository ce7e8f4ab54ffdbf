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
#include "pc/bus/ports.h"

#include "pc/bus/clock.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/video/video.h"

namespace {

struct PortsState {
    uint8_t dacIndex = 0;
    uint8_t dacComponent = 0;  // 0 red, 1 green, 2 blue
    bool dacReading = false;
    uint8_t pixelMask = 0xFF;
    uint8_t systemControl = 0;
    uint8_t interruptMask = 0;
    uint32_t endOfInterrupts = 0;
    uint8_t keyboardData = 0;  // port 60h: the last byte the keyboard controller received
};
PortsState Ports;

void NextDacComponent() {
    if (++Ports.dacComponent == 3) {
        Ports.dacComponent = 0;
        ++Ports.dacIndex;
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
    Ports = PortsState{};
}

uint8_t KeyboardDataByte() {
    return Ports.keyboardData;
}

void SetKeyboardDataByte(uint8_t value) {
    Ports.keyboardData = value;
}

uint32_t EndOfInterruptCount() {
    return Ports.endOfInterrupts;
}

uint8_t PortIn(uint16_t port) {
    switch (port) {
        case 0x20:
            return 0;
        case 0x21:
            return Ports.interruptMask;
        case 0x60:
            return KeyboardDataByte();
        case 0x61:
            return Ports.systemControl;
        case 0x3C6:
            return Ports.pixelMask;
        case 0x3C7:
            return Ports.dacReading ? 3 : 0;
        case 0x3C8:
            return Ports.dacIndex;
        case 0x3C9: {
            uint8_t value = DacEntries()[Ports.dacIndex * 3 + Ports.dacComponent];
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
            if (value == 0x20) ++Ports.endOfInterrupts;
            break;
        case 0x21:
            Ports.interruptMask = value;
            break;
        case 0x61:
            Ports.systemControl = value;
            break;
        case 0x3C6:
            Ports.pixelMask = value;
            break;
        case 0x3C7:
            Ports.dacIndex = value;
            Ports.dacComponent = 0;
            Ports.dacReading = true;
            break;
        case 0x3C8:
            Ports.dacIndex = value;
            Ports.dacComponent = 0;
            Ports.dacReading = false;
            break;
        case 0x3C9:
            DacEntries()[Ports.dacIndex * 3 + Ports.dacComponent] = value & 0x3F;
            NextDacComponent();
            BumpDisplayGeneration();
            break;
        default:
            break;  // the keyboard controller's commands and the rest are ignored
    }
}
