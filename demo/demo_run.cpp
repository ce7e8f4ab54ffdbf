// SPDX-License-Identifier: MIT
// Recording and replaying demos: what the machine does at its start, at
// every poll point and at its end when --record, --playdemo or --timedemo is
// given. The file format is demo/demo.cpp's.
#include "demo/demo_run.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <utility>

#include "demo/demo_folder.h"
#include "pc/cd/cd_disc.h"
#include "pc/cd/cd_drive.h"
#include "pc/cd/cdrom.h"
#include "pc/host_file.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/results.h"
#include "pc/terminal_text.h"

namespace {

enum class Mode : uint8_t { Off, Record, Replay };

void PlugDemoTap();

// The recording under way, or the demo being replayed (PrepareDemoRun loads it).
Demo Current;
// A recording is a few kilobytes of keys after the data files it keeps; room
// for this much is asked for at the start.
constexpr uint64_t RecordProbeBytes = 256 * 1024;
bool Prepared = false;        // Current holds the replay's demo, from PrepareDemoRun
DemoOptions Pending;          // the demo PrepareDemoRun set up, for the run that starts next
std::string TimeDemoConsole;  // the console of a timedemo, kept off the terminal

// A frame of play passes a handful of poll points (the arrows, Alt+X, the
// delay, Esc); more between two frames means a prompt or the death flash.
constexpr uint64_t MaxPollsPerFrame = 64;
// The stopwatch is read at the first frame of each stretch of play and then
// at every 16th: the frames between two readings are timed together. A
// reading costs little on the desktop, but a third of a microsecond in a
// browser, where it was a tenth of the frame it timed. The frames after a
// stretch's last reading (at most 15 of them) go untimed.
constexpr uint64_t FramesPerReading = 16;

// One run, from the machine's start to its end (its figures stay for
// LastTimeDemo until the next).
struct RunState {
    Mode mode = Mode::Off;
    bool timeDemo = false;
    std::string path;
    bool machineStopped = false;
    bool failed = false;  // the replay has already been refused (its message is out)
    size_t nextKey = 0;
    uint64_t frames = 0;
    // The time of play: the wall time from each frame of play to the next one
    // of the same game. A demo spends most of its polls spinning at prompts (a
    // headless recording's prompts pass a poll a microsecond); those stretches
    // are the recording's idling, not the game's speed, so they do not count.
    uint64_t playNs = 0;
    uint64_t playFrames = 0;
    uint64_t lastFramePoll = 0;
    uint64_t framesSinceReading = 0;  // of this stretch of play
    uint64_t lastReadingWallNs = 0;
    uint64_t wallStartNs = 0;
    uint64_t endWallNs = 0;
    std::array<bool, 4> playerChord{};  // the player holds these keys of the quit chord
};
RunState Run;

std::string ProgramName() {
    return std::string("zelkaroo ") + ZELKAROO_VERSION;
}

// ---------------------------------------------------------------------------
// What a recording takes at the start.

DemoFile TakeFile(const std::string& name) {
    DemoFile f;
    f.name = name;
    DosHandle handle = 0;
    f.readError = DosOpen(name, DosAccess::Read, handle);
    if (f.readError == 0) {
        uint32_t size = 0, got = 0;
        uint16_t error = DosFileSize(handle, size);
        if (error == 0) {
            f.bytes.resize(size);
            error = DosRead(handle, f.bytes.data(), size, got);
            f.bytes.resize(got);
        }
        DosClose(handle);
        // A file that opens but cannot be read is recorded as one that does
        // not open: the game stops on it either way.
        if (error != 0) {
            f.readError = error;
            f.bytes.clear();
        }
    }
    f.writeError = DosOpen(name, DosAccess::Write, handle);
    if (f.writeError == 0) DosClose(handle);
    return f;
}

// The drive the game will survey, as --cd set it up.
DemoCd TakeCd(const MachineOptions& options) {
    DemoCd cd;
    const CdDrive* drive = CdActiveDrive();
    cd.extension = drive != nullptr;
    if (!drive) return cd;
    cd.doorOpen = options.cdDoorOpen;
    cd.redBookAddressing = drive->RedBookAddressing();
    const CdDisc* disc = drive->Disc();
    if (!disc) return cd;
    cd.discPresent = true;
    for (const CdDiscTrack& t : disc->Layout().tracks)
        cd.tracks.push_back(DemoCdTrack{t.number, t.control, t.start});
    cd.leadOut = disc->Layout().leadOut;
    return cd;
}

void StartRecording(const MachineOptions& options) {
    Current = Demo{};
    Current.recordedBy = ProgramName();
    Current.seed = options.seed.value_or(TimeOfDaySeed());
    Current.memKiB = options.memKiB;
    Current.frameCostUs = static_cast<uint32_t>(options.frameCostMs * 1000 + 0.5);
    Current.arguments = options.gameArguments;
    Current.createError = access(options.dataDir.c_str(), W_OK | X_OK) == 0 ? 0 : 5;
    for (const std::string& name : CurrentProgramFacts().dataFiles)
        Current.files.push_back(TakeFile(name));
    Current.cd = TakeCd(options);
    Current.keys.reserve(4096);
}

// ---------------------------------------------------------------------------
// The replay's CD drive: the recorded table of contents on a silent disc.

void InstallReplayCd(const DemoCd& cd, const MachineOptions& options) {
    if (!cd.extension) return;
    std::unique_ptr<CdDisc> disc;
    if (cd.discPresent && !cd.tracks.empty()) {
        CdDiscLayout layout;
        for (const DemoCdTrack& t : cd.tracks) {
            CdDiscTrack track;
            track.number = t.number;
            track.control = t.control;
            track.start = t.start;
            track.audio = (t.control & 0x40) == 0;
            layout.tracks.push_back(track);
        }
        layout.leadOut = cd.leadOut;
        disc = std::make_unique<CdDisc>(std::move(layout),
                                        std::vector<std::unique_ptr<CdAudioFile>>{});
    }
    CdExtensionStartWith(std::move(disc), options);
}

std::string DemoName() {
    return Run.path;
}

std::string PollText(uint64_t poll) {
    return std::to_string(poll);
}

std::string RecordedByNote() {
    if (Current.recordedBy.empty() || Current.recordedBy == ProgramName()) return {};
    return " (recorded by " + Current.recordedBy + ")";
}

bool CheckReplayEnd(int code) {
    uint64_t polls = PollPointCount();
    std::string problem;
    if (Current.end == DemoEnd::Stopped) {
        problem = "the recording was cut off at poll " + PollText(Current.finalPoll) +
                  " and cannot be replayed to its end";
    } else if (polls < Current.finalPoll || Run.nextKey < Current.keys.size()) {
        problem = "the game ended at poll " + PollText(polls) + ", before the demo's end at poll " +
                  PollText(Current.finalPoll);
    } else if (code != Current.exitCode) {
        problem = "the game ended with exit code " + std::to_string(code) +
                  " where the recording ended with " + std::to_string(Current.exitCode);
    }
    if (problem.empty()) return true;
    std::fprintf(stderr, "zelkaroo: %s: %s%s\n", TerminalSafe(DemoName()).c_str(), problem.c_str(),
                 TerminalSafe(RecordedByNote()).c_str());
    return false;
}

void PrintTimeDemo() {
    TimeDemoResult r = LastTimeDemo();
    std::printf("timedemo: %" PRIu64
                " frames of play in %.3f s: %.1f frames per second "
                "(%.3f s in all, with the prompts)\n",
                r.frames, r.playSeconds, r.FramesPerSecond(), r.totalSeconds);
    std::fflush(stdout);
}

}  // namespace

bool PrepareDemoRun(MachineOptions& options, const DemoOptions& demoOptions, std::string& error,
                    int& code) {
    Prepared = false;
    Pending = demoOptions;
    bool replay = demoOptions.Replay();
    if (!demoOptions.recordPath.empty()) {
        // Written only at the end: whether it can be (a folder that is
        // there and writable, room on the disk, no device or folder in the
        // way) is found out now, before the game is played.
        std::string why;
        if (!CheckHostFileWritable(demoOptions.recordPath, RecordProbeBytes, why)) {
            error = "zelkaroo: the demo cannot be written: " + why;
            code = ExitDemoNotWritten;
            return false;
        }
        // The seed is fixed now, so the game and the demo have the same one.
        if (!options.seed) options.seed = TimeOfDaySeed();
        PlugDemoTap();
    }
    if (!replay) return true;
    bool timeDemo = !demoOptions.timeDemoPath.empty();
    const std::string& path = timeDemo ? demoOptions.timeDemoPath : demoOptions.playDemoPath;
    std::optional<Demo> demo = ReadDemoFile(path, error);
    if (!demo) {
        error = "zelkaroo: " + error;
        code = ExitBadDemo;
        return false;
    }
    Current = std::move(*demo);
    Prepared = true;
    options.replay = true;
    options.seed = Current.seed;
    options.memKiB = Current.memKiB;
    options.gameArguments = Current.arguments;
    options.frameCostMs = timeDemo ? 0.0 : Current.frameCostUs / 1000.0;
    // The CD drive is the demo's; none is read from the player's options.
    options.cdPath.clear();
    options.cdDoorOpen = Current.cd.doorOpen;
    options.cdRedBookAddressing = Current.cd.redBookAddressing;
    if (timeDemo) {
        // Only the timedemo's own line reaches the terminal.
        ConsoleMirrorTo(&TimeDemoConsole, false);
    }
    PlugDemoTap();
    return true;
}

namespace {

void StartDemoRun(const MachineOptions& options) {
    Run = RunState{};
    Run.wallStartNs = WallClockNs();
    if (!Pending.recordPath.empty()) {
        Run.mode = Mode::Record;
        Run.path = Pending.recordPath;
        StartRecording(options);
        return;
    }
    if (!Pending.Replay()) return;
    Run.timeDemo = !Pending.timeDemoPath.empty();
    Run.path = Run.timeDemo ? Pending.timeDemoPath : Pending.playDemoPath;
    if (!Prepared) {
        std::fprintf(stderr, "zelkaroo: %s: the demo was not loaded; playing without it\n",
                     TerminalSafe(Run.path).c_str());
        return;
    }
    Prepared = false;
    Run.mode = Mode::Replay;
    // The game reads and writes the demo's files; the data folder is not touched.
    MountFolder(MakeDemoFolder(Current));
    InstallReplayCd(Current.cd, options);
    TimeDemoConsole.clear();
}

}  // namespace

namespace {

void DemoNoteMachineStop() {
    Run.machineStopped = true;
}

}  // namespace

int FinishDemoRun(int code) {
    PlugMachineTap(nullptr);
    Mode mode = Run.mode;
    Run.mode = Mode::Off;
    // A replay is refused when it left its demo; the player leaving it early
    // (Alt+X, the window closed, Ctrl+C) is no fault of the demo.
    bool refused = false;
    if (mode == Mode::Replay) {
        Run.endWallNs = WallClockNs();
        refused = Run.failed || (!QuitRequested() && !CheckReplayEnd(code));
    }
    if (!refused && !Options().finalStatePath.empty())
        WriteFinalState(Options().finalStatePath, code);
    // A refused replay scored nothing: no games are written for it.
    if (!refused && !Options().resultsPath.empty()) WriteResults(Options().resultsPath);
    if (mode == Mode::Record) {
        Current.finalPoll = PollPointCount();
        Current.finalTimeUs = MachineTimeNs() / 1000;
        Current.end = Run.machineStopped ? DemoEnd::Stopped : DemoEnd::Exit;
        Current.exitCode = static_cast<uint8_t>(code);
        std::string error;
        if (!WriteDemoFile(Run.path, Current, error)) {
            std::fprintf(stderr, "zelkaroo: the demo was not written: %s\n",
                         TerminalSafe(error).c_str());
            if (code == 0) code = ExitDemoNotWritten;
        }
        Current = Demo{};
        return code;
    }
    if (mode != Mode::Replay) return code;
    if (Run.timeDemo) ConsoleMirrorTo(nullptr, false);
    if (refused) return ExitBadDemo;
    if (Run.timeDemo && !QuitRequested()) PrintTimeDemo();
    return code;
}

namespace {

void DemoPollPoint() {
    if (Run.mode != Mode::Replay) return;
    // The player is leaving (Alt+X, the window closed, a signal): the demo's
    // keys stop, so none of them lets go of the quit chord, and nothing waits
    // for a recorded moment any more.
    if (QuitRequested()) return;
    uint64_t poll = PollPointCount();
    if (poll > Current.finalPoll && !Run.failed) {
        Run.failed = true;
        std::string problem =
            Current.end == DemoEnd::Stopped
                ? "the recording was cut off at poll " + PollText(Current.finalPoll) +
                      " while the game went on"
                : "the demo ends at poll " + PollText(Current.finalPoll) + " but the game goes on";
        MachineAbort(ExitBadDemo, "zelkaroo: " + DemoName() + ": " + problem + RecordedByNote());
    }
    // In the window the replay keeps the recording's pace: a key that comes
    // sooner than it did waits for its moment (time changes nothing else).
    if (MachineRealTime() && Run.nextKey < Current.keys.size() &&
        Current.keys[Run.nextKey].poll <= poll) {
        uint64_t dueNs = Current.keys[Run.nextKey].timeUs * 1000;
        if (dueNs > MachineTimeNs()) WaitMachineUntil(dueNs);
    }
    while (Run.nextKey < Current.keys.size() && Current.keys[Run.nextKey].poll <= poll)
        QueueKeyByte(Current.keys[Run.nextKey++].byte);
}

// The next poll at which a replay hands over keys or finds the game past
// its end; a recording has nothing to do at polls.
uint64_t DemoNextPollDue() {
    if (Run.mode != Mode::Replay) return UINT64_MAX;
    uint64_t due = Current.finalPoll + 1;
    if (Run.nextKey < Current.keys.size()) due = std::min(due, Current.keys[Run.nextKey].poll);
    return due;
}

}  // namespace

namespace {

bool DemoReplayBehind() {
    if (Run.mode != Mode::Replay) return false;
    uint64_t dueUs =
        Run.nextKey < Current.keys.size() ? Current.keys[Run.nextKey].timeUs : Current.finalTimeUs;
    return MachineTimeNs() / 1000 > dueUs;
}

}  // namespace

namespace {

void DemoKeyDelivered(uint8_t byte) {
    if (Run.mode == Mode::Record)
        Current.keys.push_back(DemoKey{PollPointCount(), byte, MachineTimeNs() / 1000});
}

}  // namespace

namespace {

bool DemoTakesHostKey(uint8_t make, bool extended, bool down) {
    if (Run.mode != Mode::Replay) return true;
    // The player's own keys do not play; the quit chord (Alt+X, left or
    // right Alt) still leaves, as closing the window does.
    (void)extended;
    const std::vector<uint8_t>& chord = CurrentProgramFacts().quitChord;
    bool all = !chord.empty();
    for (size_t i = 0; i < chord.size() && i < Run.playerChord.size(); ++i) {
        if ((make & 0x7F) == chord[i]) Run.playerChord[i] = down;
        all = all && Run.playerChord[i];
    }
    if (all) RequestQuit();
    return false;
}

}  // namespace

TimeDemoResult LastTimeDemo() {
    TimeDemoResult r;
    r.frames = Run.frames;
    r.timedFrames = Run.playFrames;
    r.playSeconds = static_cast<double>(Run.playNs) / 1e9;
    r.totalSeconds = static_cast<double>(Run.endWallNs - Run.wallStartNs) / 1e9;
    return r;
}

namespace {

void CountFrameOfPlay() {
    ++Run.frames;
    // Only a timedemo reads the clock for its figure.
    if (!Run.timeDemo) return;
    uint64_t poll = PollPointCount();
    bool sameStretch = Run.frames > 1 && poll - Run.lastFramePoll <= MaxPollsPerFrame;
    Run.lastFramePoll = poll;
    if (sameStretch && ++Run.framesSinceReading < FramesPerReading) return;
    uint64_t now = WallClockNs();
    if (sameStretch) {
        Run.playNs += now - Run.lastReadingWallNs;
        Run.playFrames += Run.framesSinceReading;
    }
    Run.framesSinceReading = 0;
    Run.lastReadingWallNs = now;
}

}  // namespace

namespace {

// The demo on the machine's tap, plugged for the run it records or replays.
class DemoTap final : public MachineTap {
  public:
    void MachineStarted(const MachineOptions& options) override { StartDemoRun(options); }
    void PollPointReached() override { DemoPollPoint(); }
    uint64_t NextPollDue() override { return DemoNextPollDue(); }
    bool MayRest() override { return !DemoReplayBehind(); }
    void KeyByteDelivered(uint8_t byte) override { DemoKeyDelivered(byte); }
    bool HostKeyOffered(uint8_t make, bool extended, bool down) override {
        return DemoTakesHostKey(make, extended, down);
    }
    void FrameOfPlayShown() override { CountFrameOfPlay(); }
    void MachineAborted() override { DemoNoteMachineStop(); }
    int RunFinished(int code) override { return FinishDemoRun(code); }
};
DemoTap Plug;

void PlugDemoTap() {
    PlugMachineTap(&Plug);
}

}  // namespace
