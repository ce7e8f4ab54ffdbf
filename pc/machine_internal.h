// SPDX-License-Identifier: MIT
// The emulated PC's own wiring: what the machine's parts (pc/ and its folders, and
// the headless backend) share with each other and with their tests. Game
// modules never include this; they see the PC through pc/pc.h.
#pragma once

#include <cstdint>
#include <string>

#include "pc/machine.h"
#include "pc/pc.h"

// ---------------------------------------------------------------------------
// Where things are in the 1 MiB address space.
//
//   0000:0000  interrupt vector table          0040:0000  BIOS data area
//   0600:0000  the program's code segment: one 16-byte slot per routine
//              handed out by RoutineAddress (so vector 9 can point at it)
//   0700:0000  the program's static data segment (StaticData), 32 KiB
//   0F00:0000  lowest paragraph the DOS heap may use; with --mem KIB the heap
//              is the top KIB of conventional memory below A000h
//   A000:0000  display memory   B800:0000  text screen
//   C000:0000  video BIOS ROM (character shapes)   F000:0000  system BIOS ROM
inline constexpr uint16_t CodeSegment = 0x0600;
inline constexpr uint16_t CodeRoutineSlots = 256;
inline constexpr uint16_t DataSegment = 0x0700;
inline constexpr uint32_t DataSegmentBytes = 0x8000;
inline constexpr uint16_t HeapLowestSegment = 0x0F00;
inline constexpr uint32_t MaxFreeMemoryKiB = (uint32_t{VgaSegment} - HeapLowestSegment) * 16 / 1024;
inline constexpr uint16_t VideoRomSegment = 0xC000;
inline constexpr uint16_t RomFont8x16Offset = 0x1000;
inline constexpr uint16_t RomFont8x8Offset = 0x2000;
inline constexpr uint16_t BiosSegment = 0xF000;
inline constexpr FarPointer BiosKeyboardEntry{0xE987, BiosSegment};
inline constexpr FarPointer BiosIretEntry{0xFF53, BiosSegment};

// BIOS data area offsets (segment 0040h).
inline constexpr uint16_t BdaKeyboardHead = 0x1A;
inline constexpr uint16_t BdaKeyboardTail = 0x1C;
inline constexpr uint16_t BdaKeyboardBuffer = 0x1E;     // 16 words
inline constexpr uint16_t BdaKeyboardBufferEnd = 0x3E;  // one past the last word
inline constexpr uint16_t BdaVideoMode = 0x49;
inline constexpr uint16_t BdaColumns = 0x4A;
inline constexpr uint16_t BdaCursorPosition = 0x50;  // column byte, row byte
inline constexpr uint16_t BdaBufferStart = 0x80;
inline constexpr uint16_t BdaBufferEnd = 0x82;
inline constexpr uint16_t BdaRowsMinusOne = 0x84;
inline constexpr uint16_t BdaCharHeight = 0x85;

uint16_t ReadWord(uint16_t segment, uint16_t offset);
// Interrupt vector table entries.
FarPointer GetVector(uint8_t number);
void SetVector(uint8_t number, FarPointer p);
void WriteWord(uint16_t segment, uint16_t offset, uint16_t value);

// ---------------------------------------------------------------------------
// Start-up of each part (MachineStart calls them in this order).
void ResetMemory();                // zeroes the address space, fills ROMs, IVT, BDA
void ResetHeap(uint32_t freeKiB);  // one free block of freeKiB below A000h
void ResetPorts();
void ResetVideo();                    // mode 3, text palette, cleared screen
void ResetConsole(bool ansiColours);  // light grey on black; colours unless captured
void ResetKeys();
// timeoutNs: machine time at which a headless run ends (UINT64_MAX: never).
void ResetClock(bool realTime, uint64_t frameCostNs, uint64_t timeoutNs);
void ResetProcess(const MachineOptions& options);
void FinishConsole();  // ends colours, flushes standard output

// ---------------------------------------------------------------------------
// Time. Machine time moves only through AdvanceMachineTime and
// WaitMachineUntil, in real time as on virtual time; in real time it is laid
// on the wall clock (pc/bus/pacer.h).
bool MachineRealTime();
// Moves machine time on by ns: on virtual time at once; in real time the
// wall clock catches up at the next poll point that finds the machine a
// millisecond ahead.
void AdvanceMachineTime(uint64_t ns);
// Waits until machine time untilNs (in real time: until the wall clock
// reaches its deadline; also when untilNs has passed and the machine is
// still ahead of the wall clock).
void WaitMachineUntil(uint64_t untilNs);

// Virtual time charged per poll point and per read of 3DAh.
inline constexpr uint64_t PollCostNs = 1000;
inline constexpr uint64_t RetraceReadCostNs = 1000;

// The VGA's vertical timing: 449 lines per frame at 70.086 Hz; the retrace
// pulse of status bit 3 lasts 2 of those lines at the start of each frame.
// Time is measured in phase units: one frame is 10^12 units, one
// nanosecond 70086 units, so frames never drift against the clock.
inline constexpr uint64_t FrameUnits = 1'000'000'000'000;
inline constexpr uint64_t UnitsPerNs = 70'086;
inline constexpr uint64_t RetracePulseUnits = FrameUnits * 2 / 449;
inline constexpr uint64_t RetracePulseNs = RetracePulseUnits / UnitsPerNs;  // about 63.6 us
bool RetraceActiveAt(uint64_t ns);
// The first nanosecond of the next retrace: ns itself when one begins exactly
// then, else the start of the following one (also from inside a retrace).
uint64_t NextRetraceStartNs(uint64_t ns);

// ---------------------------------------------------------------------------
// Video.
void SetVideoMode(uint8_t mode, bool clear);
void BumpDisplayGeneration();
uint8_t* DacEntries();  // the live 768-byte table
// Default palettes of the adapter, as a mode set loads them.
void LoadDefaultPalette(VideoMode mode);
// Index into the DAC of text attribute colour 0..15 (the attribute
// controller's power-on mapping: 0-5, 20, 7, 56-63).
uint8_t TextColourDacIndex(uint8_t colour);
// INT 10h, the video BIOS.
void VideoInterrupt(Registers& r);
// Where the BIOS keeps the text cursor (also the console's cursor).
void SetTextCursor(int column, int row);

// ---------------------------------------------------------------------------
// Interrupts and the keyboard.
InterruptRoutine RoutineAt(FarPointer address);
void DeliverKeyBytes();
uint64_t KeyInterruptCount();
uint8_t KeyboardDataByte();  // port 60h
void SetKeyboardDataByte(uint8_t value);
void BiosKeyboardRoutine();
uint32_t EndOfInterruptCount();  // writes of 20h to port 20h
size_t QueuedKeyBytes();

// ---------------------------------------------------------------------------
// Console.
// Tests: the mirror goes into *capture (nullptr: standard output again).
void ConsoleMirrorTo(std::string* capture, bool ansiColours);
void ConsoleMirrorLineBreakForClear();  // the screen was cleared: start a new terminal line
std::string Cp437ToUtf8(uint8_t c);

// ---------------------------------------------------------------------------
// DOS.

// The exception that carries DosExit to RunProgram; nothing else catches it.
struct MachineExit {
    int code;
};
// The machine itself ends the run (timeout, signal, a capture it cannot
// write): the exit procedures do not run; the message goes to standard error
// after the host is shut down.
[[noreturn]] void MachineAbort(int code, const std::string& message);
// What MachineStop prints after the host is gone ("Runtime error ..." on the
// console, a MachineAbort message on standard error).
void PrintPendingReports();
std::string RunErrorText(uint16_t code, const CodeLocation& where);

// What Options() answers (MachineStart sets it).
void SetCurrentOptions(const MachineOptions& options);

// Signals (RunMachine installs the handlers; PollPoint looks at them).
void CheckSignals();
