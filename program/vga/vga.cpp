// SPDX-License-Identifier: MIT
// The picture format, the off-screen buffers and the pixel operations.
//
// A buffer is a real-mode segment; its 64000 bytes live in the machine's
// memory, so the whole-buffer operations are single block moves on the host
// bytes, as the word moves of the original were. Every write that lands in
// display memory is announced to the machine once per operation: that is how
// the machine charges the time a period PC spent writing video memory and how
// the window learns that the picture changed.
#include "program/vga/vga.h"

#include <cstring>

#include "pc/pc.h"

uint16_t RowOffset[200];
BufferSegment DrawBuffer = 0;

namespace {

constexpr uint16_t InputStatus1Port = 0x3DA;
constexpr uint8_t VerticalRetraceBit = 0x08;

// Host pointer to `count` bytes at segment:offset when they are contiguous in
// the machine's memory (no wrap at the end of the segment or of the 1 MiB
// space); nullptr otherwise. Buffers in range always take the fast path.
uint8_t* Contiguous(uint16_t segment, uint16_t offset, uint32_t count) {
    const uint32_t linear = (uint32_t{segment} << 4) + offset;
    if (uint32_t{offset} + count > 0x10000 || linear + count > MemorySize) return nullptr;
    return MemoryAt(segment, offset);
}

void FillBytes(uint16_t segment, uint16_t offset, uint32_t count, uint8_t value) {
    if (uint8_t* p = Contiguous(segment, offset, count)) {
        std::memset(p, value, count);
        return;
    }
    for (uint32_t k = 0; k < count; ++k)
        *MemoryAt(segment, static_cast<uint16_t>(offset + k)) = value;
}

void MoveBytes(uint16_t source, uint16_t destination, uint16_t offset, uint32_t count) {
    if (source == destination) return;
    uint8_t* from = Contiguous(source, offset, count);
    uint8_t* to = Contiguous(destination, offset, count);
    if (from && to) {
        std::memmove(to, from, count);
        return;
    }
    for (uint32_t k = 0; k < count; ++k) {
        const auto at = static_cast<uint16_t>(offset + k);
        *MemoryAt(destination, at) = *MemoryAt(source, at);
    }
}

void Written(BufferSegment buffer, uint32_t bytes) {
    if (buffer == VgaScreen && bytes != 0) DisplayWritten(bytes);
}

// Row start of y. Callers keep y in 0..199; a row past the table is placed
// where y * 320 would put it inside the segment rather than read beyond it.
uint16_t RowStart(uint16_t y) {
    return y < 200 ? RowOffset[y] : static_cast<uint16_t>(y * 320u);
}

void SetVideoMode(uint8_t mode) {
    Registers r;
    r.ax = mode;
    Interrupt(0x10, r);
}

}  // namespace

void VgaLoad() {
    DrawBuffer = 0;
    for (uint16_t& o : RowOffset) o = 0;
    for (uint8_t& c : SavedPalette) c = 0;
}

void InitGraphics() {
    for (uint16_t y = 0; y < 200; ++y) RowOffset[y] = static_cast<uint16_t>(y * 320);
}

void SetGraphicsMode() {
    SetVideoMode(0x13);
}

void SetTextMode() {
    SetVideoMode(0x03);
}

// The segment is the whole handle here: blocks start at offset 0, so it is
// also what the heap wants back.
void AllocDrawBuffer() {
    DrawBuffer = HeapAllocate(PictureBytes);
}

void FreeDrawBuffer() {
    if (DrawBuffer == 0) return;
    DosFree(DrawBuffer);
    DrawBuffer = 0;
}

uint8_t* BufferBytes(BufferSegment buffer) {
    return MemoryAt(buffer, 0);
}

void ClearBuffer(BufferSegment buffer, uint8_t colour) {
    FillBytes(buffer, 0, PictureBytes, colour);
    Written(buffer, PictureBytes);
}

void CopyBuffer(BufferSegment source, BufferSegment destination) {
    MoveBytes(source, destination, 0, PictureBytes);
    Written(destination, PictureBytes);
}

void CopyBytes(BufferSegment source, BufferSegment destination, uint16_t offset, uint16_t count) {
    MoveBytes(source, destination, offset, count);
    Written(destination, count);
}

void PutPixel(uint16_t x, uint16_t y, uint8_t colour, BufferSegment buffer) {
    *MemoryAt(buffer, static_cast<uint16_t>(RowStart(y) + x)) = colour;
    Written(buffer, 1);
}

uint8_t GetPixel(uint16_t x, uint16_t y, BufferSegment buffer) {
    return *MemoryAt(buffer, static_cast<uint16_t>(RowStart(y) + x));
}

// The original wrote one odd leading byte and then words; the bytes that
// result are those of a plain fill of x2 - x1 bytes, which is what we do.
// The start is y * 256 + y * 64 + x1, not taken from RowOffset. A span with
// x2 <= x1 writes nothing (no caller passes x2 < x1).
void FillSpan(uint16_t x1, uint16_t x2, uint16_t y, uint8_t colour, BufferSegment buffer) {
    if (x2 <= x1) return;
    const uint32_t count = x2 - x1;
    const auto start = static_cast<uint16_t>((y << 8) + (y << 6) + x1);
    FillBytes(buffer, start, count, colour);
    Written(buffer, count);
}

// Returns at the start of the next vertical retrace: first out of a retrace
// already under way, then into the next one. No time-out, as on the VGA.
void WaitRetrace() {
    PollPoint();
    while (PortIn(InputStatus1Port) & VerticalRetraceBit) {
    }
    while (!(PortIn(InputStatus1Port) & VerticalRetraceBit)) {
    }
}
