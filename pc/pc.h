// SPDX-License-Identifier: MIT
// The PC the game runs on: the one interface between the game's modules and
// the machine under them. Everything a DOS program of its day reached through
// memory, I/O ports, the BIOS, DOS and the CD-ROM extension is here, and only
// that. The machine behind it (pc/ and its folders) runs on a host backend: an SDL
// window in real time for players, or headless on virtual time for tests.
//
// Time belongs to the machine. Game code never reads a clock; it waits with
// Delay, polls with the key test of keyboard/, and every write to display
// memory is announced so that the machine can charge it and show it.
#pragma once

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

// An interrupt service routine of the program, at a far address of the
// program's code segment so that it can be put on an interrupt vector.
using InterruptRoutine = void (*)();
FarPointer RoutineAddress(InterruptRoutine routine);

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

// Announces that the program wrote `bytes` bytes of display memory. Writing
// a whole picture costs the configured frame cost of machine time.
void DisplayWritten(uint32_t bytes);

// The game's frame loop reports each frame of play it has shown. Only the
// machine's count for --timedemo uses it; nothing in the game depends on it.
void FrameOfPlayShown();

// What the game is showing, for the machine's pacing report (--pace-report)
// only: nothing in the game or the machine depends on it. Other covers the
// start-up, the fades between screens and the farewell.
enum class GameStage : uint8_t { Other, Title, Prompt, Play, DeathFlash };
void GameStageBegins(GameStage stage);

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
