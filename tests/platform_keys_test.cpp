// SPDX-License-Identifier: MIT
// Key bytes from the host to the routine on vector 9: only at poll points,
// one keyboard interrupt each, with port 60h holding the byte; the BIOS's
// own routine and its type-ahead buffer; releasing and quitting.
#include <vector>

#include "support/platform_machine.h"

namespace {

std::vector<uint8_t> received;

void Recorder() {
    received.push_back(PortIn(0x60));
    uint8_t v = PortIn(0x61);
    PortOut(0x61, v | 0x80);
    PortOut(0x61, v);
    PortOut(0x20, 0x20);
}

class Keys : public PlatformMachine {
  protected:
    void SetUp() override {
        PlatformMachine::SetUp();
        Start();
        received.clear();
        FarPointer p = RoutineAddress(Recorder);
        Registers r;
        r.ax = 0x2509;
        r.ds = p.segment;
        r.dx = p.offset;
        Interrupt(0x21, r);
    }
};

TEST_F(Keys, BytesReachTheHandlerOnlyAtPollPointsInOrder) {
    QueueKeyByte(0x1E);
    QueueKeyByte(0x9E);
    // Machine time passing, display writes and port traffic deliver nothing.
    AdvanceMachineTime(50'000'000);
    DisplayWritten(64000);
    PortIn(0x3DA);
    EXPECT_TRUE(received.empty());
    uint64_t polls = PollPointCount();
    PollPoint();
    EXPECT_EQ(PollPointCount(), polls + 1);
    EXPECT_EQ(received, (std::vector<uint8_t>{0x1E, 0x9E}));
    EXPECT_EQ(EndOfInterruptCount(), 2u);
    // Delay is a poll point and delivers first.
    QueueKeyByte(0x01);
    Delay(0);
    EXPECT_EQ(received.back(), 0x01);
    EXPECT_EQ(KeyInterruptCount(), 3u);
}

TEST_F(Keys, ExtendedKeysComeWithE0AndAreReleasedWhenTheHostLetsGoOfAll) {
    HostKey(0x48, true, true);   // cursor Up
    HostKey(0x38, false, true);  // left Alt
    HostKey(0x1D, true, true);   // right Ctrl
    PollPoint();
    EXPECT_EQ(received, (std::vector<uint8_t>{0xE0, 0x48, 0x38, 0xE0, 0x1D}));
    received.clear();
    HostKey(0x38, false, false);
    ReleaseAllKeys();  // the window lost the focus
    PollPoint();
    EXPECT_EQ(received, (std::vector<uint8_t>{0xB8, 0xE0, 0x9D, 0xE0, 0xC8}));
    received.clear();
    ReleaseAllKeys();  // nothing held any more
    PollPoint();
    EXPECT_TRUE(received.empty());
}

TEST_F(Keys, QuitHoldsAltAndXEvenWhenTheWindowThenLetsGoOfItsKeys) {
    EXPECT_FALSE(QuitRequested());
    HostKey(0x4B, true, true);
    RequestQuit();
    RequestQuit();  // once only
    ReleaseAllKeys();
    PollPoint();
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(received, (std::vector<uint8_t>{0xE0, 0x4B, 0x38, 0x2D, 0xE0, 0xCB}));
}

TEST_F(Keys, ARoutineThatPollsInsideTheInterruptGetsNoNestedOne) {
    static int depth = 0, maxDepth = 0;
    auto nested = [] {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        PollPoint();
        --depth;
    };
    FarPointer p = RoutineAddress(nested);
    Registers r;
    r.ax = 0x2509;
    r.ds = p.segment;
    r.dx = p.offset;
    Interrupt(0x21, r);
    QueueKeyByte(1);
    QueueKeyByte(2);
    QueueKeyByte(3);
    PollPoint();
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(QueuedKeyBytes(), 0u);
}

TEST_F(Keys, RoutineAddressesAreStableFarPointersInTheCodeSegment) {
    FarPointer a = RoutineAddress(Recorder);
    EXPECT_EQ(a.segment, CodeSegment);
    EXPECT_EQ(RoutineAddress(Recorder), a);
    EXPECT_EQ(RoutineAt(a), Recorder);
    EXPECT_EQ(RoutineAt(FarPointer{1, CodeSegment}), nullptr);
}

// The BIOS routine (vector 9 at power-on) files plain characters.
TEST_F(PlatformMachine, BiosRoutineFilesPlainCharactersInTheTypeAheadBuffer) {
    Start();
    const uint8_t bytes[] = {0x1E, 0x9E,              // a
                             0x2A, 0x1E, 0x9E, 0xAA,  // Shift+A
                             0xE0, 0x48, 0xE0, 0xC8,  // cursor Up: no character
                             0x38, 0x2D, 0xAD, 0xB8,  // Alt+X: no character
                             0x1C, 0x9C};             // Enter
    for (uint8_t b : bytes) QueueKeyByte(b);
    PollPoint();
    uint16_t head = ReadWord(BiosDataSegment, BdaKeyboardHead);
    uint16_t tail = ReadWord(BiosDataSegment, BdaKeyboardTail);
    std::vector<uint16_t> words;
    for (uint16_t at = head; at != tail; at = static_cast<uint16_t>(at + 2))
        words.push_back(ReadWord(BiosDataSegment, at));
    EXPECT_EQ(words, (std::vector<uint16_t>{0x1E61, 0x1E41, 0x1C0D}));
    // Full after 15 words: the 16th slot keeps head and tail apart.
    for (int i = 0; i < 20; ++i) {
        QueueKeyByte(0x39);
        QueueKeyByte(0xB9);
    }
    PollPoint();
    head = ReadWord(BiosDataSegment, BdaKeyboardHead);
    tail = ReadWord(BiosDataSegment, BdaKeyboardTail);
    EXPECT_EQ((tail + 32 - head) % 32, 30);
}

}  // namespace
