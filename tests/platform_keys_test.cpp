// SPDX-License-Identifier: MIT
// Key bytes from the host to the routine on vector 9: only at poll points,
// one keyboard interrupt each, with port 60h holding the byte; the BIOS's
// own routine and its type-ahead buffer; releasing and quitting.
#include <memory>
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

// The game a moment later, testing every key of its table.
void LookAtEveryKey() {
    Delay(1);
    for (uint8_t scan = 0; scan < 128; ++scan) KeyPollPoint(scan);
}

TEST_F(Keys, ExtendedKeysComeWithE0AndAreReleasedWhenTheHostLetsGoOfAll) {
    HostKey(0x48, true, true);   // cursor Up
    HostKey(0x38, false, true);  // left Alt
    HostKey(0x1D, true, true);   // right Ctrl
    LookAtEveryKey();
    EXPECT_EQ(received, (std::vector<uint8_t>{0xE0, 0x48, 0x38, 0xE0, 0x1D}));
    received.clear();
    HostKey(0x38, false, false);
    ReleaseAllKeys();  // the window lost the focus
    LookAtEveryKey();
    EXPECT_EQ(received, (std::vector<uint8_t>{0xB8, 0xE0, 0x9D, 0xE0, 0xC8}));
    received.clear();
    ReleaseAllKeys();  // nothing held any more
    LookAtEveryKey();
    EXPECT_TRUE(received.empty());
}

TEST_F(Keys, QuitHoldsAltAndXEvenWhenTheWindowThenLetsGoOfItsKeys) {
    EXPECT_FALSE(QuitRequested());
    HostKey(0x4B, true, true);
    RequestQuit();
    RequestQuit();  // once only
    ReleaseAllKeys();
    LookAtEveryKey();
    LookAtEveryKey();
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(received, (std::vector<uint8_t>{0xE0, 0x4B, 0x38, 0x2D, 0xE0, 0xCB}));
}

// A tap as the game meets it: each step is what the host does, then how long
// the machine runs on, then whether the game tests the key (Left) there and
// what it must find. The frame of play tests Left once in 14 ms.
struct TapStep {
    const char* what;
    int change;  // +1 press, -1 release, 0 none
    uint32_t runMs;
    bool test;
    bool held;
};

void PlayTap(const std::vector<TapStep>& steps) {
    for (const TapStep& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change != 0) HostKey(0x4B, true, step.change > 0);
        WaitMachineUntil(MachineTimeNs() + step.runMs * 1'000'000ULL);
        PollPoint();  // a Delay's poll, testing nothing
        if (!step.test) continue;
        KeyPollPoint(0x4B);
        bool held = !received.empty() && received.back() == 0x4B;
        EXPECT_EQ(held, step.held);
    }
}

TEST_F(Keys, EveryTapIsSeenByTheNextTestOfItsKey) {
    const struct {
        const char* name;
        std::vector<TapStep> steps;
    } cases[] = {
        {"a 12 ms tap inside one frame",
         {{"press", +1, 1, false, false},
          {"release 12 ms later", -1, 12, false, false},
          {"the frame's test", 0, 1, true, true},
          {"the next frame's", 0, 14, true, false}}},
        {"press and release in one batch of events",
         {{"press", +1, 0, false, false},
          {"release", -1, 0, true, true},
          {"asked again at once (the start prompt's Esc)", 0, 0, true, true},
          {"a moment later", 0, 1, true, false}}},
        {"a long press keeps its length",
         {{"press", +1, 0, true, true},
          {"held", 0, 30, true, true},
          {"release", -1, 0, true, false}}},
        {"two quick taps are two presses",
         {{"press", +1, 0, false, false},
          {"release", -1, 0, false, false},
          {"press again", +1, 0, false, false},
          {"release again", -1, 0, true, true},
          {"a frame later", 0, 14, true, false},
          {"another frame", 0, 14, true, true},
          {"and another", 0, 14, true, false}}},
        {"a tap nobody looks at goes after 50 ms",
         {{"press", +1, 0, false, false},
          {"release", -1, 51, false, false},
          {"gone", 0, 0, true, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachineStop();
        Start();
        received.clear();
        SetVector(9, RoutineAddress(Recorder));
        PlayTap(c.steps);
    }
}

// Alt+X as the game tests it, X only while Alt is held, once a frame.
bool AltXTest() {
    auto held = [](uint8_t make) {
        KeyPollPoint(make);
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if ((*it & 0x7F) == make) return *it == make;
        return false;
    };
    return held(0x38) && held(0x2D);
}

TEST_F(Keys, AQuickChordIsSeenWhenItsKeysComeInOneAfterTheOther) {
    HostKey(0x38, false, true);  // Alt first, into one frame's test
    EXPECT_FALSE(AltXTest());    // Alt held, X not yet
    HostKey(0x2D, false, true);  // X, and 12 ms later both let go
    WaitMachineUntil(MachineTimeNs() + 12'000'000);
    PollPoint();
    HostKey(0x2D, false, false);
    HostKey(0x38, false, false);
    WaitMachineUntil(MachineTimeNs() + 2'000'000);
    PollPoint();
    EXPECT_TRUE(AltXTest()) << "the next frame's test";
    Delay(14);
    EXPECT_FALSE(AltXTest());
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

TEST_F(Keys, TheQuitChordCountsWhenTheProgramIsToldOfAllItsKeysHeldAtOnce) {
    // Alt let go before X: two keys, no chord.
    for (uint8_t byte : {0x38, 0xB8, 0x2D, 0xAD}) QueueKeyByte(byte);
    PollPoint();
    EXPECT_FALSE(QuitChordDelivered());
    // Right Alt (E0h 38h) with X: the chord, as the program's table has it.
    for (uint8_t byte : {0xE0, 0x38, 0x2D}) QueueKeyByte(byte);
    EXPECT_FALSE(QuitChordDelivered());  // not before the program is told
    PollPoint();
    EXPECT_TRUE(QuitChordDelivered());
}

// The last screen is kept for the player only after a farewell the program
// came to by itself, and only for a caller that holds it.
class KeepingHost final : public Host {
  public:
    bool RealTime() const override { return false; }
    void Service() override {}
    void WaitUntil(uint64_t) override {}
    bool KeepLastScreen() override { return asked = true; }
    void Shutdown() override { ++shutdowns; }
    static inline bool asked = false;
    static inline int shutdowns = 0;
};

using Farewell = PlatformMachine;

TEST_F(Farewell, TheLastScreenIsKeptOnlyAfterTheProgramsOwnEnd) {
    struct Case {
        const char* what;
        ProgramEntry program;
        bool kept;
    };
    const Case cases[] = {
        {"its own end", [] {}, true},
        {"exit code 0", [] { DosExit(0); }, true},
        {"a key that is no chord",
         [] {
             for (uint8_t byte : {0x31, 0xB1}) QueueKeyByte(byte);
             PollPoint();
         },
         true},
        {"the quit chord",
         [] {
             for (uint8_t byte : {0x38, 0x2D}) QueueKeyByte(byte);
             PollPoint();
         },
         false},
        {"the close button", [] { RequestQuit(); }, false},
        {"a run-time error", [] { DosExit(2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeepingHost::asked = false;
        KeepingHost::shutdowns = 0;
        std::unique_ptr<Host> kept;
        RunProgram(MachineOptions{}, std::make_unique<KeepingHost>(), c.program, &kept);
        EXPECT_EQ(kept != nullptr, c.kept);
        EXPECT_EQ(KeepingHost::asked, c.kept);
        EXPECT_EQ(KeepingHost::shutdowns, 1);  // shut down either way
    }
    // A caller that holds nothing gets nothing kept.
    KeepingHost::asked = false;
    RunProgram(MachineOptions{}, std::make_unique<KeepingHost>(), [] {});
    EXPECT_FALSE(KeepingHost::asked);
}

}  // namespace
