// SPDX-License-Identifier: MIT
// The 1 MiB real-mode address space and what sits in it at power-on: the
// interrupt vector table, the BIOS data area, the ROM character shapes, and
// the program's static data segment.
#include "pc/bus/memory.h"

#include <cstring>

#include "pc/pc.h"
#include "pc/video/rom_font.h"

namespace {

// One byte array for the whole address space. A far pointer near the top may
// be read 64 KiB onwards (a segment's worth), so a segment of slack follows
// instead of letting such a read leave the array.
alignas(64) uint8_t Memory[MemorySize + 0x10000];

uint32_t StaticDataUsed = 0;

}  // namespace

uint8_t* MemoryAt(uint16_t segment, uint16_t offset) {
    uint32_t linear = ((uint32_t{segment} << 4) + offset) & (MemorySize - 1);
    return Memory + linear;
}

uint16_t ReadWord(uint16_t segment, uint16_t offset) {
    return LoadLe16(MemoryAt(segment, offset));
}

void WriteWord(uint16_t segment, uint16_t offset, uint16_t value) {
    StoreLe16(MemoryAt(segment, offset), value);
}

FarPointer GetVector(uint8_t number) {
    return FarPointer{ReadWord(0, number * 4), ReadWord(0, number * 4 + 2)};
}

void SetVector(uint8_t number, FarPointer p) {
    WriteWord(0, number * 4, p.offset);
    WriteWord(0, number * 4 + 2, p.segment);
}

FarPointer StaticData(uint16_t bytes) {
    // Paragraph-aligned so that a table can also be named by segment alone.
    uint32_t size = (uint32_t{bytes} + 15) & ~15u;
    if (StaticDataUsed + size > DataSegmentBytes) RunError(HeapOverflowError);
    FarPointer p{static_cast<uint16_t>(StaticDataUsed), DataSegment};
    StaticDataUsed += size;
    std::memset(MemoryAt(p), 0, bytes);
    return p;
}

namespace {

void FillRoms() {
    uint8_t* rom = MemoryAt(VideoRomSegment, 0);
    rom[0] = 0x55;  // option ROM signature and size in 512-byte pages
    rom[1] = 0xAA;
    rom[2] = 0x40;
    std::memcpy(MemoryAt(VideoRomSegment, RomFont8x16Offset), RomFont8x16Data,
                sizeof RomFont8x16Data);
    std::memcpy(MemoryAt(VideoRomSegment, RomFont8x8Offset), RomFont8x8Data, sizeof RomFont8x8Data);
    // The routines of the BIOS are host code; their entry points hold an
    // IRET so that memory looks as a program would expect to find it.
    *MemoryAt(BiosKeyboardEntry) = 0xCF;
    *MemoryAt(BiosIretEntry) = 0xCF;
    std::memset(MemoryAt(CodeSegment, 0), 0xCF, CodeRoutineSlots * 16);
}

void FillVectors() {
    for (int i = 0; i < 256; ++i) SetVector(static_cast<uint8_t>(i), BiosIretEntry);
    SetVector(0x09, BiosKeyboardEntry);
    // The 8x8 shapes' upper half (INT 1Fh) and the graphics font (INT 43h).
    SetVector(0x1F, FarPointer{RomFont8x8Offset + 0x400, VideoRomSegment});
    SetVector(0x43, FarPointer{RomFont8x8Offset, VideoRomSegment});
}

void FillBiosData() {
    WriteWord(BiosDataSegment, BdaBufferStart, BdaKeyboardBuffer);
    WriteWord(BiosDataSegment, BdaBufferEnd, BdaKeyboardBufferEnd);
    WriteWord(BiosDataSegment, BdaKeyboardHead, BdaKeyboardBuffer);
    WriteWord(BiosDataSegment, BdaKeyboardTail, BdaKeyboardBuffer);
    WriteWord(BiosDataSegment, 0x13, 640);  // conventional memory in KiB
}

}  // namespace

void ResetMemory() {
    std::memset(Memory, 0, sizeof Memory);
    StaticDataUsed = 0;
    FillRoms();
    FillVectors();
    FillBiosData();
}
