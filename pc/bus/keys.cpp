// SPDX-License-Identifier: MIT
// The keyboard as the PC sees it: a stream of set-1 bytes (make codes,
// break codes with bit 7 set, E0h before the keys of the extended layout).
// The host queues them; each poll point hands every waiting byte to the
// routine on vector 9 as one keyboard interrupt, with port 60h holding it.
// The BIOS's own routine (on vector 9 until the program takes it over)
// files plain characters in the type-ahead buffer of the BIOS data area.
#include <array>

#include "demo/demo_run.h"
#include "pc/machine_internal.h"
#include "pc/pace_report.h"

namespace {

// The keyboard controller and the host's event queue together; a program
// that never polls cannot make it grow without bound. Bytes beyond it are
// lost, as on an overrun keyboard.
constexpr size_t KeyQueueSize = 1024;
std::array<uint8_t, KeyQueueSize> Queue{};
size_t QueueHead = 0;
size_t QueueCount = 0;

uint8_t DataByte = 0;
uint64_t KeyInterrupts = 0;
bool Delivering = false;
// Held keys by make code, extended ones at 128 + make code.
std::array<bool, 256> Held{};
bool Quit = false;

constexpr uint8_t AltMake = 0x38, XMake = 0x2D;

// The BIOS's state between keyboard interrupts.
bool BiosShift = false;
bool BiosCtrl = false;
bool BiosAlt = false;
bool BiosAfterE0 = false;

// Plain characters of the US layout by make code, unshifted and shifted.
constexpr char Plain[0x3A + 1] =
    "\0\x1b"
    "1234567890-=\b\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
constexpr char Shifted[0x3A + 1] =
    "\0\x1b"
    "!@#$%^&*()_+\b\t"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";

void StoreTypeAhead(uint16_t word) {
    uint16_t start = ReadWord(BiosDataSegment, BdaBufferStart);
    uint16_t end = ReadWord(BiosDataSegment, BdaBufferEnd);
    uint16_t head = ReadWord(BiosDataSegment, BdaKeyboardHead);
    uint16_t tail = ReadWord(BiosDataSegment, BdaKeyboardTail);
    uint16_t next = static_cast<uint16_t>(tail + 2);
    if (next >= end) next = start;
    if (next == head) return;  // full: the BIOS beeps and drops the key
    WriteWord(BiosDataSegment, tail, word);
    WriteWord(BiosDataSegment, BdaKeyboardTail, next);
}

void BiosTrackShifts(uint8_t code, bool down) {
    if (code == 0x2A || code == 0x36) BiosShift = down;
    if (code == 0x1D) BiosCtrl = down;
    if (code == AltMake) BiosAlt = down;
}

}  // namespace

void BiosKeyboardRoutine() {
    uint8_t b = PortIn(0x60);
    bool extended = BiosAfterE0;
    BiosAfterE0 = (b == 0xE0);
    if (b != 0xE0 && b != 0xE1) {
        uint8_t code = b & 0x7F;
        bool down = b < 0x80;
        // E0h 2Ah and E0h AAh are the keyboard's own shift wrappers around
        // cursor keys, not the player's Shift.
        if (!(extended && code == 0x2A)) BiosTrackShifts(code, down);
        bool plainKey = !extended || code == 0x1C || code == 0x35;  // keypad Enter and /
        if (down && plainKey && !BiosCtrl && !BiosAlt && code <= 0x39) {
            char c = (BiosShift ? Shifted : Plain)[code];
            if (c != 0) StoreTypeAhead(static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(c)));
        }
    }
    uint8_t v = PortIn(0x61);
    PortOut(0x61, v | 0x80);
    PortOut(0x61, v);
    PortOut(0x20, 0x20);
}

void ResetKeys() {
    QueueHead = 0;
    QueueCount = 0;
    DataByte = 0;
    KeyInterrupts = 0;
    Delivering = false;
    Held.fill(false);
    Quit = false;
    BiosShift = BiosCtrl = BiosAlt = BiosAfterE0 = false;
}

uint8_t KeyboardDataByte() {
    return DataByte;
}
void SetKeyboardDataByte(uint8_t value) {
    DataByte = value;
}
uint64_t KeyInterruptCount() {
    return KeyInterrupts;
}
size_t QueuedKeyBytes() {
    return QueueCount;
}

void QueueKeyByte(uint8_t byte) {
    if (QueueCount == KeyQueueSize) return;
    Queue[(QueueHead + QueueCount) % KeyQueueSize] = byte;
    ++QueueCount;
}

void DeliverKeyBytes() {
    // A routine that polls from inside the interrupt gets no nested one.
    if (Delivering) return;
    Delivering = true;
    struct Done {
        ~Done() { Delivering = false; }
    } done;
    while (QueueCount > 0) {
        DataByte = Queue[QueueHead];
        QueueHead = (QueueHead + 1) % KeyQueueSize;
        --QueueCount;
        ++KeyInterrupts;
        DemoKeyDelivered(DataByte);
        PaceNoteKeyDelivered(DataByte);
        if (InterruptRoutine routine = RoutineAt(GetVector(9))) routine();
    }
}

namespace {

void SendKey(uint8_t make, bool extended, bool down) {
    make &= 0x7F;
    // While the machine holds Alt+X to quit, the host cannot let go of them
    // (a closing window also loses the focus and releases its keys).
    if (Quit && !down && !extended && (make == AltMake || make == XMake)) return;
    if (extended) QueueKeyByte(0xE0);
    QueueKeyByte(down ? make : static_cast<uint8_t>(make | 0x80));
    Held[(extended ? 128 : 0) + make] = down;
}

}  // namespace

void HostKey(uint8_t make, bool extended, bool down) {
    // A demo being replayed plays its own keys; the player's are not sent.
    if (!DemoTakesHostKey(make, extended, down)) return;
    if (down && !Held[(extended ? 128 : 0) + (make & 0x7F)]) PaceNoteKeyPress();
    SendKey(make, extended, down);
}

void ReleaseAllKeys() {
    for (int i = 0; i < 256; ++i)
        if (Held[i]) HostKey(static_cast<uint8_t>(i & 0x7F), i >= 128, false);
}

void RequestQuit() {
    if (Quit) return;
    SendKey(AltMake, false, true);
    SendKey(XMake, false, true);
    Quit = true;
}

bool QuitRequested() {
    return Quit;
}
