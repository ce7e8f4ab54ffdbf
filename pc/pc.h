// SPDX-License-Identifier: MIT
// The PC the game runs on: the one interface between the game's modules and
// the machine under them. Everything a DOS program of its day reached through
// memory, I/O ports, the BIOS, DOS and the CD-ROM extension is here, and only
// that. The machine behind it (pc/ and its folders) runs on a host backend: an SDL
// window in real time for players, or headless on virtual time for tests.
//
// Time belongs to the machine. Game code never reads a clock; it waits with
// Delay, polls with the key test of program/keyboard/, and every write to display
// memory is announced so that the machine can charge it and show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Memory: the 1 MiB real-mode address space, one byte array.
//
//   0000:0000  interrupt vector table (256 far pointers)
//   0040:0000  BIOS data area (keyboard type-ahead head 1Ah, tail 1Ch)
//   program    the program's code and static data segment (see StaticData)
//   heap       DOS memory blocks; free memory is set with --mem (default 512 KiB)
//   A000:0000  VGA display memory (graphics mode 13h)
//   B800:0000  colour text screen (mode 3)
//   C000:0000  video BIOS ROM, holding the 8x16 and 8x8 character shapes
//   F000:0000  system BIOS ROM

// Where in the program a fatal error arose (the run-time error report names
// it). Current() taken as a default argument gives the caller's place.
struct CodeLocation {
    const char* file = "";
    uint32_t line = 0;
    static constexpr CodeLocation Current(const char* file = __builtin_FILE(),
                                          uint32_t line = __builtin_LINE()) {
        return {file, line};
    }
};

struct FarPointer {
    uint16_t offset = 0;
    uint16_t segment = 0;
    friend bool operator==(FarPointer, FarPointer) = default;
};

// Numbers in byte memory are little-endian, as the x86 keeps them: the one
// set of helpers for memory, request blocks and file formats.
inline uint16_t LoadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t LoadLe32(const uint8_t* p) {
    return LoadLe16(p) | uint32_t{LoadLe16(p + 2)} << 16;
}
inline void StoreLe16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t value) {
    StoreLe16(p, static_cast<uint16_t>(value));
    StoreLe16(p + 2, static_cast<uint16_t>(value >> 16));
}

inline constexpr uint32_t MemorySize = 0x100000;
inline constexpr uint16_t VgaSegment = 0xA000;
inline constexpr uint16_t TextScreenSegment = 0xB800;
inline constexpr uint16_t BiosDataSegment = 0x0040;

// Host pointer to the byte at segment:offset (linear address wraps at 1 MiB).
uint8_t* MemoryAt(uint16_t segment, uint16_t offset = 0);
inline uint8_t* MemoryAt(FarPointer p) {
    return MemoryAt(p.segment, p.offset);
}

// A zeroed block of the program's static data segment, for module-level
// tables that the BIOS or a driver must reach by address (a request block, a
// palette handed to INT 10h). Taken once, at a module's start-up; never freed.
FarPointer StaticData(uint16_t bytes);

// ---------------------------------------------------------------------------
// DOS heap: blocks of whole paragraphs in conventional memory. A block starts
// at offset 0 of the returned segment.

// Allocates a block; 0 when no free block is large enough.
uint16_t DosAllocate(uint32_t bytes);
void DosFree(uint16_t segment);
// Total size in bytes of all free blocks together.
uint32_t DosFreeMemory();
// The run time's heap allocation: a block, or the heap's out-of-memory stop
// (run-time error 203).
uint16_t HeapAllocate(uint32_t bytes, CodeLocation where = CodeLocation::Current());

// ---------------------------------------------------------------------------
// I/O ports.
//   3C7h DAC read index, 3C8h DAC write index, 3C9h DAC data (R, G, B)
//   3DAh input status 1 (bit 3: vertical retrace, 70.086 Hz on the machine clock)
//   60h  keyboard data, 61h system control, 20h interrupt controller (EOI)
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// ---------------------------------------------------------------------------
// Software interrupts, with the registers of the call.
//   INT 10h: AX=0003h / 0013h set mode (loads the adapter's default palette);
//            AX=1012h set DAC block (BX first, CX count, ES:DX 3 bytes each);
//            AX=1130h font information (BH=3 8x8 shapes, BH=6 8x16, in ES:BP).
//   INT 21h: AH=25h set vector AL to DS:DX; AH=35h get vector AL into ES:BX.
//   INT 2Fh: AX=1500h, 150Ch, 1510h: the CD-ROM extension, when one is
//            installed (--cd); otherwise nothing answers and the registers
//            stay as they were.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    bool carry = false;

    uint8_t ah() const { return ax >> 8; }
    uint8_t al() const { return ax & 0xFF; }
    uint8_t bh() const { return bx >> 8; }
    uint8_t bl() const { return bx & 0xFF; }
};
void Interrupt(uint8_t number, Registers& r);

// A device request of the CD-ROM extension's drivers (INT 2Fh AX=1510h, at
// ES:BX), as the published device driver interface lays it out. The header
// is the same for every command; I/O control points at its control block by
// far address and byte count, Play Audio carries its start and its sector
// count in place. Every field is bytes (multi-byte ones little-endian), so
// the struct has no padding and its offsets are the request's.
struct CdDeviceRequest {
    uint8_t length;  // the header's length (the drivers of the time did not look)
    uint8_t subunit;
    uint8_t command;
    uint8_t status[2];  // bit 15 error (its code in the low byte), bit 9 busy, bit 8 done
    uint8_t reserved[8];
    uint8_t addressing;   // Play Audio: 0 HSG, 1 Red Book
    uint8_t transfer[4];  // I/O control: the block's offset, segment; Play Audio: the start
    uint8_t count[4];     // I/O control: the block's byte count (a word); Play Audio: sectors
};
static_assert(offsetof(CdDeviceRequest, command) == 2);
static_assert(offsetof(CdDeviceRequest, status) == 3);
static_assert(offsetof(CdDeviceRequest, addressing) == 13);
static_assert(offsetof(CdDeviceRequest, transfer) == 14);
static_assert(offsetof(CdDeviceRequest, count) == 18);
static_assert(sizeof(CdDeviceRequest) == 22);

// An interrupt service routine of the program, at a far address of the
// program's code segment so that it can be put on an interrupt vector.
using InterruptRoutine = void (*)();
FarPointer RoutineAddress(InterruptRoutine routine);

// ---------------------------------------------------------------------------
// The run time's random generator: one for the whole program, seeded once.
void RandomSeed(uint32_t seed);
// A uniform integer in 0..n-1 without bias; 0 when n is 0.
uint32_t Random(uint32_t n);

// ---------------------------------------------------------------------------
// Machine time.

// The run time's calibrated delay: waits ms milliseconds of machine time
// (0 waits not at all). A poll point.
void Delay(uint16_t ms);

// A poll point: delivers the keyboard bytes that are waiting to the handler
// on vector 9 (one keyboard interrupt each), and lets the host do its work
// (show a changed picture, take input). Every key test, every Delay and
// every retrace wait passes here first; nowhere else do key bytes arrive.
void PollPoint();
// The poll point of a key test: the program then reads the entry of its key
// table for this scan code. The keyboard here is polled, so a quick tap could
// come and go between two tests of its key; a change of a key therefore waits
// for the program to have tested the key since the key's last change (or for
// half a second, for a key it does not look at), and every tap is seen.
void KeyPollPoint(uint8_t scanCode);

// Announces that the program wrote `bytes` bytes of display memory. Writing
// a whole picture costs the configured frame cost of machine time.
void DisplayWritten(uint32_t bytes);

// The game's frame loop reports each frame of play it has shown. Only the
// machine's count for --timedemo uses it; nothing in the game depends on it.
void FrameOfPlayShown();

// What the game is showing, for the machine's pacing report (--pace-report)
// and for hosts that fit their controls to it (the page's taps): nothing in
// the game or the machine depends on it. Other covers the start-up, the
// fades between screens and the farewell. The report counts the name entry
// as a prompt.
enum class GameStage : uint8_t { Other, Title, Prompt, Play, DeathFlash, NameEntry };
void GameStageBegins(GameStage stage);

// The game's score check reports each game's speed level and final score,
// and the name typed for a place once it is saved: for --results only (a
// score server lists what the game itself scored); nothing depends on it.
void GameScored(uint8_t speed, uint16_t score);
void GameNamed(std::string_view name);

// ---------------------------------------------------------------------------
// The run time's error numbers: a failed file operation reports DOS's own
// number (2 to 6, 100 and 101 for a disk that fails a read or a write), the
// run time adds its own from 200 up. Each is also the exit code.
enum RunErrorCode : uint16_t {
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    FileAccessDenied = 5,
    InvalidFileHandle = 6,
    DiskReadError = 100,   // also a short read where the run time wants a whole block
    DiskWriteError = 101,  // a full disk, a device error
    HeapOverflowError = 203,
    InvalidPointerError = 204,
    FloatOverflowError = 205,
};

// ---------------------------------------------------------------------------
// DOS services. Files are named bare and live in the data folder (--dir).
// Every call answers 0 or a DOS error number of RunErrorCode.

using DosHandle = uint16_t;
enum class DosAccess : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };

uint16_t DosOpen(std::string_view name, DosAccess access, DosHandle& handle);
// Creates the file, or empties an existing one; opened for reading and writing.
uint16_t DosCreate(std::string_view name, DosHandle& handle);
uint16_t DosRead(DosHandle handle, void* buffer, uint32_t count, uint32_t& got);
uint16_t DosWrite(DosHandle handle, const void* buffer, uint32_t count, uint32_t& written);
uint16_t DosSeek(DosHandle handle, uint32_t position);
uint16_t DosFileSize(DosHandle handle, uint32_t& size);
// Commits the file's data to the disk (INT 21h function 68h).
uint16_t DosCommit(DosHandle handle);
uint16_t DosClose(DosHandle handle);
// Renames `from` over `to`, replacing it in one step.
uint16_t DosReplace(std::string_view from, std::string_view to);
uint16_t DosDelete(std::string_view name);
// Creates a new file, open for reading and writing, under a name made from
// `stem` that no file in the folder has and no other program gets (DOS 3's
// create unique file); `name` receives it. Nothing there is emptied.
uint16_t DosCreateUnique(std::string_view stem, std::string& name, DosHandle& handle);
// The data folder's lock, for a program that reads a file, changes it and
// replaces it while another program on the same folder may do the same:
// DosLockFolder waits while another holds it, and holds it until
// DosUnlockFolder or the end of the run. A folder that cannot be locked
// holds nothing, and the program goes on as before.
void DosLockFolder();
void DosUnlockFolder();

// The command line after the program's name: the words that are not options
// of the port. DosArgument(1) is the first; an absent one is empty.
int DosArgumentCount();
std::string DosArgument(int n);

// A seed for the random generator from the time of day (or --seed).
uint32_t DosTimeOfDaySeed();

// Ends the program with the exit code. The run time first calls its exit
// procedures (last added first, each once), then the machine gives the
// keyboard, the window and the terminal back.
[[noreturn]] void DosExit(uint8_t code);
void AddExitProcedure(void (*procedure)());

// The run time's fatal error: "Runtime error N at SSSS:OOOO." on the
// console, then DosExit(N).
[[noreturn]] void RunError(uint16_t code, CodeLocation where = CodeLocation::Current());

// ---------------------------------------------------------------------------
// The DOS console: the 80x25 colour text screen, written at the cursor with
// the current colours (16-colour text palette: 0 black, 1 blue, 7 light grey,
// 14 yellow, 15 white), wrapping at column 80 and scrolling at the bottom.
// Text is code page 437. Everything written is also copied to the host's
// standard output as UTF-8.
void ConsoleSetColors(uint8_t foreground, uint8_t background);
void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text = {});

// ---------------------------------------------------------------------------
// The host file behind --trace, outside the emulated PC and its DOS: the
// program hands it finished lines.

// Opens the --trace file of the running machine's options. False when no
// trace was asked for, or when the file cannot be written (said once on
// standard error; the game then plays on without a trace). The file is
// closed by the program's exit procedures.
bool TraceOpen();
// Writes one line (the line end is added) and hands it to the host at once,
// so a game that ends badly still leaves its record.
void TraceLine(std::string_view text);
void TraceClose();
