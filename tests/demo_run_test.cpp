// SPDX-License-Identifier: MIT
// Recording and replaying in the machine: a small program that reads keys
// at its polls and keeps a file is recorded with a script, then replayed
// from the demo alone; replays that leave their demo are refused.
#include "demo/demo_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/option_table.h"
#include "app/options.h"
#include "demo/demo.h"
#include "demo/demo_folder.h"
#include "host/headless/headless.h"
#include "pc/bus/keys.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "program/keyboard/keyboard.h"
#include "support/parse_options.h"
#include "support/scratch_xdg.h"

namespace fs = std::filesystem;

namespace {

// What the program saw: the polls at which Y was found held, the seed, the
// counter it read from its file.
std::vector<int> SeenY;
uint32_t SeenSeed = 0;
int SeenCounter = -1;

bool AltXHeldForTest() {
    return KeyState[Scan::Alt] && KeyState[Scan::X];
}

// Reads a one-byte counter from "zelkaroo.001", polls until Esc, notes every
// poll that finds Y held, saves the counter plus one, and ends with the
// number of Y polls as its exit code.
void CounterProgram() {
    InstallKeyHandler();
    SeenSeed = DosTimeOfDaySeed();
    uint8_t counter = 0;
    DosHandle handle = 0;
    uint32_t got = 0;
    if (DosOpen("zelkaroo.001", DosAccess::Read, handle) == 0) {
        DosRead(handle, &counter, 1, got);
        DosClose(handle);
    }
    SeenCounter = counter;
    for (int poll = 0; !KeyHeld(Scan::Esc); ++poll) {
        if (KeyHeld(Scan::Y)) SeenY.push_back(poll);
        if (AltXHeldForTest()) break;
        Delay(1);
    }
    ++counter;
    if (DosCreate("zelkaroo.001", handle) == 0) {
        DosWrite(handle, &counter, 1, got);
        DosClose(handle);
    }
    RemoveKeyHandler();
    DosExit(static_cast<uint8_t>(SeenY.size()));
}

// Two stretches of play, 40 frames and then 25, with a prompt's idling
// between them (far more polls than a frame passes).
void FramesProgram() {
    for (int frames : {40, 25}) {
        for (int f = 0; f < frames; ++f) {
            KeyHeld(Scan::Left);
            FrameOfPlayShown();
            Delay(1);
        }
        for (int poll = 0; poll < 200; ++poll) KeyHeld(Scan::Esc);
    }
    DosExit(0);
}

class DemoRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zelkaroo-demo-run-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        WriteCounter(dir_ / "data", 41);
        ConsoleMirrorTo(&console_, false);
    }
    void TearDown() override {
        ConsoleMirrorTo(nullptr, false);
        fs::remove_all(dir_);
    }

    static void WriteCounter(const fs::path& folder, uint8_t value) {
        std::ofstream(folder / "zelkaroo.001", std::ios::binary).put(static_cast<char>(value));
    }
    static int ReadCounter(const fs::path& folder) {
        std::ifstream in(folder / "zelkaroo.001", std::ios::binary);
        return in.get();
    }

    std::string Script(const std::string& text) {
        fs::path path = dir_ / "keys.txt";
        std::ofstream(path) << text;
        return path.string();
    }

    // Runs the program the way RunMachine does; the stderr line is kept.
    int Run(Settings settings) {
        MachineOptions& options = settings.machine;
        if (options.dataDir == ".") options.dataDir = (dir_ / "data").string();
        SeenY.clear();
        SeenSeed = 0;
        // A run the machine stopped (a refused replay) left the handler on.
        if (KeyHandlerInstalled()) RemoveKeyHandler();
        SeenCounter = -1;
        std::string error;
        int code = 0;
        if (!PrepareDemoRun(options, settings.demo, error, code)) {
            error_ = error;
            return code;
        }
        auto host = CreateHeadlessHost(settings.host, error);
        if (!host) {
            error_ = error;
            return -1;
        }
        ::testing::internal::CaptureStderr();
        code = RunProgram(options, std::move(host), program_);
        error_ = ::testing::internal::GetCapturedStderr();
        return code;
    }

    // Records the program with Y tapped twice and Esc at the end.
    std::string Record() {
        Settings o;
        o.machine.seed = 1234;
        o.machine.frameCostMs = 3;
        o.host.scriptPath = Script("wait 20\ntap Y 5\nwait 30\ntap Y 3\nwait 10\ntap Esc\n");
        o.demo.recordPath = (dir_ / "run.zdm").string();
        recordedCode_ = Run(o);
        EXPECT_GT(recordedCode_, 0) << error_;
        return o.demo.recordPath;
    }

    int Replay(const std::string& demo, bool timeDemo = false) {
        Settings o;
        (timeDemo ? o.demo.timeDemoPath : o.demo.playDemoPath) = demo;
        o.machine.timeoutMs = UINT64_MAX / 1'000'000;
        o.machine.dataDir = (dir_ / "elsewhere").string();
        o.machine.finalStatePath = (dir_ / "final.state").string();
        fs::remove(o.machine.finalStatePath);
        fs::create_directories(o.machine.dataDir);
        return Run(o);
    }

    // Rewrites the recorded demo with a change.
    std::string Changed(const std::string& path, void (*change)(Demo&)) {
        std::string error;
        std::optional<Demo> demo = ReadDemoFile(path, error);
        EXPECT_TRUE(demo) << error;
        change(*demo);
        std::string out = (dir_ / "changed.zdm").string();
        EXPECT_TRUE(WriteDemoFile(out, *demo, error)) << error;
        return out;
    }

    void (*program_)() = CounterProgram;
    fs::path dir_;
    std::string console_;
    std::string error_;
    int recordedCode_ = 0;
};

}  // namespace

TEST_F(DemoRun, ReplaySeesTheSameKeysAtTheSamePollsFromTheDemoAlone) {
    std::string demo = Record();
    std::vector<int> recorded = SeenY;
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(ReadCounter(dir_ / "data"), 42);

    // The folder's file changes after the recording; the replay still reads
    // the demo's copy, and writes nothing anywhere.
    WriteCounter(dir_ / "data", 7);
    for (bool timeDemo : {false, true}) {
        SCOPED_TRACE(timeDemo ? "timedemo" : "playdemo");
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(Replay(demo, timeDemo), recordedCode_) << error_;
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(SeenY, recorded);
        EXPECT_EQ(SeenSeed, 1234u);
        EXPECT_EQ(SeenCounter, 41);
        EXPECT_EQ(ReadCounter(dir_ / "data"), 7);
        EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
        EXPECT_TRUE(fs::exists(dir_ / "final.state"));
        if (timeDemo) {
            EXPECT_EQ(out.rfind("timedemo: 0 frames of play in ", 0), 0u) << out;
        }
    }
}

TEST_F(DemoRun, ATimedemoTimesEachStretchOfPlayInWholeSixteensOfFrames) {
    program_ = FramesProgram;
    Settings o;
    o.demo.recordPath = (dir_ / "frames.zdm").string();
    ASSERT_EQ(Run(o), 0) << error_;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Replay(o.demo.recordPath, true), 0) << error_;
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("timedemo: 65 frames of play in ", 0), 0u) << out;
    // Each stretch from its first frame: 40 frames give two sixteens, 25 one;
    // the frames after a stretch's last reading, and the idling, go untimed.
    TimeDemoResult r = LastTimeDemo();
    EXPECT_EQ(r.frames, 65u);
    EXPECT_EQ(r.timedFrames, 48u);
    EXPECT_GT(r.playSeconds, 0.0);
    EXPECT_LT(r.playSeconds, r.totalSeconds);
}

TEST_F(DemoRun, RecordingKeepsSettingsFilesAndTheEnd) {
    std::string error;
    std::optional<Demo> demo = ReadDemoFile(Record(), error);
    ASSERT_TRUE(demo) << error;
    EXPECT_EQ(demo->seed, 1234u);
    EXPECT_EQ(demo->memKiB, 512u);
    EXPECT_EQ(demo->frameCostUs, 3000u);
    ASSERT_EQ(demo->files.size(), 3u);
    EXPECT_EQ(demo->files[0], (DemoFile{"zelkaroo.001", 0, 0, {41}}));
    EXPECT_EQ(demo->files[1].readError, 2);
    EXPECT_FALSE(demo->cd.extension);
    EXPECT_EQ(demo->end, DemoEnd::Exit);
    EXPECT_EQ(demo->exitCode, recordedCode_);
    // Tap Y: make 15h and break 95h, each at a poll, polls never going down;
    // the program ends on Esc's make code (01h), before its break.
    ASSERT_EQ(demo->keys.size(), 5u);
    EXPECT_EQ(demo->keys[4].byte, 0x01);
    EXPECT_EQ(demo->keys[0].byte, 0x15);
    EXPECT_EQ(demo->keys[1].byte, 0x95);
    for (size_t i = 1; i < demo->keys.size(); ++i)
        EXPECT_LE(demo->keys[i - 1].poll, demo->keys[i].poll);
    EXPECT_GE(demo->finalPoll, demo->keys.back().poll);
}

TEST_F(DemoRun, AReplayThatLeavesItsDemoIsRefusedWith65) {
    std::string demo = Record();
    const struct {
        const char* label;
        void (*change)(Demo&);
        const char* message;
    } cases[] = {
        {"the demo ends before the game", [](Demo& d) { d.keys.pop_back(); },  // Esc never comes
         "but the game goes on"},
        {"the game ends before the demo", [](Demo& d) { d.finalPoll += 100; },
         "before the demo's end"},
        {"another exit code", [](Demo& d) { d.exitCode = 99; },
         "where the recording ended with 99"},
        {"a recording the machine cut off", [](Demo& d) { d.end = DemoEnd::Stopped; }, "cut off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Replay(Changed(demo, c.change)), ExitBadDemo);
        EXPECT_NE(error_.find(c.message), std::string::npos) << error_;
        EXPECT_EQ(std::count(error_.begin(), error_.end(), '\n'), 1) << error_;
        EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
        EXPECT_FALSE(fs::exists(dir_ / "final.state"));
    }
}

TEST_F(DemoRun, ADemoThatCannotBeReadStopsBeforeTheMachineStarts) {
    std::string demo = Record();
    fs::resize_file(demo, fs::file_size(demo) - 3);
    EXPECT_EQ(Replay(demo), ExitBadDemo);
    EXPECT_EQ(error_, "zelkaroo: " + demo + ": truncated: " + std::to_string(fs::file_size(demo)) +
                          " of its " + std::to_string(fs::file_size(demo) + 3) + " bytes");
    EXPECT_EQ(SeenCounter, -1) << "the program never ran";

    Settings o;
    o.demo.recordPath = (dir_ / "no-such-folder" / "x.zdm").string();
    EXPECT_EQ(Run(o), ExitDemoNotWritten);
    EXPECT_NE(error_.find("cannot be written"), std::string::npos);
    EXPECT_EQ(SeenCounter, -1);
}

TEST_F(DemoRun, ThePlayersKeysDoNotPlayButAltXLeaves) {
    std::string demo = Record();
    MachineOptions o;
    DemoOptions d;
    d.playDemoPath = demo;
    o.timeoutMs = UINT64_MAX / 1'000'000;
    std::string error;
    int code = 0;
    ASSERT_TRUE(PrepareDemoRun(o, d, error, code)) << error;
    // The player's own keys, as a host would send them, during the replay.
    MachineStart(o, nullptr);
    HostKey(0x15, false, true);  // Y
    EXPECT_EQ(QueuedKeyBytes(), 0u);
    HostKey(0x38, true, true);   // right Alt
    HostKey(0x2D, false, true);  // X
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(QueuedKeyBytes(), 2u);  // the machine's own Alt+X
    MachineStop();
    FinishDemoRun(0);
}

TEST(DemoOptions, AReplayRefusesWhatItTakesFromTheDemo) {
    const std::vector<std::vector<std::string>> refused = {
        {"--playdemo", "d", "--record", "r"},     {"--playdemo", "d", "--timedemo", "t"},
        {"--playdemo", "d", "--seed", "1"},       {"--timedemo", "d", "--mem", "300"},
        {"--playdemo", "d", "--frame-cost", "0"}, {"--playdemo", "d", "--script", "k"},
        {"--playdemo", "d", "--cd", "disc.cue"},  {"--playdemo", "d", "zwirl!"},
    };
    const ScratchXdg xdg;
    for (const std::vector<std::string>& words : refused) {
        std::string label;
        for (const std::string& w : words) label += w + " ";
        SCOPED_TRACE(label);
        const ParsedOptions p = ParseCommandLine(words);
        EXPECT_EQ(p.code, 64);
        EXPECT_EQ(p.err.rfind("zelkaroo: ", 0), 0u) << p.err;
    }
}

// The replay's folder answers as the data folder does: the game's save
// through a temporary file, names in any case, the recorded errors.
TEST(DemoFolder, AnswersTheDosServicesLikeTheDataFolder) {
    Demo demo;
    demo.files = {
        {"zelkaroo.001", 0, 5, {1, 2, 3}}, {"zelkaroo.002", 2, 2, {}}, {"zelkaroo.003", 0, 0, {9}}};
    MountFolder(MakeDemoFolder(demo));
    DosHandle h = 0;
    uint32_t n = 0;
    uint8_t buffer[8] = {};
    EXPECT_EQ(DosOpen("ZELKAROO.001", DosAccess::Read, h), 0);
    EXPECT_EQ(DosRead(h, buffer, 8, n), 0);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(DosWrite(h, buffer, 1, n), 6) << "a read-only handle";
    EXPECT_EQ(DosClose(h), 0);
    EXPECT_EQ(DosClose(h), 6);
    EXPECT_EQ(DosOpen("zelkaroo.001", DosAccess::Write, h), 5) << "recorded as read-only";
    EXPECT_EQ(DosCreate("zelkaroo.001", h), 5);
    EXPECT_EQ(DosOpen("zelkaroo.002", DosAccess::Read, h), 2);
    EXPECT_EQ(DosOpen("../zelkaroo.003", DosAccess::Read, h), 3);

    // The save: a file of a new name, written, renamed over the table's
    // file. The names are the same at every replay and never one in use.
    std::string temporary;
    EXPECT_EQ(DosCreateUnique("zelkaroo.001", temporary, h), 0);
    EXPECT_EQ(temporary, UniqueDosName("zelkaroo.001", 1));
    const uint8_t table[4] = {7, 7, 7, 7};
    EXPECT_EQ(DosWrite(h, table, 4, n), 0);
    EXPECT_EQ(DosCommit(h), 0);
    EXPECT_EQ(DosClose(h), 0);
    EXPECT_EQ(DosReplace(temporary, "zelkaroo.001"), 0);
    EXPECT_EQ(DosOpen(temporary, DosAccess::Read, h), 2);
    DosHandle held = 0;
    std::string second;
    EXPECT_EQ(DosCreate(UniqueDosName("zelkaroo.001", 2), held), 0);
    EXPECT_EQ(DosCreateUnique("zelkaroo.001", second, h), 0);
    EXPECT_EQ(second, UniqueDosName("zelkaroo.001", 3)) << "the name in use is passed over";
    EXPECT_EQ(DosClose(h), 0);
    EXPECT_EQ(DosClose(held), 0);
    EXPECT_EQ(DosOpen("zelkaroo.001", DosAccess::ReadWrite, h), 0);
    uint32_t size = 0;
    EXPECT_EQ(DosFileSize(h, size), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(DosSeek(h, 2), 0);
    EXPECT_EQ(DosRead(h, buffer, 8, n), 0);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(DosClose(h), 0);

    // A folder that could not be written at the recording refuses new files.
    demo.createError = 5;
    MountFolder(MakeDemoFolder(demo));
    EXPECT_EQ(DosCreate("zelkaroo.tmp", h), 5);
    EXPECT_EQ(DosCreateUnique("zelkaroo.001", temporary, h), 5);
    EXPECT_EQ(DosDelete("zelkaroo.003"), 0);
    EXPECT_EQ(DosDelete("zelkaroo.003"), 2);
    MountFolder(nullptr);
}

namespace {

void ExitWith3() {
    DosExit(3);
}

// --final-state belongs to every run, not only to demos.
TEST(FinalState, ARunThatIsNoDemoWritesItToo) {
    fs::path dir = fs::temp_directory_path() / ("zelkaroo-final-state-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    MachineOptions o;
    o.dataDir = dir.string();
    o.finalStatePath = (dir / "state").string();
    std::string console;
    ConsoleMirrorTo(&console, false);
    EXPECT_EQ(RunProgram(o, nullptr, ExitWith3), 3);
    ConsoleMirrorTo(nullptr, false);
    std::string text;
    {
        std::ifstream in(o.finalStatePath);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }  // closed before the folder goes: Windows deletes no open file
    EXPECT_EQ(text.rfind("mode text\n", 0), 0u) << text;
    EXPECT_NE(text.find("zelkaroo.001 error 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("exit 3\n"), std::string::npos) << text;
    fs::remove_all(dir);
}

}  // namespace
