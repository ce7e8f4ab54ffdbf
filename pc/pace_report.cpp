// SPDX-License-Identifier: MIT
// The pacing report (see pace_report.h).
#include "pc/pace_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <span>

#include "pc/host_file.h"
#include "pc/output_failure.h"

namespace {

const char* const StageNames[] = {"other", "title", "prompt", "play", "death-flash"};

uint64_t Rank(const std::vector<uint64_t>& sorted, unsigned percent) {
    size_t n = sorted.size();
    size_t rank = (n * percent + 99) / 100;  // nearest rank, 1-based
    return sorted[std::clamp<size_t>(rank, 1, n) - 1];
}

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
void AppendSeries(std::string& line, const std::string& name, const std::vector<uint64_t>& values) {
    SeriesSummary s = Summarize(values);
    if (s.count == 0) return;
    AppendMs(line, (name + "_median_ms").c_str(), s.median);
    AppendMs(line, (name + "_p1_ms").c_str(), s.p1);
    AppendMs(line, (name + "_p99_ms").c_str(), s.p99);
    AppendMs(line, (name + "_max_ms").c_str(), s.max);
}

void Append(std::vector<uint64_t>& to, const std::vector<uint64_t>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

SeriesSummary Summarize(std::vector<uint64_t> values) {
    SeriesSummary s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.count = values.size();
    s.median = Rank(values, 50);
    s.p1 = Rank(values, 1);
    s.p99 = Rank(values, 99);
    s.max = values.back();
    return s;
}

void PaceRecorder::Reset(bool hostPresents, uint64_t wallNs, uint64_t machineNs, uint64_t cpuNs) {
    *this = PaceRecorder{};
    hostPresents_ = hostPresents;
    stageWallNs_ = wallNs;
    stageMachineNs_ = machineNs;
    stageCpuNs_ = cpuNs;
    Current().runs = 1;
}

void PaceRecorder::Stage(GameStage stage, uint64_t wallNs, uint64_t machineNs, uint64_t cpuNs) {
    Finish(wallNs, machineNs, cpuNs);
    stage_ = stage;
    ++Current().runs;
    haveFrame_ = false;  // intervals are measured within one stage
    havePresent_ = false;
    // A key that changed nothing before the stage ended (Left held at the
    // start prompt) has no picture to wait for.
    delivered_.clear();
}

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
    if (generation == generation_) return;
    generation_ = generation;
    Figures& f = Current();
    ++f.frames;
    if (haveFrame_) {
        f.wallIntervals.push_back(wallNs - frameWallNs_);
        f.machineIntervals.push_back(machineNs - frameMachineNs_);
    }
    haveFrame_ = true;
    frameWallNs_ = wallNs;
    frameMachineNs_ = machineNs;
    if (hostPresents_ && framePending_) ++stages_[static_cast<size_t>(pendingStage_)].neverShown;
    framePending_ = true;
    pendingStage_ = stage_;
    pendingWallNs_ = wallNs;
    Append(inPicture_, delivered_);
    delivered_.clear();
}

void PaceRecorder::Reanchor() {
    ++Current().reanchors;
}

void PaceRecorder::KeyPressed(uint64_t wallNs) {
    pressed_.push_back(wallNs);
}

void PaceRecorder::KeyDelivered() {
    if (pressed_.empty()) return;  // a byte of a demo or of the machine itself
    delivered_.push_back(pressed_.front());
    pressed_.erase(pressed_.begin());
}

void PaceRecorder::Presented(uint64_t wallNs) {
    Figures& f = Current();
    ++f.presents;
    if (havePresent_) f.presentIntervals.push_back(wallNs - presentWallNs_);
    havePresent_ = true;
    presentWallNs_ = wallNs;
    if (framePending_) f.frameToPresent.push_back(wallNs - pendingWallNs_);
    framePending_ = false;
    for (uint64_t pressed : inPicture_) f.keyLatencies.push_back(wallNs - pressed);
    inPicture_.clear();
}

void PaceRecorder::ShownUnchanged() {
    framePending_ = false;
    inPicture_.clear();  // their keys changed nothing to be seen
}

PaceRecorder::Figures PaceRecorder::Total() const {
    Figures t;
    for (const Figures& f : stages_) {
        Append(t.wallIntervals, f.wallIntervals);
        Append(t.machineIntervals, f.machineIntervals);
        Append(t.presentIntervals, f.presentIntervals);
        Append(t.keyLatencies, f.keyLatencies);
        Append(t.frameToPresent, f.frameToPresent);
        t.frames += f.frames;
        t.presents += f.presents;
        t.neverShown += f.neverShown;
        t.reanchors += f.reanchors;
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
    std::snprintf(
        cpu, sizeof cpu, " cpu_percent=%.2f",
        f.wallNs > 0 ? 100.0 * static_cast<double>(f.cpuNs) / static_cast<double>(f.wallNs) : 0.0);
    line += cpu;
    AppendCount(line, "frames", f.frames);
    AppendSeries(line, "wall", f.wallIntervals);
    AppendSeries(line, "machine", f.machineIntervals);
    AppendCount(line, "reanchors", f.reanchors);
    if (hostPresents) {
        AppendCount(line, "presents", f.presents);
        AppendSeries(line, "present", f.presentIntervals);
        AppendCount(line, "never_shown", f.neverShown);
        AppendSeries(line, "frame_to_present", f.frameToPresent);
        AppendCount(line, "keys", f.keyLatencies.size());
        AppendSeries(line, "key", f.keyLatencies);
    }
    return line;
}

std::string PaceRecorder::Report(const std::string& hostLine) const {
    std::string text = "# zelkaroo pacing report: frames are finished pictures, times in ms\n";
    text += "host " + hostLine + "\n";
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
    SeriesSummary frames = Summarize(play.wallIntervals);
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
        SeriesSummary presents = Summarize(all.presentIntervals);
        SeriesSummary keys = Summarize(all.keyLatencies);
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
    HostDescribed = false;
    if (Collecting) Recorder.Reset(realTime, WallClockNs(), MachineTimeNs(), CpuNs());
}

void GameStageBegins(GameStage stage) {
    if (Collecting) Recorder.Stage(stage, WallClockNs(), MachineTimeNs(), CpuNs());
}

void PaceNotePoll(uint64_t machineNs) {
    if (Collecting) Recorder.Poll(DisplayGeneration(), WallClockNs(), machineNs);
}

void PaceNoteReanchor() {
    if (Collecting) Recorder.Reanchor();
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
    Collecting = false;
    Recorder.Finish(WallClockNs(), MachineTimeNs(), CpuNs());
    if (Verbose) std::fprintf(stderr, "%s\n", Recorder.SummaryLine().c_str());
    if (ReportPath.empty()) return;
    std::string text = Recorder.Report(HostLine);
    std::string error;
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // The run ends with ExitCannotWrite then, as for the other outputs.
    if (!WriteHostFile(ReportPath, bytes, error, nullptr, HostFileSync::Written))
        NoteOutputFailed("zelkaroo: cannot write the pacing report " + error);
}
