// SPDX-License-Identifier: MIT
// LoadPcx: the title picture from the disk. The order of the file operations
// is the game's own: header, palette marker and palette from the end of the
// file, the palette straight into the DAC, then the encoded pixels read in one
// piece into one heap block and decoded from memory.
//
// The loader is quiet about files it cannot use and about a short heap, but
// every file operation that fails stops the program with the run-time error
// report, as all checked file I/O of the game does.
#include "program/pcx/pcx.h"

#include <array>

#include "pc/pc.h"

namespace {

void Check(uint16_t error, CodeLocation where = CodeLocation::Current()) {
    if (error != 0) RunError(error, where);
}

// A read that reports how much it got (the header and the palette are judged
// by their length afterwards).
uint32_t ReadUpTo(DosHandle file, void* buffer, uint32_t count,
                  CodeLocation where = CodeLocation::Current()) {
    uint32_t got = 0;
    Check(DosRead(file, buffer, count, got), where);
    return got;
}

// A read that must return every byte asked for.
void ReadExactly(DosHandle file, void* buffer, uint32_t count,
                 CodeLocation where = CodeLocation::Current()) {
    if (ReadUpTo(file, buffer, count, where) != count) RunError(DiskReadError, where);
}

uint32_t FileSize(DosHandle file, CodeLocation where = CodeLocation::Current()) {
    uint32_t size = 0;
    Check(DosFileSize(file, size), where);
    return size;
}

// INT 10h AX=1012h: set a block of DAC registers, BX first entry, CX count,
// ES:DX the red, green, blue bytes. One call for all 256 entries instead of
// 768 port writes.
void SetDacBlock(FarPointer block) {
    Registers r;
    r.ax = 0x1012;
    r.bx = 0;
    r.cx = 256;
    r.es = block.segment;
    r.dx = block.offset;
    Interrupt(0x10, r);
}

// Marker and palette from the end of the file; false when the file cannot
// be used. A file too short to have a marker is one whose marker read comes
// back empty: DOS would seek before the start of the file and read nothing.
// The palette is staged in 768 bytes of the program's data segment, where
// the video BIOS can reach it by address. The loader runs once per run, so
// the block is taken by the call that needs it (a static cached across runs
// of the machine would outlive the data segment it points into).
bool LoadPalette(DosHandle file) {
    const uint32_t size = FileSize(file);
    if (size < PcxTrailerBytes) RunError(DiskReadError);
    Check(DosSeek(file, size - PcxTrailerBytes));
    uint8_t marker = 0;
    ReadExactly(file, &marker, 1);
    if (marker != PcxPaletteMarker) return false;
    const FarPointer block = StaticData(PcxPaletteBytes);
    uint8_t* palette = MemoryAt(block);
    if (ReadUpTo(file, palette, PcxPaletteBytes) != PcxPaletteBytes) return false;
    const std::span<uint8_t, PcxPaletteBytes> bytes(palette, PcxPaletteBytes);
    PcxPaletteToDac(bytes, bytes);
    SetDacBlock(block);
    return true;
}

// The encoded data is everything between the header and the marker. Its
// length is taken whole: a noisy 320x200 picture can need up to 128000 bytes,
// and cutting the length to 16 bits, as the game once did, would decode
// garbage. A file whose data would end before it begins reads short.
void LoadPixels(DosHandle file, const PcxHeader& header, BufferSegment target) {
    const uint32_t size = FileSize(file);
    if (size < PcxHeaderBytes + PcxTrailerBytes) RunError(DiskReadError);
    const uint32_t length = size - PcxHeaderBytes - PcxTrailerBytes;
    const uint16_t block = length != 0 ? HeapAllocate(length) : 0;
    Check(DosSeek(file, PcxHeaderBytes));
    if (length != 0) ReadExactly(file, MemoryAt(block), length);
    Check(DosClose(file));

    const std::span<const uint8_t> encoded(block != 0 ? MemoryAt(block) : nullptr, length);
    const uint32_t written = DecodePcx(encoded, header.lines, header.bytesPerLine,
                                       std::span<uint8_t>(BufferBytes(target), PictureBytes));
    if (target == VgaScreen && written != 0) DisplayWritten(written);
    if (block != 0) DosFree(block);
}

}  // namespace

void LoadPcx(std::string_view fileName, BufferSegment target) {
    // The heap's real free figure, before the file is even opened.
    if (DosFreeMemory() < PcxMemoryGuard) return;

    DosHandle file = 0;
    Check(DosOpen(fileName, DosAccess::Read, file));
    std::array<uint8_t, PcxHeaderBytes> header{};
    const uint32_t got = ReadUpTo(file, header.data(), PcxHeaderBytes);
    const auto parsed = ReadPcxHeader(std::span<const uint8_t>(header).first(got));
    if (!parsed || !LoadPalette(file)) {
        Check(DosClose(file));
        return;
    }
    LoadPixels(file, *parsed, target);
}
