// SPDX-License-Identifier: MIT
// The DOS heap: whole paragraphs of conventional memory below A000h, handed
// out first fit from the bottom, with neighbours merged again when freed.
// Free memory is a real figure: the sum of the free blocks.
#include "pc/bus/heap.h"

#include <algorithm>
#include <array>

#include "pc/machine.h"
#include "pc/pc.h"

namespace {

struct HeapBlock {
    uint16_t segment = 0;
    uint32_t paragraphs = 0;
    bool used = false;
};

// Blocks in address order; together they cover the heap without gaps.
constexpr size_t MaxHeapBlocks = 128;
struct HeapState {
    std::array<HeapBlock, MaxHeapBlocks> blocks{};
    size_t blockCount = 0;
};
HeapState Heap;

void InsertBlock(size_t at, HeapBlock block) {
    std::copy_backward(Heap.blocks.begin() + at, Heap.blocks.begin() + Heap.blockCount,
                       Heap.blocks.begin() + Heap.blockCount + 1);
    Heap.blocks[at] = block;
    ++Heap.blockCount;
}

void EraseBlock(size_t at) {
    std::copy(Heap.blocks.begin() + at + 1, Heap.blocks.begin() + Heap.blockCount,
              Heap.blocks.begin() + at);
    --Heap.blockCount;
}

}  // namespace

void ResetHeap(uint32_t freeKiB) {
    freeKiB = std::min(freeKiB, MaxFreeMemoryKiB);
    uint32_t paragraphs = freeKiB * 64;
    Heap = HeapState{};
    if (paragraphs > 0) {
        Heap.blocks[0] =
            HeapBlock{static_cast<uint16_t>(VgaSegment - paragraphs), paragraphs, false};
        Heap.blockCount = 1;
    }
}

uint16_t DosAllocate(uint32_t bytes) {
    if (bytes == 0 || bytes > MemorySize) return 0;
    uint32_t paragraphs = (bytes + 15) / 16;
    for (size_t i = 0; i < Heap.blockCount; ++i) {
        HeapBlock& b = Heap.blocks[i];
        if (b.used || b.paragraphs < paragraphs) continue;
        if (b.paragraphs > paragraphs) {
            if (Heap.blockCount == MaxHeapBlocks) return 0;
            HeapBlock rest{static_cast<uint16_t>(b.segment + paragraphs), b.paragraphs - paragraphs,
                           false};
            b.paragraphs = paragraphs;
            InsertBlock(i + 1, rest);
        }
        Heap.blocks[i].used = true;
        return Heap.blocks[i].segment;
    }
    return 0;
}

void DosFree(uint16_t segment) {
    size_t i = 0;
    while (i < Heap.blockCount && !(Heap.blocks[i].used && Heap.blocks[i].segment == segment)) ++i;
    // Freeing what was never handed out (or twice) is the run time's
    // "invalid pointer operation".
    if (i == Heap.blockCount) RunError(InvalidPointerError);
    Heap.blocks[i].used = false;
    if (i + 1 < Heap.blockCount && !Heap.blocks[i + 1].used) {
        Heap.blocks[i].paragraphs += Heap.blocks[i + 1].paragraphs;
        EraseBlock(i + 1);
    }
    if (i > 0 && !Heap.blocks[i - 1].used) {
        Heap.blocks[i - 1].paragraphs += Heap.blocks[i].paragraphs;
        EraseBlock(i);
    }
}

uint32_t DosFreeMemory() {
    uint32_t total = 0;
    for (size_t i = 0; i < Heap.blockCount; ++i)
        if (!Heap.blocks[i].used) total += Heap.blocks[i].paragraphs * 16;
    return total;
}

uint16_t HeapAllocate(uint32_t bytes, CodeLocation where) {
    uint16_t segment = DosAllocate(bytes);
    if (segment == 0) RunError(HeapOverflowError, where);
    return segment;
}
