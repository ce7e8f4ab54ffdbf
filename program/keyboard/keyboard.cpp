// SPDX-License-Identifier: MIT
// The game's keyboard interrupt handler on vector 9 and the table of held keys.
//
// The handler is deliberately dumb: it applies one rule to every byte the
// keyboard controller hands it and knows nothing of prefix bytes. That is what
// makes the cursor-block arrows and the keypad arrows, both Alt keys and both
// Enter keys drive the same entries: an E0h prefix is just "release of entry
// 60h", and the code after it is taken like any other.
//
// Ports the handler talks to:
//   60h  keyboard data: the set-1 byte that raised the interrupt
//   61h  system control: bit 7 pulsed high and back to acknowledge the byte
//   20h  master interrupt controller: 20h there is a non-specific EOI
#include "program/keyboard/keyboard.h"

#include "pc/pc.h"

volatile uint8_t KeyState[128];

namespace {

constexpr uint16_t KeyboardDataPort = 0x60;
constexpr uint16_t SystemControlPort = 0x61;
constexpr uint16_t InterruptControllerPort = 0x20;
constexpr uint8_t EndOfInterrupt = 0x20;
constexpr uint8_t KeyboardVector = 9;

// BIOS data area: the type-ahead buffer's head and tail words.
constexpr uint16_t TypeAheadHead = 0x001A;
constexpr uint16_t TypeAheadTail = 0x001C;

// The handler that was on vector 9 when the program started.
FarPointer SavedKeyVector;
bool Installed = false;

// Writing the tail into the head makes the BIOS buffer empty: keys typed
// before the start are discarded, and nothing typed during the run reaches
// the command line afterwards.
void EmptyTypeAhead() {
    const uint8_t* tail = MemoryAt(BiosDataSegment, TypeAheadTail);
    uint8_t* head = MemoryAt(BiosDataSegment, TypeAheadHead);
    head[0] = tail[0];
    head[1] = tail[1];
}

FarPointer GetVector(uint8_t vector) {
    Registers r;
    r.ax = static_cast<uint16_t>(0x3500 | vector);
    Interrupt(0x21, r);
    return FarPointer{r.bx, r.es};
}

void SetVector(uint8_t vector, FarPointer routine) {
    Registers r;
    r.ax = static_cast<uint16_t>(0x2500 | vector);
    r.ds = routine.segment;
    r.dx = routine.offset;
    Interrupt(0x21, r);
}

}  // namespace

bool KeyHeld(uint8_t scanCode) {
    // The keyboard here is a polled source: the bytes that arrived since the
    // last poll reach the handler first, then the entry is loaded anew
    // (KeyState is volatile), so a release wait ends once the key comes up.
    // The machine learns which key is tested, so that a tap shorter than the
    // time between two tests still shows here.
    KeyPollPoint(scanCode);
    return KeyState[scanCode & 0x7F] != 0;
}

void KeyboardLoad() {
    for (int i = 0; i < 128; ++i) KeyState[i] = 0;
    SavedKeyVector = FarPointer{};
    Installed = false;
}

void InstallKeyHandler() {
    if (Installed) return;  // never on the vector twice
    EmptyTypeAhead();
    for (int i = 0; i < 128; ++i) KeyState[i] = 0;
    SavedKeyVector = GetVector(KeyboardVector);
    SetVector(KeyboardVector, RoutineAddress(KeyHandler));
    Installed = true;
    // A dead keyboard must never outlive the program: every way out (the
    // farewell, the memory check's early stop, a run-time error) runs the
    // exit procedures, and RemoveKeyHandler does its work only once, so the
    // farewell's own call and this one never restore the vector twice.
    AddExitProcedure(RemoveKeyHandler);
}

void RemoveKeyHandler() {
    if (!Installed) return;
    Installed = false;
    EmptyTypeAhead();
    SetVector(KeyboardVector, SavedKeyVector);
    // KeyState is left as it stands.
}

bool KeyHandlerInstalled() {
    return Installed;
}

void KeyHandler() {
    const uint8_t b = PortIn(KeyboardDataPort);
    // Make codes (bit 7 clear) mark the key held, break codes release it.
    // Controller replies and prefixes fall under the same rule on purpose.
    KeyState[b & 0x7F] = b <= 0x7F ? 1 : 0;

    const uint8_t v = PortIn(SystemControlPort);
    PortOut(SystemControlPort, static_cast<uint8_t>(v | 0x80));
    PortOut(SystemControlPort, v);

    PortOut(InterruptControllerPort, EndOfInterrupt);
}
