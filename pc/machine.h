// SPDX-License-Identifier: MIT
// Setting up and running the emulated PC: the port's command line, the
// machine's state as the host backends and the tests see it, and the Host
// interface that a backend (SDL window, headless) implements.
//
// Game modules do not include this header; they see the PC only through
// pc/pc.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// The machine's options (the game's own command-line word is in gameArguments).

// What the machine itself reads: its memory, clock, pace, CD drive, data
// folder, the program's words and the files it writes about the run. The
// backends' own settings are in host/common/host_options.h, the demo's in
// demo/demo_run.h; app/option_table.cpp declares them all.
struct MachineOptions {
    uint64_t timeoutMs = 600000;   // machine time before the run is ended (exit 124)
    std::string dataDir = ".";     // the game's data folder
    uint32_t memKiB = 512;         // free conventional memory at start
    std::optional<uint32_t> seed;  // replaces the time of day
    double frameCostMs = 10.0;     // machine time per 64000 bytes of display writes
    std::string cdPath;            // a CUE sheet, a folder of tracks, "empty", or "" for no drive
    bool cdDoorOpen = false;       // the tray at start
    bool cdRedBookAddressing = true;  // the addressing the drive reports (device status bit 9)
    std::string cdLogPath;            // every call of the CD-ROM extension
    std::string tracePath;            // a CSV line per frame of play
    std::string finalStatePath;       // hashes of the end (demo checks)
    std::string resultsPath;          // each game's speed, score and name
    std::string paceReportPath;       // frames and presents against the clock
    bool verbose = false;             // one line of the pacing report on stderr
    bool replay = false;              // a demo is replayed (the demo sets it)
    std::vector<std::string> gameArguments;
};

// The options of the running machine (MachineStart keeps a copy).
const MachineOptions& Options();

// The most free conventional memory --mem can give: all of it between the
// program and the display memory at A000h.
inline constexpr uint32_t MaxFreeMemoryKiB = (0xA000 - 0x0F00) * 16 / 1024;
// The dearest --frame-cost: ten seconds of machine time for one picture.
inline constexpr uint32_t MaxFrameCostMs = 10000;
// The longest --timeout, in milliseconds of machine time (its nanoseconds
// still fit in 64 bits).
inline constexpr uint64_t MaxTimeoutMs = UINT64_MAX / 1'000'000;

// ---------------------------------------------------------------------------
// What the machine is told of the program it runs: the program's own
// knowledge, handed in by the app, so that the machine knows no game.
struct ProgramFacts {
    // The keys the machine holds to make the program leave (the window was
    // closed, a signal came), as set-1 make codes.
    std::vector<uint8_t> quitChord;
    // The files the program keeps in its data folder, the one it writes
    // first: a demo records them all, --final-state hashes the first.
    std::vector<std::string> dataFiles;
    // Those of them an installed game ships in its own folder, read from
    // there when the player's folder has none.
    std::vector<std::string> shippedFiles;
    // The speed level every run starts at (a gamepad counts from it).
    uint8_t startSpeed = 0;
    // Sets every variable of the program to its value at load. MachineStart
    // calls it, as DOS loads a program afresh each time it runs, so that any
    // number of runs in one process start alike.
    void (*load)() = nullptr;
};
void SetProgramFacts(ProgramFacts facts);
const ProgramFacts& CurrentProgramFacts();

// ---------------------------------------------------------------------------
// Host backends.

// Samples the CD drive produces: 44100 Hz, stereo, signed 16-bit interleaved.
class AudioSource {
  public:
    virtual ~AudioSource() = default;
    // Fills `frames` stereo frames; silence where nothing plays.
    virtual void Render(int16_t* out, uint32_t frames) = 0;
};

class Host {
  public:
    virtual ~Host() = default;
    // True when the machine clock follows the wall clock (the window);
    // false for virtual time (headless).
    virtual bool RealTime() const = 0;
    // Called at poll points: take the host's input (key bytes go to
    // QueueKeyByte). A real-time host is called at most about once a
    // millisecond; it presents here only when the machine has not waited for
    // a refresh or more (a machine that never waits is still shown).
    virtual void Service() = 0;
    // The machine has nothing to do until `untilNs` (a Delay, a rest of a
    // spinning prompt, or paying the cost of display writes). For a
    // virtual-time host that is machine time: it returns at once and the
    // clock jumps. For a real-time host it is the wall clock's time
    // (WallClockNs) at which the machine's deadline falls due: it sleeps
    // until then, taking events and presenting the display meanwhile. What
    // the display shows during the wait is a finished picture. A real-time
    // host returns early once MachineLeaving() is true.
    virtual void WaitUntil(uint64_t untilNs) = 0;
    // Virtual time: the machine time before which neither Service nor
    // WaitUntil has anything to do, so that the poll points before it only
    // let time pass (0: every poll point calls both). Asked after every
    // Service.
    virtual uint64_t QuietUntilNs() const { return 0; }
    // The CD drive's sound; the host pulls it (nullptr detaches).
    virtual void AttachAudio(AudioSource* /*source*/) {}
    // Gives the window, the audio device and the terminal back.
    virtual void Shutdown() = 0;
    // The program has said its farewell and ended by itself (not by the
    // quit chord, the close button or a signal), and the caller of
    // RunProgram will hold its last screen for the player to read. Asked
    // once, before Shutdown: true when this host keeps showing the screen
    // through Shutdown (which then lets go of everything else) until
    // HoldLastScreen.
    virtual bool KeepLastScreen() { return false; }
    // Shows the kept screen until the player is done with it (the host's
    // own rule: a key, a click, a time), the close button or a signal, then
    // closes it. The machine has stopped; nothing of it changes.
    virtual void HoldLastScreen() {}
};

// ---------------------------------------------------------------------------
// The tap: what a demo recorder or replayer observes and injects. The
// machine calls the plugged tap at these points; with none plugged it calls
// a tap that does nothing, so a run that is not a demo passes through no
// demo code.
class MachineTap {
  public:
    virtual ~MachineTap() = default;
    // MachineStart, once the DOS files and the CD extension are set up (a
    // replay mounts its own folder and drive here).
    virtual void MachineStarted(const MachineOptions& /*options*/) {}
    // Every poll point, just before the waiting key bytes go to the handler.
    virtual void PollPointReached() {}
    // Virtual time: the first poll number (PollPointCount) at which
    // PollPointReached has something to do; the polls before it may pass
    // without the call. Asked after every call.
    virtual uint64_t NextPollDue() { return 0; }
    // Real time: whether a poll point that spins may rest; a replay behind
    // its recording says no until it has caught up.
    virtual bool MayRest() { return true; }
    // Each key byte as the keyboard handler receives it.
    virtual void KeyByteDelivered(uint8_t /*byte*/) {}
    // A key of the host: false keeps it from the machine.
    virtual bool HostKeyOffered(uint8_t /*make*/, bool /*extended*/, bool /*down*/) { return true; }
    // The game showed a frame of play (FrameOfPlayShown).
    virtual void FrameOfPlayShown() {}
    // MachineAbort: the machine, not the program, ends the run.
    virtual void MachineAborted() {}
    // RunProgram, after MachineStop: answers the run's exit code. With no
    // tap plugged the machine writes --final-state itself; a demo's tap does
    // it (not for a replay it refuses).
    virtual int RunFinished(int code) { return code; }
};
// nullptr unplugs. The tap must outlive the run it is plugged into.
void PlugMachineTap(MachineTap* tap);

// --final-state: writes hashes of the display memory, the text screen, the
// DAC and the program's first data file, and the exit code, to `path`.
void WriteFinalState(const std::string& path, int code);

using ProgramEntry = void (*)();

// Runs a program on an already chosen host and returns its exit code; the
// program ends through DosExit, which unwinds to here. Tests run the game's
// pieces in-process with this. With `kept`, a host that keeps the program's
// last screen after its farewell (Host::KeepLastScreen) comes back there,
// shut down but still showing it, for the caller to HoldLastScreen while it
// finishes the run (the run's demo sent, for one); otherwise it is gone.
int RunProgram(const MachineOptions& options, std::unique_ptr<Host> host, ProgramEntry program,
               std::unique_ptr<Host>* kept = nullptr);

// Starting and stopping the machine without running a program (tests, tools).
void MachineStart(const MachineOptions& options, std::unique_ptr<Host> host);
void MachineStop();
bool MachineRunning();

// SIGINT, SIGTERM and SIGHUP while the machine runs: the machine holds
// Alt+X, so the game leaves the way it always does, through its farewell; if
// it has not ended 3 s later (or a second signal comes) the machine stops it
// at its next poll point (exit code 128 + the signal). SIGQUIT ends at once
// as it does, with the terminal's colours given back; SIGPIPE is ignored.
void CatchSignals();
void ReleaseSignals();
// A program started with standard input, output or error closed would get
// that number for the first file it opens (in the window, the X connection),
// and the console's copy would land there. They are opened on the null
// device first; call before anything opens a file.
void OpenStandardStreams();
// A file-size limit (ulimit -f) is a full disk to every writer: the write
// fails with EFBIG, and SIGXFSZ, which would end the run without its
// farewell and its scores, is ignored from here on. Call at the start.
void IgnoreFileSizeSignal();

// The machine itself ends the run (timeout, signal, a capture it cannot
// write): the exit procedures do not run; the message goes to standard error
// after the host is shut down.
[[noreturn]] void MachineAbort(int code, const std::string& message);

// ---------------------------------------------------------------------------
// The machine as the host sees it.

uint64_t MachineTimeNs();
uint64_t PollPointCount();
// True when the machine clock follows the wall clock.
bool MachineRealTime();
// Waits until machine time untilNs (on virtual time the clock jumps there;
// in real time until the wall clock reaches its deadline, also when untilNs
// has passed and the machine is still ahead of the wall clock).
void WaitMachineUntil(uint64_t untilNs);
// Real time: the host held the machine for heldNs of wall time (the player
// paused the game, inside Service or WaitUntil): machine time stood still
// meanwhile, and its deadlines on the wall clock move on by as much, so the
// game goes on as if the pause had not been. Nothing of the program or of a
// demo sees a pause. Virtual time has none (it does nothing).
void MachineHeldFor(uint64_t heldNs);
// The steady wall clock in nanoseconds since an arbitrary start: the clock
// that real-time machine time is laid on, and that hosts wait on.
uint64_t WallClockNs();
// The seed the time of day gives now (what DosTimeOfDaySeed answers
// without --seed).
uint32_t TimeOfDaySeed();
// The console's copy on the host goes into *capture instead of standard
// output (nullptr: standard output again).
void ConsoleMirrorTo(std::string* capture, bool ansiColours);

enum class VideoMode : uint8_t { Text = 0x03, Graphics = 0x13 };
VideoMode CurrentVideoMode();
// The DAC: 256 entries of 6-bit red, green, blue (768 bytes).
const uint8_t* DacTable();
// Changes whenever display memory, the DAC or the mode changed.
uint64_t DisplayGeneration();
// Text mode cursor, column and row.
void TextCursorPosition(int& column, int& row);

// 6-bit DAC value to 8 bits, as the window shows it.
constexpr uint8_t DacTo8Bit(uint8_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// What the screen shows now, as 0xFFRRGGBB pixels: 320x200 in graphics mode,
// 720x400 (9-dot cells of the 8x16 ROM font) in text mode. With showCursor,
// the text cursor is drawn as the BIOS's underline (a window blinks it by
// asking on and off; captures leave it out).
void RenderScreen(std::vector<uint32_t>& pixels, int& width, int& height, bool showCursor = false);
// One 320x200 picture through a DAC into 0xFFRRGGBB pixels (64000 of them).
void ConvertPicture(const uint8_t* picture, const uint8_t* dac, uint32_t* out);

// ---------------------------------------------------------------------------
// Keyboard input from the host, as the keyboard controller sends it.

// One set-1 byte for port 60h, delivered at the next poll point.
void QueueKeyByte(uint8_t byte);
// A key going down or up: its make code, with E0h before it when extended.
// The machine remembers held keys so that ReleaseAllKeys can let them go.
void HostKey(uint8_t make, bool extended, bool down);
void ReleaseAllKeys();
// The player closed the window, or a signal arrived: the machine holds Alt+X
// so that the game leaves the way it always does, through its farewell.
void RequestQuit();
bool QuitRequested();
// Whether the program has been told of every key of the quit chord held at
// once (by the host, a replayed demo or RequestQuit): a run it ends left by
// the chord.
bool QuitChordDelivered();
// The player or a signal asked the machine to leave (RequestQuit, or a
// signal the next poll point will take). From then on the machine waits for
// the wall clock no more: the way out through the farewell runs as fast as
// the host goes, whatever the pace (a long --frame-cost, a replay waiting
// for its next key), and a real-time host's WaitUntil returns at once.
bool MachineLeaving();
