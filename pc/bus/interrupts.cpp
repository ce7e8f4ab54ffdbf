// SPDX-License-Identifier: MIT
// Software interrupts and the program's interrupt routines.
//
// The BIOS, DOS and the CD-ROM extension are host code: INT n is a call into
// them with the registers. The program's own interrupt routines are host
// functions too; RoutineAddress gives each a far address of its own in the
// program's code segment, so that it can sit on a vector of the table at
// 0000:0000 and be found there again when the interrupt comes.
#include "pc/bus/interrupts.h"

#include <array>

#include "pc/bus/memory.h"
#include "pc/pc.h"
#include "pc/video/video.h"

namespace {

// Routines of the BIOS ROM that are host code, by their ROM address.
struct BiosRoutine {
    FarPointer address;
    InterruptRoutine routine = nullptr;
};
constexpr size_t MaxBiosRoutines = 4;

// The program's routines keep their addresses for the whole process: a
// routine put on a vector in one run is found at the same place in the next.
struct InterruptsState {
    std::array<InterruptRoutine, CodeRoutineSlots> routines{};
    uint16_t routineCount = 0;
    // INT 2Fh handlers by function number (AH); none is installed at power-on.
    std::array<MultiplexHandler, 256> multiplex{};
    std::array<BiosRoutine, MaxBiosRoutines> biosRoutines{};
};
InterruptsState Interrupts;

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

// A function nobody installed leaves the registers as they were.
void MultiplexInterrupt(Registers& r) {
    if (MultiplexHandler handler = Interrupts.multiplex[r.ah()]) handler(r);
}

}  // namespace

void ResetInterrupts() {
    Interrupts.multiplex = {};
}

void SetBiosRoutine(FarPointer address, InterruptRoutine routine) {
    for (BiosRoutine& r : Interrupts.biosRoutines) {
        if (r.routine == nullptr || r.address == address) {
            r = BiosRoutine{address, routine};
            return;
        }
    }
}

void SetMultiplexHandler(uint8_t function, MultiplexHandler handler) {
    Interrupts.multiplex[function] = handler;
}

FarPointer RoutineAddress(InterruptRoutine routine) {
    for (uint16_t i = 0; i < Interrupts.routineCount; ++i)
        if (Interrupts.routines[i] == routine)
            return FarPointer{static_cast<uint16_t>(i * 16), CodeSegment};
    if (Interrupts.routineCount == CodeRoutineSlots) RunError(HeapOverflowError);
    Interrupts.routines[Interrupts.routineCount] = routine;
    return FarPointer{static_cast<uint16_t>(Interrupts.routineCount++ * 16), CodeSegment};
}

InterruptRoutine RoutineAt(FarPointer address) {
    for (const BiosRoutine& r : Interrupts.biosRoutines)
        if (r.routine != nullptr && r.address == address) return r.routine;
    if (address.segment == CodeSegment && address.offset % 16 == 0 &&
        address.offset / 16 < Interrupts.routineCount)
        return Interrupts.routines[address.offset / 16];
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
