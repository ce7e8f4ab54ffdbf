// SPDX-License-Identifier: MIT
// The DOS heap: whole paragraphs of conventional memory below A000h, handed
// out first fit from the bottom, with neighbours merged again when freed.
// Free memory is a real figure: the sum of the free blocks.
#include <algorithm>
#include <array>

#include "pc/machine_internal.h"

namespace {

struct HeapBlock {
    uint16_t segment = 0;
    uint32_t paragraphs = 0;
    bool used = false;
};

// Blocks in address order; together they cover the heap without gaps.
constexpr size_t MaxHeapBlocks = 128;
std::array<HeapBlock, MaxHeapBlocks> Blocks;
size_t BlockCount = 0;

void InsertBlock(size_t at, HeapBlock block) {
    std::copy_backward(Blocks.begin() + at, Blocks.begin() + BlockCount,
                       Blocks.begin() + BlockCount + 1);
    Blocks[at] = block;
    ++BlockCount;
}

void EraseBlock(size_t at) {
    std::copy(Blocks.begin() + at + 1, Blocks.begin() + BlockCount, Blocks.begin() + at);
    --BlockCount;
}

}  // namespace

void ResetHeap(uint32_t freeKiB) {
    freeKiB = std::min(freeKiB, MaxFreeMemoryKiB);
    uint32_t paragraphs = freeKiB * 64;
    BlockCount = 0;
    if (paragraphs > 0) {
        Blocks[0] = HeapBlock{static_cast<uint16_t>(VgaSegment - paragraphs), paragraphs, false};
        BlockCount = 1;
    }
}

uint16_t DosAllocate(uint32_t bytes) {
    if (bytes == 0 || bytes > MemorySize) return 0;
    uint32_t paragraphs = (bytes + 15) / 16;
    for (size_t i = 0; i < BlockCount; ++i) {
        HeapBlock& b = Blocks[i];
        if (b.used || b.paragraphs < paragraphs) continue;
        if (b.paragraphs > paragraphs) {
            if (BlockCount == MaxHeapBlocks) return 0;
            HeapBlock rest{static_cast<uint16_t>(b.segment + paragraphs), b.paragraphs - paragraphs,
                           false};
            b.paragraphs = paragraphs;
            InsertBlock(i + 1, rest);
        }
        Blocks[i].used = true;
        return Blocks[i].segment;
    }
    return 0;
}

void DosFree(uint16_t segment) {
    size_t i = 0;
    while (i < BlockCount && !(Blocks[i].used && Blocks[i].segment == segment)) ++i;
    // Freeing what was never handed out (or twice) is the run time's
    // "invalid pointer operation".
    if (i == BlockCount) RunError(InvalidPointerError);
    Blocks[i].used = false;
    if (i + 1 < BlockCount && !Blocks[i + 1].used) {
        Blocks[i].paragraphs += Blocks[i + 1].paragraphs;
        EraseBlock(i + 1);
    }
    if (i > 0 && !Blocks[i - 1].used) {
        Blocks[i - 1].paragraphs += Blocks[i].paragraphs;
        EraseBlock(i);
    }
}

uint32_t DosFreeMemory() {
    uint32_t total = 0;
    for (size_t i = 0; i < BlockCount; ++i)
        if (!Blocks[i].used) total += Blocks[i].paragraphs * 16;
    return total;
}

uint16_t HeapAllocate(uint32_t bytes, CodeLocation where) {
    uint16_t segment = DosAllocate(bytes);
    if (segment == 0) RunError(HeapOverflowError, where);
    return segment;
}
