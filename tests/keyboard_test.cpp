// SPDX-License-Identifier: MIT
// The keyboard handler on vector 9 and KeyState, on a headless machine: the
// rule for every byte, the E0h prefix's consequences, poll points, and the
// way the handler leaves the machine as it found it.
#include "program/keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "host/headless/headless.h"
#include "pc/bus/ports.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

MachineOptions HeadlessOptions() {
    MachineOptions options;
    options.frameCostMs = 0;
    return options;
}

std::unique_ptr<Host> NewHeadlessHost() {
    std::string error;
    auto host = CreateHeadlessHost(HostOptions{}, error);
    EXPECT_TRUE(host) << error;
    return host;
}

FarPointer Vector9() {
    Registers r;
    r.ax = 0x3509;
    Interrupt(0x21, r);
    return FarPointer{r.bx, r.es};
}

void SetVector9(FarPointer p) {
    Registers r;
    r.ax = 0x2509;
    r.ds = p.segment;
    r.dx = p.offset;
    Interrupt(0x21, r);
}

uint16_t BiosWord(uint16_t offset) {
    const uint8_t* p = MemoryAt(BiosDataSegment, offset);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void SetBiosWord(uint16_t offset, uint16_t value) {
    uint8_t* p = MemoryAt(BiosDataSegment, offset);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

std::array<uint8_t, 128> Snapshot() {
    std::array<uint8_t, 128> s{};
    for (int i = 0; i < 128; ++i) s[i] = KeyState[i];
    return s;
}

// A stand-in for a previous owner of vector 9, so that a restore is visible.
void PreviousHandler() {}

class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const MachineOptions options = HeadlessOptions();
        MachineStart(options, NewHeadlessHost());
        ASSERT_TRUE(MachineRunning());
    }
    void TearDown() override {
        RemoveKeyHandler();
        for (int i = 0; i < 128; ++i) KeyState[i] = 0;
        MachineStop();
    }
    // Sends bytes as the keyboard would and lets them in at a poll point.
    static void Deliver(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) QueueKeyByte(b);
        PollPoint();
    }
};

TEST_F(KeyboardTest, InstallEmptiesTypeAheadClearsTableAndTakesVector9) {
    SetBiosWord(0x1A, 0x0024);
    SetBiosWord(0x1C, 0x0030);
    for (int i = 0; i < 128; ++i) KeyState[i] = 1;  // leftovers of a previous run

    InstallKeyHandler();

    EXPECT_TRUE(KeyHandlerInstalled());
    EXPECT_EQ(BiosWord(0x1A), 0x0030);
    EXPECT_EQ(BiosWord(0x1C), 0x0030);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(KeyState[i], 0) << "entry " << i;
    EXPECT_EQ(Vector9(), RoutineAddress(KeyHandler));
}

TEST_F(KeyboardTest, EveryByteSetsOrClearsTheEntryOfItsLowSevenBitsOnly) {
    InstallKeyHandler();
    for (int b = 0; b <= 0xFF; ++b) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        const int entry = b & 0x7F;
        const bool make = b <= 0x7F;
        // Put the entry in the opposite state first, so each byte must act.
        Deliver({static_cast<uint8_t>(b ^ 0x80)});
        ASSERT_EQ(KeyState[entry], make ? 0 : 1);
        const auto before = Snapshot();

        Deliver({static_cast<uint8_t>(b)});

        auto expected = before;
        expected[entry] = make ? 1 : 0;
        EXPECT_EQ(Snapshot(), expected);
    }
}

TEST_F(KeyboardTest, EachByteIsAcknowledgedAndEndsItsInterrupt) {
    InstallKeyHandler();
    PortOut(0x61, 0x0C);
    const uint32_t eoi = EndOfInterruptCount();
    Deliver({0x1E, 0x9E, 0xE0});
    EXPECT_EQ(EndOfInterruptCount(), eoi + 3);
    EXPECT_EQ(PortIn(0x61), 0x0C) << "the acknowledge pulse puts bit 7 back";
}

TEST_F(KeyboardTest, ExtendedKeysDriveTheSameEntriesAsTheirTwins) {
    struct Case {
        const char* key;
        uint8_t make;
        uint8_t entry;
    };
    // Each is sent with E0h first, as the cursor block and the right-hand
    // keys are.
    const Case cases[] = {
        {"cursor Up", 0x48, 72},    {"cursor Left", 0x4B, 75}, {"cursor Right", 0x4D, 77},
        {"cursor Down", 0x50, 80},  {"right Alt", 0x38, 56},   {"right Ctrl", 0x1D, 29},
        {"keypad Enter", 0x1C, 28}, {"keypad /", 0x35, 53},    {"fake shift", 0x2A, 42},
    };
    InstallKeyHandler();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Deliver({0xE0, c.make});
        EXPECT_TRUE(KeyHeld(c.entry));
        Deliver({0xE0, static_cast<uint8_t>(c.make | 0x80)});
        EXPECT_FALSE(KeyHeld(c.entry));
    }
}

TEST_F(KeyboardTest, KeypadArrowsSteerLikeTheCursorBlock) {
    InstallKeyHandler();
    HostKey(0x4B, /*extended=*/true, true);  // cursor Left
    EXPECT_TRUE(KeyHeld(Scan::Left));
    HostKey(0x4B, /*extended=*/true, false);
    Delay(1);  // the game tests again a moment later
    EXPECT_FALSE(KeyHeld(Scan::Left));
    HostKey(0x4D, /*extended=*/false, true);  // keypad 6
    EXPECT_TRUE(KeyHeld(Scan::Right));
    HostKey(0x38, /*extended=*/true, true);  // right Alt, with X: the way out
    HostKey(0x2D, false, true);
    EXPECT_TRUE(KeyHeld(Scan::Alt));
    EXPECT_TRUE(KeyHeld(Scan::X));
}

TEST_F(KeyboardTest, PrefixByteClearsEntry96) {
    InstallKeyHandler();
    Deliver({0x60});
    ASSERT_EQ(KeyState[96], 1);
    const auto before = Snapshot();
    Deliver({0xE0});
    auto expected = before;
    expected[96] = 0;
    EXPECT_EQ(Snapshot(), expected);
}

TEST_F(KeyboardTest, ReleaseOfAKeyNeverPressedChangesNothing) {
    InstallKeyHandler();
    Deliver({0x1E});  // A down, as a neighbour that must stay down
    const auto before = Snapshot();
    Deliver({0x9F});  // S up, never seen down
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(KeyState[0x1F], 0);
}

TEST_F(KeyboardTest, BytesReachTheTableOnlyAtPollPoints) {
    InstallKeyHandler();
    QueueKeyByte(0x01);
    EXPECT_EQ(KeyState[Scan::Esc], 0) << "no poll point yet";
    EXPECT_TRUE(KeyHeld(Scan::Esc)) << "the held test polls first";

    QueueKeyByte(0x81);
    EXPECT_EQ(KeyState[Scan::Esc], 1);
    Delay(0);
    EXPECT_EQ(KeyState[Scan::Esc], 0) << "Delay is a poll point, even for 0 ms";

    QueueKeyByte(0x39);
    PollPoint();
    EXPECT_EQ(KeyState[Scan::Space], 1);
}

TEST_F(KeyboardTest, AKeyTappedBetweenTwoPollsLeavesNoTrace) {
    InstallKeyHandler();
    QueueKeyByte(0x15);
    QueueKeyByte(0x95);
    EXPECT_FALSE(KeyHeld(Scan::Y));
}

TEST_F(KeyboardTest, RemoveRestoresTheVectorOnceAndEmptiesTypeAhead) {
    const FarPointer previous = RoutineAddress(PreviousHandler);
    SetVector9(previous);
    InstallKeyHandler();
    Deliver({0x1C});
    SetBiosWord(0x1A, 0x0026);  // something crept into the BIOS buffer
    SetBiosWord(0x1C, 0x002A);

    RemoveKeyHandler();

    EXPECT_FALSE(KeyHandlerInstalled());
    EXPECT_EQ(Vector9(), previous);
    EXPECT_EQ(BiosWord(0x1A), 0x002A);
    EXPECT_EQ(KeyState[Scan::Enter], 1) << "the table is left as it stands";

    // A second removal (the exit procedure after the farewell) does nothing.
    const FarPointer later{0x1234, 0x5678};
    SetVector9(later);
    SetBiosWord(0x1A, 0x0020);
    RemoveKeyHandler();
    EXPECT_EQ(Vector9(), later);
    EXPECT_EQ(BiosWord(0x1A), 0x0020);
}

// What the last exit procedure saw: it was added before InstallKeyHandler,
// so it runs after the keyboard's own exit procedure.
FarPointer SeenVector;
uint16_t SeenHead = 0, SeenTail = 0;
FarPointer MarkerVector{0x4321, 0x1111};

void RecordAtExit() {
    SeenVector = Vector9();
    SeenHead = BiosWord(0x1A);
    SeenTail = BiosWord(0x1C);
}

void StopOnRunError() {
    SetVector9(RoutineAddress(PreviousHandler));
    AddExitProcedure(RecordAtExit);
    InstallKeyHandler();
    SetBiosWord(0x1C, 0x0034);
    RunError(2);
}

void FarewellThenExit() {
    AddExitProcedure(RecordAtExit);
    InstallKeyHandler();
    RemoveKeyHandler();
    SetVector9(MarkerVector);  // must survive: the keyboard was restored already
    DosExit(0);
}

TEST(KeyboardExit, AStopOnARunTimeErrorRestoresTheKeyboard) {
    SeenVector = {};
    const MachineOptions options = HeadlessOptions();
    EXPECT_EQ(RunProgram(options, NewHeadlessHost(), StopOnRunError), 2);
    EXPECT_EQ(SeenVector, RoutineAddress(PreviousHandler));
    EXPECT_EQ(SeenHead, 0x0034);
    EXPECT_EQ(SeenTail, 0x0034);
    EXPECT_FALSE(KeyHandlerInstalled());
}

TEST(KeyboardExit, TheFarewellsRestoreIsTheOnlyOne) {
    SeenVector = {};
    const MachineOptions options = HeadlessOptions();
    EXPECT_EQ(RunProgram(options, NewHeadlessHost(), FarewellThenExit), 0);
    EXPECT_EQ(SeenVector, MarkerVector);
}

}  // namespace
