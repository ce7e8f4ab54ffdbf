// SPDX-License-Identifier: MIT
// The keyboard as the PC sees it: a stream of set-1 bytes (make codes,
// break codes with bit 7 set, E0h before the keys of the extended layout).
// The host queues them; each poll point hands every waiting byte to the
// routine on vector 9 as one keyboard interrupt, with port 60h holding it.
#include "pc/bus/keys.h"

#include <array>

#include "pc/bus/clock.h"
#include "pc/bus/interrupts.h"
#include "pc/bus/memory.h"
#include "pc/bus/ports.h"
#include "pc/machine.h"
#include "pc/pace_report.h"
#include "pc/pc.h"
#include "pc/tap.h"

namespace {

// The keyboard controller and the host's event queue together; a program
// that never polls cannot make it grow without bound. Bytes beyond it are
// lost, as on an overrun keyboard.
constexpr size_t KeyQueueSize = 1024;

struct KeysState {
    std::array<uint8_t, KeyQueueSize> queue{};
    size_t queueHead = 0;
    size_t queueCount = 0;
    uint64_t keyInterrupts = 0;
    bool delivering = false;
    // Held keys by make code, extended ones at 128 + make code.
    std::array<bool, 256> held{};
    bool quit = false;
    // Real time: keys whose make code waits in the queue, and the releases
    // held back behind them (same numbering). After a stall of the host (a
    // screenshot being saved, a busy desktop) a press and its release can
    // come in one batch of events; delivered together, the game would never
    // see the key down. The release goes out once the key has been down for
    // a moment of machine time, as long as a quick tap lasts: every loop of
    // the game that reads the key has looked at it by then.
    std::array<bool, 256> makeQueued{};
    std::array<bool, 256> releaseHeldBack{};
    std::array<uint64_t, 256> releaseDueNs{};  // 0 while the make code is still queued
    bool anyMakeQueued = false;
    size_t releasesHeldBack = 0;
};
constexpr uint64_t HeldBackPressNs = 50'000'000;
KeysState Keys;

}  // namespace

void ResetKeys() {
    Keys = KeysState{};
}

uint64_t KeyInterruptCount() {
    return Keys.keyInterrupts;
}
size_t QueuedKeyBytes() {
    return Keys.queueCount;
}

void QueueKeyByte(uint8_t byte) {
    if (Keys.queueCount == KeyQueueSize) return;
    Keys.queue[(Keys.queueHead + Keys.queueCount) % KeyQueueSize] = byte;
    ++Keys.queueCount;
    PollWorkArrived();
}

void DeliverKeyBytes() {
    // A routine that polls from inside the interrupt gets no nested one.
    if (Keys.delivering) return;
    Keys.delivering = true;
    struct Done {
        ~Done() { Keys.delivering = false; }
    } done;
    while (Keys.queueCount > 0) {
        uint8_t byte = Keys.queue[Keys.queueHead];
        Keys.queueHead = (Keys.queueHead + 1) % KeyQueueSize;
        --Keys.queueCount;
        ++Keys.keyInterrupts;
        SetKeyboardDataByte(byte);
        Tap().KeyByteDelivered(byte);
        PaceNoteKeyDelivered(byte);
        if (InterruptRoutine routine = RoutineAt(GetVector(9))) routine();
    }
    for (size_t i = 0; Keys.releasesHeldBack > 0 && i < 256; ++i) {
        if (!Keys.releaseHeldBack[i]) continue;
        if (Keys.releaseDueNs[i] == 0) {  // its make code went out just now
            Keys.releaseDueNs[i] = MachineTimeNs() + HeldBackPressNs;
            continue;
        }
        if (MachineTimeNs() < Keys.releaseDueNs[i]) continue;
        Keys.releaseHeldBack[i] = false;
        --Keys.releasesHeldBack;
        if (i >= 128) QueueKeyByte(0xE0);
        QueueKeyByte(static_cast<uint8_t>((i & 0x7F) | 0x80));  // for the next poll point
    }
    if (Keys.anyMakeQueued) Keys.makeQueued.fill(false);
    Keys.anyMakeQueued = false;
}

namespace {

bool InQuitChord(uint8_t make) {
    for (uint8_t key : CurrentProgramFacts().quitChord)
        if (key == make) return true;
    return false;
}

void SendKey(uint8_t make, bool extended, bool down) {
    make &= 0x7F;
    // While the machine holds the quit chord, the host cannot let go of its
    // keys (a closing window also loses the focus and releases its keys).
    if (Keys.quit && !down && !extended && InQuitChord(make)) return;
    size_t key = (extended ? 128 : 0) + make;
    Keys.held[key] = down;
    if (!down && Keys.makeQueued[key] && MachineRealTime()) {
        if (!Keys.releaseHeldBack[key]) ++Keys.releasesHeldBack;
        Keys.releaseHeldBack[key] = true;
        Keys.releaseDueNs[key] = 0;
        return;
    }
    if (down && Keys.releaseHeldBack[key]) {  // pressed again before its release went out
        Keys.releaseHeldBack[key] = false;
        --Keys.releasesHeldBack;
    }
    if (extended) QueueKeyByte(0xE0);
    QueueKeyByte(down ? make : static_cast<uint8_t>(make | 0x80));
    if (down) Keys.makeQueued[key] = Keys.anyMakeQueued = true;
}

}  // namespace

void HostKey(uint8_t make, bool extended, bool down) {
    // A demo being replayed plays its own keys; the player's are not sent.
    if (!Tap().HostKeyOffered(make, extended, down)) return;
    if (down && !Keys.held[(extended ? 128 : 0) + (make & 0x7F)]) PaceNoteKeyPress();
    SendKey(make, extended, down);
}

void ReleaseAllKeys() {
    for (int i = 0; i < 256; ++i)
        if (Keys.held[i]) HostKey(static_cast<uint8_t>(i & 0x7F), i >= 128, false);
}

void RequestQuit() {
    if (Keys.quit) return;
    for (uint8_t key : CurrentProgramFacts().quitChord) SendKey(key, false, true);
    Keys.quit = true;
}

bool QuitRequested() {
    return Keys.quit;
}
