// SPDX-License-Identifier: MIT
// The keyboard as the PC sees it: a stream of set-1 bytes (make codes,
// break codes with bit 7 set, E0h before the keys of the extended layout).
// The host queues them; each poll point hands every waiting byte to the
// routine on vector 9 as one keyboard interrupt, with port 60h holding it.
// A change of a key the game has not looked at yet waits (see KeyLine).
#include "pc/bus/keys.h"

#include <array>
#include <vector>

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

// The keys of the host, by make code, extended ones at 128 + make code.
constexpr size_t HostKeyCount = 256;
constexpr uint16_t NoKey = 0xFFFF;  // a queued byte that belongs to no change of a key

// The keyboard here is polled: the game sees a key only at the poll points
// of its tests of that key, and it tests most keys only now and then (Alt
// once a frame of play). A press and its release that both reached the
// table between two such tests would never be seen, however long the key
// was down: a 12 ms tap in a frame of 14 ms. So each change of a key (down
// or up) waits until the game has tested the key since its last change, and
// a moment more, for the idiom of testing a key twice in a row (the start
// prompt ends on Esc and then asks again whether Esc is held). And a key is
// not let go while the press of another waits to be seen: the game tests a
// chord one key after the other and only as far as needed (X only while Alt
// is held), so Alt must still be down when the game comes to see X. A key the
// game does not test within a quick tap's time (50 ms of machine time: a
// frame of play at the slowest speed is 28 ms) is not being looked for, and
// changes all the same: a tap where nothing reads it (a fade, a key no loop
// tests) does not linger into a later screen, as on the PC. Keys the game
// looks at often are unaffected: their changes are settled long before the
// next one comes.
constexpr uint64_t SeenForNs = 1'000'000;
constexpr uint64_t UnseenForNs = 50'000'000;
// Changes waiting on one key: beyond these, a whole tap in the middle is
// dropped (a key hammered while the game looks elsewhere).
constexpr uint8_t MaxWaitingChanges = 4;

struct KeyLine {
    bool down = false;       // as the last change sent to the queue left it
    bool inQueue = false;    // that change still waits in the byte queue
    bool delivered = false;  // a change of the key has reached the game
    bool seen = false;       // the game has tested the key since then (first at seenNs)
    uint8_t waiting = 0;     // changes not yet sent, each the opposite of the one before
    uint64_t deliveredNs = 0;
    uint64_t seenNs = 0;
};

struct QueuedByte {
    uint8_t byte;
    uint16_t key;  // the KeyLine whose change this byte completes, or NoKey
};

struct KeysState {
    std::array<QueuedByte, KeyQueueSize> queue{};
    size_t queueHead = 0;
    size_t queueCount = 0;
    uint64_t keyInterrupts = 0;
    bool delivering = false;
    // What the host holds (ReleaseAllKeys lets go of these).
    std::array<bool, HostKeyCount> held{};
    std::array<KeyLine, HostKeyCount> lines{};
    size_t linesWaiting = 0;  // lines with changes not yet sent
    bool quit = false;
    // The quit chord's keys as the bytes delivered to the program left them
    // (the program's own table, as its handler keeps it), and whether all
    // of them were held at once.
    std::array<bool, 8> chordHeld{};
    bool chordDelivered = false;
};
KeysState Keys;

void Queue(uint8_t byte, uint16_t key) {
    if (Keys.queueCount == KeyQueueSize) return;
    Keys.queue[(Keys.queueHead + Keys.queueCount) % KeyQueueSize] = QueuedByte{byte, key};
    ++Keys.queueCount;
    PollWorkArrived();
}

// Whether the game has been shown a key's last change long enough.
bool Shown(const KeyLine& line, uint64_t now) {
    if (line.inQueue) return false;
    if (!line.delivered) return true;
    if (line.seen) return now - line.seenNs >= SeenForNs;
    return now - line.deliveredNs >= UnseenForNs;
}

// A press of another key that the game is still to see (a quick chord).
bool PressToBeSeen(size_t except, uint64_t now) {
    for (size_t key = 0; key < HostKeyCount; ++key) {
        const KeyLine& line = Keys.lines[key];
        if (key == except || !line.down) continue;
        if (line.inQueue || (!line.seen && now - line.deliveredNs < UnseenForNs)) return true;
    }
    return false;
}

// Whether a key may change now.
bool Settled(size_t key, uint64_t now) {
    const KeyLine& line = Keys.lines[key];
    if (!Shown(line, now)) return false;
    return !line.down || !PressToBeSeen(key, now);
}

void SendChange(size_t key, bool down) {
    KeyLine& line = Keys.lines[key];
    if (key >= 128) Queue(0xE0, NoKey);
    uint8_t make = static_cast<uint8_t>(key & 0x7F);
    Queue(down ? make : static_cast<uint8_t>(make | 0x80), static_cast<uint16_t>(key));
    line.down = down;
    line.inQueue = true;
}

// The waiting changes whose keys have settled go to the queue, one per key.
void SendSettledChanges() {
    uint64_t now = MachineTimeNs();
    for (size_t key = 0; Keys.linesWaiting > 0 && key < HostKeyCount; ++key) {
        KeyLine& line = Keys.lines[key];
        if (line.waiting == 0 || !Settled(key, now)) continue;
        SendChange(key, !line.down);
        if (--line.waiting == 0) --Keys.linesWaiting;
    }
}

// Prefixes (E0h, E1h) change no key; a make or break code of a chord key
// does, whichever prefix came before it (right Alt is Alt to the program).
void NoteQuitChord(uint8_t byte) {
    if (byte == 0xE0 || byte == 0xE1) return;
    const std::vector<uint8_t>& chord = CurrentProgramFacts().quitChord;
    if (chord.empty()) return;
    bool all = true;
    for (size_t i = 0; i < chord.size() && i < Keys.chordHeld.size(); ++i) {
        if ((byte & 0x7F) == chord[i]) Keys.chordHeld[i] = (byte & 0x80) == 0;
        all = all && Keys.chordHeld[i];
    }
    if (all) Keys.chordDelivered = true;
}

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
bool KeyChangesWaiting() {
    return Keys.linesWaiting > 0;
}

void QueueKeyByte(uint8_t byte) {
    Queue(byte, NoKey);
}

void DeliverKeyBytes() {
    // A routine that polls from inside the interrupt gets no nested one.
    if (Keys.delivering) return;
    Keys.delivering = true;
    struct Done {
        ~Done() { Keys.delivering = false; }
    } done;
    if (Keys.linesWaiting > 0) SendSettledChanges();
    while (Keys.queueCount > 0) {
        QueuedByte queued = Keys.queue[Keys.queueHead];
        Keys.queueHead = (Keys.queueHead + 1) % KeyQueueSize;
        --Keys.queueCount;
        ++Keys.keyInterrupts;
        if (queued.key != NoKey) {
            KeyLine& line = Keys.lines[queued.key];
            line.inQueue = false;
            line.delivered = true;
            line.seen = false;
            line.deliveredNs = MachineTimeNs();
        }
        SetKeyboardDataByte(queued.byte);
        NoteQuitChord(queued.byte);
        Tap().KeyByteDelivered(queued.byte);
        PaceNoteKeyDelivered(queued.byte);
        if (InterruptRoutine routine = RoutineAt(GetVector(9))) routine();
    }
}

void KeyPollPoint(uint8_t scanCode) {
    PollPoint();
    // The table's entry is read now: both keys that drive it are seen.
    uint8_t entry = scanCode & 0x7F;
    for (size_t key : {size_t{entry}, size_t{entry} + 128}) {
        KeyLine& line = Keys.lines[key];
        if (line.seen || line.inQueue) continue;
        line.seen = true;
        line.seenNs = MachineTimeNs();
    }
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
    bool change = Keys.held[key] != down;
    Keys.held[key] = down;
    KeyLine& line = Keys.lines[key];
    if (!change) {
        // A repeat of a held key sends its make code again, as the keyboard's
        // typematic repeat does, unless a change of the key is still to be
        // shown (a release of a key never pressed goes out as it comes).
        if (line.waiting > 0 || !Shown(line, MachineTimeNs())) return;
        if (extended) QueueKeyByte(0xE0);
        QueueKeyByte(down ? make : static_cast<uint8_t>(make | 0x80));
        return;
    }
    if (line.waiting == 0 && Settled(key, MachineTimeNs())) {
        SendChange(key, down);
        return;
    }
    if (line.waiting == MaxWaitingChanges) line.waiting -= 2;
    if (line.waiting++ == 0) ++Keys.linesWaiting;
    PollWorkArrived();
}

}  // namespace

void HostKey(uint8_t make, bool extended, bool down) {
    // A demo being replayed plays its own keys; the player's are not sent.
    if (!Tap().HostKeyOffered(make, extended, down)) return;
    if (down && !Keys.held[(extended ? 128 : 0) + (make & 0x7F)]) PaceNoteKeyPress();
    SendKey(make, extended, down);
}

void ReleaseAllKeys() {
    for (size_t i = 0; i < HostKeyCount; ++i)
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

bool QuitChordDelivered() {
    return Keys.chordDelivered;
}
