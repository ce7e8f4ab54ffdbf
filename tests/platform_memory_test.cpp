// SPDX-License-Identifier: MIT
// The address space at power-on, the DOS heap and its free figure, and the
// exit path of a program (exit procedures, the run-time error report).
#include <cstring>
#include <string>
#include <vector>

#include "pc/video/rom_font.h"
#include "support/platform_machine.h"

namespace {

using Memory = PlatformMachine;

TEST_F(Memory, PowerOnHasTheBiosKeyboardOnVector9AndAnEmptyTypeAhead) {
    Start();
    Registers r;
    // Function 35h of interrupt 21h takes the vector number in AL and answers in ES:BX, so the
    // offset is read from bx and the segment from es.
    r.ax = 0x3509;
    Interrupt(0x21, r);
    EXPECT_EQ((FarPointer{r.bx, r.es}), BiosKeyboardEntry);
    EXPECT_EQ(ReadWord(BiosDataSegment, BdaKeyboardHead),
              ReadWord(BiosDataSegment, BdaKeyboardTail));
    EXPECT_EQ(CurrentVideoMode(), VideoMode::Text);
}

TEST_F(Memory, FontInformationPointsIntoTheVideoRomAtTheBuiltInShapes) {
    Start();
    struct Case {
        uint8_t bh;
        const uint8_t* shapes;
        size_t bytes;
    };
    // BH 3 and BH 4 share one 8x8 table: 128 shapes of 8 bytes fill 0x400 bytes, so BH 4 has to
    // point at character 128.
    const Case cases[] = {{6, RomFont8x16Data, sizeof RomFont8x16Data},
                          {3, RomFont8x8Data, sizeof RomFont8x8Data},
                          {4, RomFont8x8Data + 0x400, 0x400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.bh});
        Registers r;
        r.ax = 0x1130;
        // The selector travels in the high byte of bx (3 becomes 0x0300), and the answer comes
        // back in ES:BP.
        r.bx = static_cast<uint16_t>(c.bh << 8);
        Interrupt(0x10, r);
        EXPECT_EQ(r.es, VideoRomSegment);
        EXPECT_EQ(std::memcmp(MemoryAt(r.es, r.bp), c.shapes, c.bytes), 0);
    }
}

TEST_F(Memory, StaticDataIsZeroedParagraphAlignedAndDistinct) {
    Start();
    FarPointer a = StaticData(5);
    FarPointer b = StaticData(768);
    EXPECT_EQ(a.segment, DataSegment);
    EXPECT_EQ(a.offset % 16, 0);
    // The 5 bytes take up a whole 16-byte paragraph, so the next block begins exactly one
    // paragraph later.
    EXPECT_EQ(b.offset, a.offset + 16);
    std::vector<uint8_t> zero(768, 0);
    EXPECT_EQ(std::memcmp(MemoryAt(b), zero.data(), zero.size()), 0);
}

TEST_F(Memory, FreeMemoryIsWhatMemSetsAndTheSumOfTheFreeBlocks) {
    for (uint32_t kib : {0u, 200u, 512u, MaxFreeMemoryKiB}) {
        SCOPED_TRACE(kib);
        MachineOptions o;
        o.memKiB = kib;
        Start(o);
        EXPECT_EQ(DosFreeMemory(), kib * 1024);
        // Each size needs a machine of its own, so this one is stopped before the next Start.
        MachineStop();
    }
    MachineOptions o;
    o.memKiB = 512;
    Start(o);
    uint16_t a = DosAllocate(64000);
    uint16_t b = DosAllocate(4096);
    uint16_t c = DosAllocate(1);  // one paragraph
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_NE(c, 0);
    // Segments count paragraphs of 16 bytes: 64000 / 16 = 4000 and 4096 / 16 = 256, which leaves
    // no room for a header between blocks.
    EXPECT_EQ(b, a + 4000);  // first fit from the bottom, whole paragraphs
    EXPECT_EQ(c, b + 256);
    EXPECT_EQ(DosFreeMemory(), 512u * 1024 - 64000 - 4096 - 16);
    // A hole in the middle is free memory too, and is found again first.
    DosFree(b);
    EXPECT_EQ(DosFreeMemory(), 512u * 1024 - 64000 - 16);
    EXPECT_EQ(DosAllocate(4096), b);
    // Everything back: one block of the whole size again.
    DosFree(a);
    DosFree(b);
    DosFree(c);
    EXPECT_EQ(DosFreeMemory(), 512u * 1024);
    // The free figure is only a sum and would look the same for three separate holes; a single
    // request for all 524288 bytes succeeds only if the neighbours were joined.
    EXPECT_NE(DosAllocate(512u * 1024), 0);
}

TEST_F(Memory, BlocksEndBelowTheDisplayMemory) {
    Start();
    uint16_t last = 0;
    while (uint16_t s = DosAllocate(64000)) last = s;
    // Segment times 16 is the linear address, so the left side is the first byte after the last
    // block. It may equal the start of display memory but not pass it.
    EXPECT_LE(uint32_t{last} * 16 + 64000, uint32_t{VgaSegment} * 16);
    EXPECT_EQ(DosAllocate(DosFreeMemory() + 1), 0);
}

// ---------------------------------------------------------------------------
// The exit path.

std::vector<int> order;
void First() {
    order.push_back(1);
}
void Second() {
    order.push_back(2);
}
// Calls DosExit while the exit procedures are already running, so its 9 competes with the code
// that began the exit.
void ExitsAgain() {
    order.push_back(3);
    DosExit(9);
}

TEST_F(Memory, ExitProceduresRunLastAddedFirstEachOnceWithTheExitCode) {
    order.clear();
    int code = Run([] {
        AddExitProcedure(First);
        AddExitProcedure(Second);
        AddExitProcedure(Second);  // added twice, runs once
        DosExit(7);
    });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));

    // One that ends the program itself: the rest still run, its code stands.
    order.clear();
    code = Run([] {
        AddExitProcedure(First);
        AddExitProcedure(ExitsAgain);
        DosExit(7);
    });
    EXPECT_EQ(code, 9);
    // First was added earlier and so runs later; its 1 shows that the chain went on after the
    // nested DosExit.
    EXPECT_EQ(order, (std::vector<int>{3, 1}));

    // Returning from the program is exit code 0, with the procedures run.
    order.clear();
    EXPECT_EQ(Run([] { AddExitProcedure(First); }), 0);
    EXPECT_EQ(order, (std::vector<int>{1}));
}

TEST_F(Memory, OutOfHeapIsRuntimeError203ReportedAfterTheExitProcedures) {
    order.clear();
    mirror_.clear();
    int code = Run([] {
        AddExitProcedure(First);
        // DosAllocate answers 0 when nothing fits, so this loop ends with no block of 60000 left
        // and the HeapAllocate after it must fail.
        while (DosAllocate(60000)) {
        }
        HeapAllocate(60000);
        order.push_back(99);  // never reached
    });
    EXPECT_EQ(code, 203);
    EXPECT_EQ(order, (std::vector<int>{1}));
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(mirror_.rfind("Runtime error 203 at ", 0), 0u) << mirror_;
    EXPECT_EQ(mirror_.size(), std::string("Runtime error 203 at SSSS:OOOO.\n").size()) << mirror_;
}

TEST_F(Memory, FreeingABlockThatWasNotHandedOutIsRuntimeError204) {
    EXPECT_EQ(Run([] { DosFree(0x5000); }), 204);
    EXPECT_EQ(Run([] {
                  uint16_t s = DosAllocate(100);
                  DosFree(s);
                  // The first free is valid, so the 204 comes from giving the same segment back
                  // twice.
                  DosFree(s);
              }),
              204);
}

TEST(RunErrorText, NamesTheSourceFileAndLineStably) {
    CodeLocation here = CodeLocation::Current();
    std::string text = RunErrorText(2, here);
    char expected[32];
    std::snprintf(expected, sizeof expected, ":%04X.", static_cast<unsigned>(here.line));
    EXPECT_EQ(text.rfind("Runtime error 2 at ", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 6), expected);
    EXPECT_EQ(text, RunErrorText(2, here));
}

}  // namespace
