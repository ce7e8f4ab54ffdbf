// SPDX-License-Identifier: MIT
// The pacing report: how the machine's frames and the host's presents lay
// against the wall clock, stage by stage of the game (--pace-report FILE,
// and one line on standard error with --verbose). A player can attach it to
// a bug report; the window benchmark reads its figures.
//
// A frame is a finished picture: the display as it stands when the program
// next looks away from drawing (a poll point after the display changed). A
// present is the host putting a picture on the screen. A key's latency runs
// from the host taking the key press to the present of the first picture
// finished after the key reached the program's keyboard handler (in the same
// stage of the game). A frame's time to the screen runs from its finish to the
// present that showed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"

// Count, median, 1st and 99th percentile (nearest rank) and largest value of
// a series; all 0 for an empty one.
struct SeriesSummary {
    size_t count = 0;
    uint64_t median = 0, p1 = 0, p99 = 0, max = 0;
};

// A series of durations kept in bounded room, however long the run: a
// log-linear histogram of whole microseconds (the report's resolution).
// Below 16,384 us, which holds every frame of play, each microsecond has a
// bucket of its own; above, a power of two is cut into 8192 buckets, so a
// bucket is at most 1/8192 of its values wide. Each bucket keeps the
// smallest and largest value it got, and a percentile is the middle of its
// bucket's values: exact to the microsecond below 16 ms, within 0.006 %
// above. The count and the largest value are exact to the nanosecond. Only
// the buckets that got a value take room: as many as the distinct
// microseconds a series spreads over, a few hundred in a game, however long.
class PaceHistogram {
  public:
    static constexpr unsigned SubBucketBits = 13;

    void Add(uint64_t value);
    void Merge(const PaceHistogram& other);
    SeriesSummary Summary() const;
    uint64_t Count() const { return count_; }
    size_t Buckets() const { return buckets_.size(); }

  private:
    struct Bucket {
        uint64_t count = 0, low = UINT64_MAX, high = 0;
    };
    static uint32_t BucketOf(uint64_t value);
    uint64_t AtRank(uint64_t rank) const;

    std::map<uint32_t, Bucket> buckets_;
    uint64_t count_ = 0, max_ = 0;
};

// The summary of a whole series at once (through the histogram).
SeriesSummary Summarize(const std::vector<uint64_t>& values);

// The figures, fed with explicit times so that tests can make them up; the
// functions further down feed it from the running machine.
class PaceRecorder {
  public:
    // hostPresents: the host shows pictures (a window); a headless run has
    // frames but no presents.
    void Reset(bool hostPresents, uint64_t wallNs, uint64_t machineNs, uint64_t cpuNs);
    void Stage(GameStage stage, uint64_t wallNs, uint64_t machineNs, uint64_t cpuNs);
    // A poll point; a changed display generation makes it a frame.
    void Poll(uint64_t generation, uint64_t wallNs, uint64_t machineNs);
    void Reanchor();
    // The host held the machine for heldNs (a pause): that time is counted
    // apart (paused_ms), not in the wall time of the stage, a frame, a
    // present or a key's way to the screen.
    void Paused(uint64_t heldNs);
    void KeyPressed(uint64_t wallNs);
    void KeyDelivered();
    void Presented(uint64_t wallNs);
    // The finished picture is the one on the screen already (the program
    // rewrote the display with the same pixels): shown, with no present.
    void ShownUnchanged();
    // Closes the stage under way (its time goes to its figures).
    void Finish(uint64_t wallNs, uint64_t machineNs, uint64_t cpuNs);

    // The report: a line about the host, then one line per stage (and one
    // for the whole run) of name=value pairs, times in milliseconds.
    std::string Report(const std::string& hostLine) const;
    // The one line for --verbose.
    std::string SummaryLine() const;

    // A poll with this display generation is a new frame (the one test at
    // every poll point; only a frame reads the wall clock).
    bool NewFrame(uint64_t generation) const { return generation != generation_; }

  private:
    struct Figures {
        PaceHistogram wallIntervals, machineIntervals, presentIntervals, keyLatencies;
        PaceHistogram frameToPresent;  // from a frame's finish to its present
        uint64_t frames = 0, presents = 0, neverShown = 0, reanchors = 0, runs = 0;
        uint64_t pauses = 0, pausedNs = 0;
        uint64_t wallNs = 0, machineNs = 0, cpuNs = 0;
    };
    static constexpr size_t StageCount = 5;
    static std::string StageLine(const char* name, const Figures& f, bool hostPresents);
    Figures Total() const;
    Figures& Current() { return stages_[static_cast<size_t>(stage_)]; }

    bool hostPresents_ = false;
    Figures stages_[StageCount];
    GameStage stage_ = GameStage::Other;
    uint64_t stageWallNs_ = 0, stageMachineNs_ = 0, stageCpuNs_ = 0;
    uint64_t generation_ = 0;
    bool haveFrame_ = false;  // a frame of this stage run to measure the next from
    uint64_t frameWallNs_ = 0, frameMachineNs_ = 0, pendingWallNs_ = 0;
    bool framePending_ = false;  // the newest frame has not been presented
    GameStage pendingStage_ = GameStage::Other;
    bool havePresent_ = false;
    uint64_t presentWallNs_ = 0;
    // Keys on their way to the screen, a few at a time; more than a keyboard
    // buffer's worth at once are let go, oldest first (a key that never
    // reaches the program is no latency).
    static constexpr size_t MaxKeysOnTheWay = 64;
    std::deque<uint64_t> pressed_;     // key presses not yet delivered, oldest first
    std::vector<uint64_t> delivered_;  // delivered, in no finished picture yet
    std::vector<uint64_t> inPicture_;  // in a finished picture not yet presented
};

// ---------------------------------------------------------------------------
// The running machine's report. MachineStart starts it (it collects only
// when --pace-report or --verbose asked for it), the clock, the keyboard and
// the host feed it, MachineStop writes it.
void PaceReportStart(const MachineOptions& options, bool realTime);
void PaceNotePoll(uint64_t machineNs);
// Whether this run keeps the figures (--pace-report, --verbose).
void PaceNoteReanchor();
// The machine was held for heldNs of wall time (MachineHeldFor).
void PaceNotePaused(uint64_t heldNs);
void PaceNoteKeyPress();
void PaceNoteKeyDelivered(uint8_t byte);
// The host: a picture has just reached the screen; or the finished picture
// needs no present, as it is the one on the screen.
void PaceNotePresent();
void PaceNoteShownUnchanged();
// The host: one line about itself for the report's head (renderer, size,
// refresh rate).
void PaceNoteHost(const std::string& description);
void PaceReportFinish();
// The stage the game announced last (the page fits its taps to it).
GameStage CurrentGameStage();
