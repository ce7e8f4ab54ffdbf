// SPDX-License-Identifier: MIT
// Software interrupts and the program's interrupt routines.
//
// The BIOS, DOS and the CD-ROM extension are host code: INT n is a call into
// them with the registers. The program's own interrupt routines are host
// functions too; RoutineAddress gives each a far address of its own in the
// program's code segment, so that it can sit on a vector of the table at
// 0000:0000 and be found there again when the interrupt comes.
#include <array>

#include "pc/cd/cdrom.h"
#include "pc/machine_internal.h"

namespace {

std::array<InterruptRoutine, CodeRoutineSlots> Routines{};
uint16_t RoutineCount = 0;

void DosInterrupt(Registers& r) {
    switch (r.ah()) {
        case 0x25:
            SetVector(r.al(), FarPointer{r.dx, r.ds});
            break;
        case 0x35: {
            FarPointer p = GetVector(r.al());
            r.es = p.segment;
            r.bx = p.offset;
            break;
        }
        default:
            // Everything else the program asks of DOS goes through the
            // functions of pc.h; here it is an invalid function.
            r.ax = 0x0001;
            r.carry = true;
            break;
    }
}

void MultiplexInterrupt(Registers& r) {
    if (r.ah() != 0x15) return;  // no other multiplex service is installed
    // The drive's sound is rendered on machine time; bring a recording up to
    // now before the drive changes what it plays.
    if (!MachineRealTime()) {
        if (Host* host = MachineHost()) host->WaitUntil(MachineTimeNs());
    }
    Registers before = r;
    if (!CdExtensionInterrupt(r)) r = before;
}

}  // namespace

FarPointer RoutineAddress(InterruptRoutine routine) {
    for (uint16_t i = 0; i < RoutineCount; ++i)
        if (Routines[i] == routine) return FarPointer{static_cast<uint16_t>(i * 16), CodeSegment};
    if (RoutineCount == CodeRoutineSlots) RunError(HeapOverflowError);
    Routines[RoutineCount] = routine;
    return FarPointer{static_cast<uint16_t>(RoutineCount++ * 16), CodeSegment};
}

InterruptRoutine RoutineAt(FarPointer address) {
    if (address == BiosKeyboardEntry) return BiosKeyboardRoutine;
    if (address.segment == CodeSegment && address.offset % 16 == 0 &&
        address.offset / 16 < RoutineCount)
        return Routines[address.offset / 16];
    return nullptr;  // anything else behaves as an IRET
}

void Interrupt(uint8_t number, Registers& r) {
    switch (number) {
        case 0x10:
            VideoInterrupt(r);
            break;
        case 0x21:
            DosInterrupt(r);
            break;
        case 0x2F:
            MultiplexInterrupt(r);
            break;
        default:
            break;
    }
}
