// SPDX-License-Identifier: MIT
// The 1 MiB address space: where things are in it, words and vectors.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "pc/pc.h"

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
static_assert(MaxFreeMemoryKiB ==
              (uint32_t{VgaSegment} - uint32_t{HeapLowestSegment}) * 16u / 1024u);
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

// Zeroes the address space, fills the ROMs, the vector table and the BIOS data area.
void ResetMemory();
