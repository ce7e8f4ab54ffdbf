// SPDX-License-Identifier: MIT
// The pacing report (see pace_report.h).
#include "pc/pace_report.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <span>

#include "pc/bus/clock.h"
#include "pc/host_file.h"
#include "pc/output_failure.h"
#include "pc/terminal_text.h"
#include "pc/video/video.h"

namespace {

// Measures how evenly the running machine produces pictures and how soon they and the keys behind
// them reach the screen, and writes the result as text. The PaceNote functions forward events to
// one shared recorder while a report or the verbose summary is wanted. The recorder files counts,
// times and interval histograms under the current game stage. A key press moves through three
// queues, from pressed to delivered to the picture drawn after it, and its latency is taken when
// that picture is presented. PaceReportStart has to come first, because it resets the recorder;
// PaceReportFinish closes the last stage, then prints the summary and writes the file.
const char* const StageNames[] = {"other", "title", "prompt", "play", "death-flash"};

void AppendMs(std::string& line, const char* name, uint64_t ns) {
    char text[64];
    std::snprintf(text, sizeof text, " %s=%.3f", name, static_cast<double>(ns) / 1e6);
    line += text;
}

void AppendCount(std::string& line, const char* name, uint64_t value) {
    line += ' ';
    line += name;
    line += '=';
    line += std::to_string(value);
}

// name_median, name_p1, name_p99, name_max in ms (left out for no values).
void AppendSeries(std::string& line, const std::string& name, const PaceHistogram& values) {
    // An empty series adds no fields at all, so a reader of the report must not expect a fixed set
    // of columns.
    SeriesSummary s = values.Summary();
    if (s.count == 0) return;
    AppendMs(line, (name + "_median_ms").c_str(), s.median);
    AppendMs(line, (name + "_p1_ms").c_str(), s.p1);
    AppendMs(line, (name + "_p99_ms").c_str(), s.p99);
    AppendMs(line, (name + "_max_ms").c_str(), s.max);
}

// Nearest rank, 1-based, of a percentile of n values.
uint64_t Rank(uint64_t n, unsigned percent) {
    // Adding 99 rounds the division up: for 10 values the 50th percentile is rank 5, (500 + 99) /
    // 100, and the 99th is rank 10. n must be at least 1, since the clamp needs an upper bound no
    // lower than 1; Summary returns early when there are no values.
    return std::clamp<uint64_t>((n * percent + 99) / 100, 1, n);
}

}  // namespace

// Maps microseconds to a bucket index that never falls as the value grows. Small values get a
// bucket each; above them, buckets double in width with each power of two, which bounds the
// relative error.
uint32_t PaceHistogram::BucketOf(uint64_t value) {
    constexpr uint64_t Exact = uint64_t{2} << SubBucketBits;
    if (value < Exact) return static_cast<uint32_t>(value);
    // The power of two above the exact range: its top SubBucketBits + 1 bits
    // (1024..2047) pick the bucket.
    auto shift = static_cast<unsigned>(std::bit_width(value)) - (SubBucketBits + 1);
    // The indices continue without a gap: for value == Exact the shift is 1 and value >> 1 is 1 <<
    // SubBucketBits, so the sum is Exact again, one past the last exact index.
    return static_cast<uint32_t>((shift << SubBucketBits) + (value >> shift));
}

void PaceHistogram::Add(uint64_t value) {
    // Rounds nanoseconds to the nearest microsecond, half upwards: 1499 becomes 1 and 1500 becomes
    // 2. Testing the remainder avoids the overflow that adding 500 first could cause.
    uint64_t us = value / 1000 + (value % 1000 >= 500 ? 1 : 0);
    Bucket& b = buckets_[BucketOf(us)];
    ++b.count;
    b.low = std::min(b.low, us);
    b.high = std::max(b.high, us);
    ++count_;
    // The maximum stays in nanoseconds, unrounded, unlike the bucket bounds.
    max_ = std::max(max_, value);
}

// Equal indices cover the same range in both histograms, so adding counts and widening the bounds
// gives the same buckets as adding all the values to one histogram.
void PaceHistogram::Merge(const PaceHistogram& other) {
    for (const auto& [index, from] : other.buckets_) {
        Bucket& b = buckets_[index];
        b.count += from.count;
        b.low = std::min(b.low, from.low);
        b.high = std::max(b.high, from.high);
    }
    count_ += other.count_;
    max_ = std::max(max_, other.max_);
}

// Walks the buckets, adding up counts until the rank is covered, so it relies on buckets_ yielding
// its indices in ascending order. With counts 3 and 4, rank 5 falls in the second bucket.
uint64_t PaceHistogram::AtRank(uint64_t rank) const {
    uint64_t seen = 0;
    for (const auto& [index, b] : buckets_) {
        seen += b.count;
        // The middle of the values really seen in the bucket, not of its nominal range, turned
        // back into nanoseconds. A bucket that holds a single distinct value returns exactly that
        // value.
        if (seen >= rank) return (b.low + (b.high - b.low) / 2) * 1000;
    }
    return max_;
}

SeriesSummary PaceHistogram::Summary() const {
    SeriesSummary s;
    if (count_ == 0) return s;
    s.count = count_;
    s.median = AtRank(Rank(count_, 50));
    s.p1 = AtRank(Rank(count_, 1));
    s.p99 = AtRank(Rank(count_, 99));
    s.max = max_;
    return s;
}

SeriesSummary Summarize(const std::vector<uint64_t>& values) {
    PaceHistogram h;
    for (uint64_t v : values) h.Add(v);
    return h.Summary();
}

void PaceRecorder::Reset(bool hostPresents, uint64_t wallNs, uint64_t machineNs, uint64_t cpuNs) {
    *this = PaceRecorder{};
    hostPresents_ = hostPresents;
    stageWallNs_ = wallNs;
    stageMachineNs_ = machineNs;
    stageCpuNs_ = cpuNs;
    // The stage current at the start is entered without a Stage call, so its first run is counted
    // here; Report leaves out stages with no runs.
    Current().runs = 1;
}

void PaceRecorder::Stage(GameStage stage, uint64_t wallNs, uint64_t machineNs, uint64_t cpuNs) {
    // Has to run before stage_ changes, so that the time since the last anchor goes to the stage
    // being left. A picture still waiting to be shown is kept: pendingStage_ remembers where it
    // belongs.
    Finish(wallNs, machineNs, cpuNs);
    stage_ = stage;
    ++Current().runs;
    haveFrame_ = false;  // intervals are measured within one stage
    havePresent_ = false;
    // A key that changed nothing before the stage ended (Left held at the
    // start prompt) has no picture to wait for.
    delivered_.clear();
}

// Adds the time since the anchors to the current stage and moves the anchors up to now. A second
// call with the same times therefore adds nothing.
void PaceRecorder::Finish(uint64_t wallNs, uint64_t machineNs, uint64_t cpuNs) {
    Figures& f = Current();
    f.wallNs += wallNs - stageWallNs_;
    f.machineNs += machineNs - stageMachineNs_;
    f.cpuNs += cpuNs - stageCpuNs_;
    stageWallNs_ = wallNs;
    stageMachineNs_ = machineNs;
    stageCpuNs_ = cpuNs;
}

void PaceRecorder::Poll(uint64_t generation, uint64_t wallNs, uint64_t machineNs) {
    // Display changes between two polls count as one frame, as only the latest generation is
    // compared.
    if (generation == generation_) return;
    generation_ = generation;
    Figures& f = Current();
    ++f.frames;
    if (haveFrame_) {
        f.wallIntervals.Add(wallNs - frameWallNs_);
        f.machineIntervals.Add(machineNs - frameMachineNs_);
    }
    haveFrame_ = true;
    frameWallNs_ = wallNs;
    frameMachineNs_ = machineNs;
    // The previous picture was replaced before the host showed it. It is charged to the stage that
    // drew it, which may no longer be the current one.
    if (hostPresents_ && framePending_) ++stages_[static_cast<size_t>(pendingStage_)].neverShown;
    framePending_ = true;
    pendingStage_ = stage_;
    pendingWallNs_ = wallNs;
    // Keys of a picture that was never shown stay in the list, so their latency runs on to the
    // next picture presented. Beyond the limit the oldest are dropped.
    inPicture_.insert(inPicture_.end(), delivered_.begin(), delivered_.end());
    if (inPicture_.size() > MaxKeysOnTheWay)
        inPicture_.erase(inPicture_.begin(),
                         inPicture_.end() - static_cast<std::ptrdiff_t>(MaxKeysOnTheWay));
    delivered_.clear();
}

void PaceRecorder::Reanchor() {
    ++Current().reanchors;
}

// Moves the wall-clock anchors forward by the time held, so no interval contains the pause. A key
// pressed at 100 and shown at 170 after a pause of 50 counts as 170 - 150 = 20. The machine-time
// anchors stay as they are.
void PaceRecorder::Paused(uint64_t heldNs) {
    Figures& f = Current();
    ++f.pauses;
    f.pausedNs += heldNs;
    // As if the wall clock had stood still with the machine.
    stageWallNs_ += heldNs;
    frameWallNs_ += heldNs;
    pendingWallNs_ += heldNs;
    presentWallNs_ += heldNs;
    for (uint64_t& pressed : pressed_) pressed += heldNs;
    for (uint64_t& pressed : delivered_) pressed += heldNs;
    for (uint64_t& pressed : inPicture_) pressed += heldNs;
}

void PaceRecorder::KeyPressed(uint64_t wallNs) {
    if (pressed_.size() == MaxKeysOnTheWay) pressed_.pop_front();
    pressed_.push_back(wallNs);
}

// Pairs deliveries with presses in order, first in, first out. The press is taken off the queue
// even when delivered_ is full, so later deliveries keep their pairing.
void PaceRecorder::KeyDelivered() {
    if (pressed_.empty()) return;  // a byte of a demo or of the machine itself
    if (delivered_.size() < MaxKeysOnTheWay) delivered_.push_back(pressed_.front());
    pressed_.pop_front();
}

void PaceRecorder::Presented(uint64_t wallNs) {
    Figures& f = Current();
    ++f.presents;
    if (havePresent_) f.presentIntervals.Add(wallNs - presentWallNs_);
    havePresent_ = true;
    presentWallNs_ = wallNs;
    // Only the first present after a new frame measures its delay; a repeated present of the same
    // picture adds just to the present count and intervals.
    if (framePending_) f.frameToPresent.Add(wallNs - pendingWallNs_);
    framePending_ = false;
    for (uint64_t pressed : inPicture_) f.keyLatencies.Add(wallNs - pressed);
    inPicture_.clear();
}

void PaceRecorder::ShownUnchanged() {
    // Clearing the flag keeps Poll from counting this picture as never shown when the next one
    // arrives.
    framePending_ = false;
    inPicture_.clear();  // their keys changed nothing to be seen
}

// Histograms are merged rather than their summaries averaged, because percentiles of the whole run
// can't be derived from those of the stages.
PaceRecorder::Figures PaceRecorder::Total() const {
    Figures t;
    for (const Figures& f : stages_) {
        t.wallIntervals.Merge(f.wallIntervals);
        t.machineIntervals.Merge(f.machineIntervals);
        t.presentIntervals.Merge(f.presentIntervals);
        t.keyLatencies.Merge(f.keyLatencies);
        t.frameToPresent.Merge(f.frameToPresent);
        t.frames += f.frames;
        t.presents += f.presents;
        t.neverShown += f.neverShown;
        t.reanchors += f.reanchors;
        t.pauses += f.pauses;
        t.pausedNs += f.pausedNs;
        t.runs += f.runs;
        t.wallNs += f.wallNs;
        t.machineNs += f.machineNs;
        t.cpuNs += f.cpuNs;
    }
    return t;
}

std::string PaceRecorder::StageLine(const char* name, const Figures& f, bool hostPresents) {
    std::string line = std::string("stage=") + name;
    AppendCount(line, "runs", f.runs);
    AppendMs(line, "time_wall_ms", f.wallNs);
    AppendMs(line, "time_machine_ms", f.machineNs);
    char cpu[48];
    // CPU time is that of the whole process, so several busy threads can push this above 100. 250
    // ms of CPU in 1000 ms of wall time gives 25.00, and a stage without wall time gives 0.
    std::snprintf(
        cpu, sizeof cpu, " cpu_percent=%.2f",
        f.wallNs > 0 ? 100.0 * static_cast<double>(f.cpuNs) / static_cast<double>(f.wallNs) : 0.0);
    line += cpu;
    AppendCount(line, "frames", f.frames);
    AppendSeries(line, "wall", f.wallIntervals);
    AppendSeries(line, "machine", f.machineIntervals);
    AppendCount(line, "reanchors", f.reanchors);
    if (hostPresents) {
        AppendCount(line, "pauses", f.pauses);
        AppendMs(line, "paused_ms", f.pausedNs);
        AppendCount(line, "presents", f.presents);
        AppendSeries(line, "present", f.presentIntervals);
        AppendCount(line, "never_shown", f.neverShown);
        AppendSeries(line, "frame_to_present", f.frameToPresent);
        AppendCount(line, "keys", f.keyLatencies.Count());
        AppendSeries(line, "key", f.keyLatencies);
    }
    return line;
}

std::string PaceRecorder::Report(const std::string& hostLine) const {
    std::string text =
        "# zelkaroo pacing report: frames are finished pictures, times in ms; medians and "
        "percentiles to the microsecond below 16 ms, within 0.006 % above\n";
    text += "host " + hostLine + "\n";
    // The stage's number indexes both arrays, so StageNames must keep the order of GameStage and
    // hold a name for each of the StageCount stages.
    for (size_t i = 0; i < StageCount; ++i) {
        if (stages_[i].runs == 0) continue;
        text += StageLine(StageNames[i], stages_[i], hostPresents_) + "\n";
    }
    text += StageLine("all", Total(), hostPresents_) + "\n";
    return text;
}

std::string PaceRecorder::SummaryLine() const {
    const Figures& play = stages_[static_cast<size_t>(GameStage::Play)];
    const Figures& title = stages_[static_cast<size_t>(GameStage::Title)];
    Figures all = Total();
    SeriesSummary frames = play.wallIntervals.Summary();
    char text[320];
    int n = std::snprintf(text, sizeof text,
                          "zelkaroo: pace: play %llu frames, %.3f ms a frame (p99 %.3f, max %.3f)",
                          static_cast<unsigned long long>(play.frames), frames.median / 1e6,
                          frames.p99 / 1e6, frames.max / 1e6);
    std::string line(text, static_cast<size_t>(std::max(n, 0)));
    if (title.runs > 0) {
        std::snprintf(text, sizeof text, "; title %.3f s", title.wallNs / 1e9);
        line += text;
    }
    if (hostPresents_) {
        SeriesSummary presents = all.presentIntervals.Summary();
        SeriesSummary keys = all.keyLatencies.Summary();
        std::snprintf(text, sizeof text,
                      "; %llu presents, every %.3f ms; %llu frames never shown; key to picture "
                      "%.1f ms (%zu keys)",
                      static_cast<unsigned long long>(all.presents), presents.median / 1e6,
                      static_cast<unsigned long long>(all.neverShown), keys.median / 1e6,
                      keys.count);
        line += text;
    }
    std::snprintf(text, sizeof text, "; %llu re-anchors",
                  static_cast<unsigned long long>(all.reanchors));
    line += text;
    return line;
}

// ---------------------------------------------------------------------------
// The running machine's report.

namespace {

bool Collecting = false;
std::string ReportPath;
bool Verbose = false;
std::string HostLine;
bool HostDescribed = false;
PaceRecorder Recorder;
GameStage Announced = GameStage::Other;

uint64_t CpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000 + static_cast<uint64_t>(t.tv_nsec);
}

}  // namespace

void PaceReportStart(const MachineOptions& options, bool realTime) {
    ReportPath = options.paceReportPath;
    Verbose = options.verbose;
    Collecting = !ReportPath.empty() || Verbose;
    // A window describes itself when it opens, before the machine starts.
    if (!HostDescribed) HostLine = realTime ? "window" : "headless (virtual time)";
    // A description serves one start only; the next start without a new one falls back to the
    // default text.
    HostDescribed = false;
    Announced = GameStage::Other;
    if (Collecting) Recorder.Reset(realTime, WallClockNs(), MachineTimeNs(), CpuNs());
    // The report takes a frame at the first poll point after the display
    // changed: that poll takes the whole way, so the report's frames are those
    // of a run without it.
    OnDisplayChange(Collecting ? PollWorkArrived : nullptr);
}

void GameStageBegins(GameStage stage) {
    // Keeps the stage as announced, whether or not a report is collected, so CurrentGameStage
    // still answers NameEntry while the recorder files it under the prompt.
    Announced = stage;
    // The report has no line of its own for the name entry: it is a prompt.
    if (stage == GameStage::NameEntry) stage = GameStage::Prompt;
    if (Collecting) Recorder.Stage(stage, WallClockNs(), MachineTimeNs(), CpuNs());
}

GameStage CurrentGameStage() {
    return Announced;
}

void PaceNotePoll(uint64_t machineNs) {
    // Polls are millions; the wall clock is read only for a frame.
    if (!Collecting) return;
    uint64_t generation = DisplayGeneration();
    if (Recorder.NewFrame(generation)) Recorder.Poll(generation, WallClockNs(), machineNs);
}

void PaceNoteReanchor() {
    if (Collecting) Recorder.Reanchor();
}

void PaceNotePaused(uint64_t heldNs) {
    if (Collecting) Recorder.Paused(heldNs);
}

void PaceNoteKeyPress() {
    if (Collecting) Recorder.KeyPressed(WallClockNs());
}

void PaceNoteKeyDelivered(uint8_t byte) {
    // Make codes only: not the E0h/E1h prefixes, not the releases.
    if (Collecting && byte < 0x80) Recorder.KeyDelivered();
}

void PaceNotePresent() {
    if (Collecting) Recorder.Presented(WallClockNs());
}

void PaceNoteShownUnchanged() {
    if (Collecting) Recorder.ShownUnchanged();
}

void PaceNoteHost(const std::string& description) {
    HostLine = description;
    HostDescribed = true;
}

void PaceReportFinish() {
    if (!Collecting) return;
    // Cleared first, so a second call returns at once and later notes no longer change the
    // figures.
    Collecting = false;
    // Books the time of the stage still running; without it, both the summary and the report would
    // lack that last stretch.
    Recorder.Finish(WallClockNs(), MachineTimeNs(), CpuNs());
    if (Verbose) std::fprintf(stderr, "%s\n", Recorder.SummaryLine().c_str());
    if (ReportPath.empty()) return;
    std::string text = Recorder.Report(HostLine);
    std::string error;
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // The run ends with ExitCannotWrite then, as for the other outputs.
    if (!WriteHostFile(ReportPath, bytes, error, nullptr, HostFileSync::Written))
        NoteOutputFailed("zelkaroo: cannot write the pacing report " + TerminalSafe(error));
}
