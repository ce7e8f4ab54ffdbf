// SPDX-License-Identifier: MIT
// The headless input script: checked whole before the run with FILE:LINE
// errors, and played on machine time at the program's poll points.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "host/headless/script.h"
#include "support/platform_machine.h"

namespace fs = std::filesystem;

namespace {

TEST(ScriptCheck, EveryMistakeIsReportedWithFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Bytes outside printable ASCII must come back as \xNN in the message. A comment is dropped
    // before arguments are counted, so "dump   # no name" has no file name.
    const Case cases[] = {
        {"jump 5", "s.txt:1: unknown command 'jump'"},
        {"wait", "s.txt:1: 'wait' takes one time in milliseconds"},
        {"wait 10 20", "s.txt:1: 'wait' takes one time in milliseconds"},
        {"# fine\n\nwait -5", "s.txt:3: 'wait': '-5' is not a time in milliseconds"},
        {"wait 1.5", "s.txt:1: 'wait': '1.5' is not a time in milliseconds"},
        {"press", "s.txt:1: 'press' needs at least one key"},
        {"press Alt Foo", "s.txt:1: unknown key 'Foo'"},
        {"release 0x1", "s.txt:1: unknown key '0x1'"},
        {"tap", "s.txt:1: 'tap' takes one key and an optional hold time in milliseconds"},
        {"tap A 10 20", "s.txt:1: 'tap' takes one key and an optional hold time in milliseconds"},
        {"tap A x", "s.txt:1: 'tap': 'x' is not a time in milliseconds"},
        {"type", "s.txt:1: 'type' needs the text to type"},
        {"type AB!", "s.txt:1: 'type': no key for '!' (A-Z, 0-9, space, - / , . only)"},
        {"snap", "s.txt:1: 'snap' needs a file name"},
        {"dump   # no name", "s.txt:1: 'dump' needs a file name"},
        {"\x7F\x01\xFF 5", "s.txt:1: unknown command '\\x7F\\x01\\xFF'"},
        {"press Alt \xC3\xA4", "s.txt:1: unknown key '\\xC3\\xA4'"},
        {"type \xC3", "s.txt:1: 'type': no key for '\\xC3' (A-Z, 0-9, space, - / , . only)"},
        {"wait 1\n\xEF\xBB\xBFwait 1", "s.txt:2: unknown command '\\xEF\\xBB\\xBFwait'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Script script;
        std::string error;
        EXPECT_FALSE(ParseScript(c.text, "s.txt", script, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(ScriptCheck, AByteOrderMarkAtTheStartIsNoCommand) {
    Script script;
    std::string error;
    ASSERT_TRUE(ParseScript("\xEF\xBB\xBFwait 5\npress Up\n", "s.txt", script, error)) << error;
    ASSERT_EQ(script.actions.size(), 1u);
    EXPECT_EQ(script.actions[0].delayNs, 5'000'000u);
}

TEST(ScriptCheck, WaitsInARowAddUpAndNeverWrapRound) {
    std::string text;
    for (int i = 0; i < 3; ++i) text += "wait 86400000\n";
    Script script;
    std::string error;
    ASSERT_TRUE(ParseScript(text + "press A\n", "s.txt", script, error)) << error;
    EXPECT_EQ(script.actions[0].delayNs, 3 * 86'400'000'000'000ull);
    // Past 64 bits of nanoseconds (213 504 days) the sum stays at the most.
    for (int i = 0; i < 213'600; ++i) text += "wait 86400000\n";
    // The text now holds 213,603 waits of one day, about 99 days more than 64 bits can count, so a
    // wrapped sum would show as a far shorter delay. The same Script is passed in again, so the
    // parser must drop the earlier action for actions[0] to be the new one.
    ASSERT_TRUE(ParseScript(text + "press A\n", "s.txt", script, error)) << error;
    EXPECT_EQ(script.actions[0].delayNs, UINT64_MAX);
}

TEST(ScriptCheck, KeyNamesGiveTheirSetOneCodes) {
    struct Case {
        const char* name;
        // The press code without any E0h prefix.
        uint8_t code;
        // Whether E0h goes before the code. It is all that tells Up from KP8, both 0x48.
        bool extended;
    };
    // Names match in either case ("x", "kp6"). A hex number is taken as the raw byte, even 0x9C
    // with the release bit set, and is not extended.
    const Case cases[] = {
        {"Esc", 0x01, false},    {"1", 0x02, false},       {"9", 0x0A, false},
        {"0", 0x0B, false},      {"Minus", 0x0C, false},   {"Backspace", 0x0E, false},
        {"Q", 0x10, false},      {"P", 0x19, false},       {"Enter", 0x1C, false},
        {"A", 0x1E, false},      {"L", 0x26, false},       {"Z", 0x2C, false},
        {"x", 0x2D, false},      {"M", 0x32, false},       {"Comma", 0x33, false},
        {"Period", 0x34, false}, {"Slash", 0x35, false},   {"Space", 0x39, false},
        {"Alt", 0x38, false},    {"RightAlt", 0x38, true}, {"Ctrl", 0x1D, false},
        {"Shift", 0x2A, false},  {"Up", 0x48, true},       {"Down", 0x50, true},
        {"Left", 0x4B, true},    {"Right", 0x4D, true},    {"KP8", 0x48, false},
        {"KP2", 0x50, false},    {"KP4", 0x4B, false},     {"kp6", 0x4D, false},
        {"0xE0", 0xE0, false},   {"0x9c", 0x9C, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptKey key;
        ASSERT_TRUE(ScriptKeyByName(c.name, key));
        EXPECT_EQ(key.code, c.code);
        EXPECT_EQ(key.extended, c.extended);
    }
}

// Releasing and pressing the same key at one moment puts 40 ms between the two, so "tap A" twice
// gives 0, 40, 40, 40. Left and KP4 share a code but differ in the prefix, so they count as two
// keys and get no gap. An explicit wait, even of 1 ms, replaces the gap; a dump in between does
// not. The gap delays the whole command: in "press C B" C waits along with B.
TEST(ScriptCheck, AKeyLetGoAndPressedAgainAtOneMomentStaysUpFirst) {
    struct Case {
        const char* text;
        std::vector<uint64_t> delaysMs;  // of each action, after the one before
    };
    const Case cases[] = {
        {"tap A\ntap A", {0, 40, 40, 40}},
        {"tap A\ntap B", {0, 40, 0, 40}},
        {"release A\npress A", {0, 40}},
        {"release Left\npress KP4", {0, 0}},
        {"release 0x4B\npress 0x4B", {0, 40}},
        {"release A\nwait 1\npress A", {0, 1}},
        {"release A\ndump d\npress A", {0, 0, 40}},
        {"release A B\npress C B", {0, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Script script;
        std::string error;
        ASSERT_TRUE(ParseScript(c.text, "s.txt", script, error)) << error;
        std::vector<uint64_t> delays;
        for (const ScriptAction& a : script.actions) delays.push_back(a.delayNs / 1'000'000);
        EXPECT_EQ(delays, c.delaysMs);
    }
}

// ---------------------------------------------------------------------------
// Playing a script.

struct Event {
    uint64_t ms;  // machine time, whole milliseconds
    uint8_t byte;
    friend bool operator==(const Event&, const Event&) = default;
};
// Global because the interrupt handler takes no arguments; SetUp empties it for each test.
std::vector<Event> events;

void RecordKey() {
    events.push_back(Event{MachineTimeNs() / 1'000'000, PortIn(0x60)});
    // End of interrupt to the interrupt controller; on a PC no further key interrupt comes through
    // until this is sent.
    PortOut(0x20, 0x20);
}

void InstallRecorder() {
    FarPointer p = RoutineAddress(RecordKey);
    Registers r;
    // DOS function 25h sets an interrupt vector, here 09h, the keyboard's, to the address in
    // DS:DX.
    r.ax = 0x2509;
    r.ds = p.segment;
    r.dx = p.offset;
    Interrupt(0x21, r);
}

// Tests every key at every whole millisecond of machine time.
void PollEveryMillisecond() {
    InstallRecorder();
    // Never returns: the timeout given to Play ends the run.
    for (;;) {
        for (uint8_t scan = 1; scan < 128; ++scan) KeyPollPoint(scan);
        // Rounds up to the next whole millisecond. The + 1 moves time on even from an exact
        // boundary: at 15.0 ms it waits until 16, where plain rounding up would stay at 15.
        WaitMachineUntil((MachineTimeNs() / 1'000'000 + 1) * 1'000'000);
    }
}

class ScriptRun : public PlatformMachine {
  protected:
    void SetUp() override {
        PlatformMachine::SetUp();
        // A writable array, since mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/zelkaroo-script-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        events.clear();
    }
    void TearDown() override {
        PlatformMachine::TearDown();
        fs::remove_all(dir_);
    }
    // Writes the text as s.txt, runs the program under a headless host with that script and
    // returns the exit code. A program that loops for ever needs a timeoutMs later than the last
    // event the test expects.
    int Play(const std::string& text, ProgramEntry program, uint64_t timeoutMs) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the host reads it.
        std::ofstream(dir_ / "s.txt") << text;
        MachineOptions o;
        HostOptions h;
        h.scriptPath = (dir_ / "s.txt").string();
        o.timeoutMs = timeoutMs;
        std::string error;
        std::unique_ptr<Host> host = CreateHeadlessHost(h, error);
        EXPECT_TRUE(host) << error;
        testing::internal::CaptureStderr();
        int code = RunProgram(o, std::move(host), program);
        said_ = testing::internal::GetCapturedStderr();
        return code;
    }
    fs::path dir_;
    std::string said_;  // on standard error by the last Play
};

TEST_F(ScriptRun, CommandsRunOnMachineTimeEachWaitFromTheCommandBefore) {
    Play(
        "wait 10\n"
        "press Up       # E0h first\n"
        "wait 5\n"
        "release Up\n"
        "tap A 20\n"
        "press 0x7F\n"
        "release 0x7F\n",
        PollEveryMillisecond, 100);
    // A release is the press code plus 80h, so Up goes 48h to C8h, with E0h before both. The tap
    // starts at 15 and holds for 20 ms, so the commands after it act at 35, not 15.
    const std::vector<Event> expected = {
        {10, 0xE0}, {10, 0x48}, {15, 0xE0}, {15, 0xC8},
        {15, 0x1E}, {35, 0x9E}, {35, 0x7F}, {35, 0xFF},
    };
    EXPECT_EQ(events, expected);
}

// The moment (exact machine time and poll point) a key byte reached the
// program.
struct Arrival {
    uint64_t ns;
    // Compared along with the time, so a key that slips to a later poll point is noticed even if
    // the clock reads the same.
    uint64_t poll;
    friend bool operator==(const Arrival&, const Arrival&) = default;
};
std::vector<Arrival> arrivals;

void RecordArrival() {
    arrivals.push_back(Arrival{MachineTimeNs(), PollPointCount()});
    PortOut(0x20, 0x20);
}

void PollWithArrivals() {
    FarPointer p = RoutineAddress(RecordArrival);
    Registers r;
    r.ax = 0x2509;
    r.ds = p.segment;
    r.dx = p.offset;
    Interrupt(0x21, r);
    for (;;) PollPoint();
}

TEST_F(ScriptRun, CommandsBetweenTwoWaitsActAtOneMachineMoment) {
    const std::string d = (dir_ / "d").string(), s = (dir_ / "s.png").string();
    arrivals.clear();
    Play("wait 5\npress Left\n", PollWithArrivals, 20);
    ASSERT_EQ(arrivals.size(), 2u);  // E0h, 4Bh
    // The reference moment. Every later arrival is held to it, so both bytes of Left must also
    // come at one poll point.
    const Arrival alone = arrivals[0];
    // Neither writing files nor other key bytes may push the press of Left to a later moment.
    const std::string before[] = {
        "dump " + d + "\n",
        "dump " + d + "\ndump " + d + "2\n",
        "snap " + s + "\ndump " + d + "\nsnap " + s + "\n",
        "press A\nrelease A\npress 0x7F\n",
    };
    for (const std::string& commands : before) {
        SCOPED_TRACE(commands);
        arrivals.clear();
        Play("wait 5\n" + commands + "press Left\n", PollWithArrivals, 20);
        ASSERT_FALSE(arrivals.empty());
        EXPECT_EQ(arrivals.back(), alone);
        for (const Arrival& a : arrivals) EXPECT_EQ(a, alone);
    }
}

TEST_F(ScriptRun, TypedCharactersAreEachLetGoBeforeTheNextGoesDown) {
    Play("type AA 1\n", PollEveryMillisecond, 400);
    // Each character is held for 40 ms and followed by 40 ms with the key up, so they start 80 ms
    // apart: A at 0 and 80, space at 160, 1 at 240.
    const std::vector<Event> expected = {
        {0, 0x1E},   {40, 0x9E},  {80, 0x1E},  {120, 0x9E},
        {160, 0x39}, {200, 0xB9}, {240, 0x02}, {280, 0x82},
    };
    EXPECT_EQ(events, expected);
}

// A release wait as the name entry has it: every press is seen, even when
// the next one follows at once.
int presses = 0;
void CountPressesWithReleaseWaits() {
    InstallRecorder();
    for (;;) {
        KeyPollPoint(0x0E);
        if (!events.empty() && events.back().byte == 0x0E) {
            ++presses;
            // Stays here until the recorder has added another byte, so one held key counts as one
            // press and not once per poll.
            while (true) {
                KeyPollPoint(0x0E);
                if (events.back().byte != 0x0E) break;
            }
        }
    }
}

TEST_F(ScriptRun, BackToBackTapsOfOneKeyAreTwoPresses) {
    presses = 0;
    Play("tap Backspace\ntap Backspace\ntap Backspace 1\n", CountPressesWithReleaseWaits, 200);
    EXPECT_EQ(presses, 3);
}

void ShowSomething() {
    Registers r;
    // BIOS video mode 13h: 320 by 200 pixels, one byte each.
    r.ax = 0x0013;
    Interrupt(0x10, r);
    MemoryAt(VgaSegment, 0)[5] = 40;
    DisplayWritten(1);
    for (;;) Delay(1);
}

TEST_F(ScriptRun, SnapAndDumpWriteWhatTheScreenShows) {
    const fs::path png = dir_ / "shot.png", raw = dir_ / "shot.raw";
    Play("wait 5\nsnap " + png.string() + "\ndump " + raw.string() + "\n", ShowSomething, 50);
    ASSERT_TRUE(fs::exists(png));
    // 320 x 200 = 64000 pixel bytes, then 256 palette entries of three bytes, 768 in all. Entry 40
    // therefore starts at 64000 + 120.
    ASSERT_EQ(fs::file_size(raw), 64000u + 768u);
    std::ifstream in(raw, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(bytes[5], 40);
    EXPECT_EQ(bytes[64000 + 40 * 3], 63);  // entry 40 of the power-on palette is red
    std::ifstream header(png, std::ios::binary);
    char magic[8] = {};
    header.read(magic, 8);
    // The first byte of a PNG signature is not a letter; the name follows in bytes 1 to 3.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

// The program runs on to its own end, which is then a failed output's 74.
void ShowAWhile() {
    Registers r;
    r.ax = 0x0013;
    Interrupt(0x10, r);
    // Ends by itself after 20 ms, well past the snap at 1 ms and far short of the 5000 ms timeout,
    // so the exit code is not the timeout's.
    for (int ms = 0; ms < 20; ++ms) Delay(1);
}

TEST_F(ScriptRun, ASnapThatCannotBeWrittenIsSaidAndTheProgramGoesOn) {
    EXPECT_EQ(Play("wait 1\nsnap /nonexistent/folder/x.png\n", ShowAWhile, 5000), 74);
    EXPECT_NE(said_.find("s.txt:2: cannot write the snapshot: /nonexistent/folder/x.png"),
              std::string::npos)
        << said_;
    EXPECT_NE(said_.find(std::strerror(ENOENT)), std::string::npos) << said_;
}

TEST_F(ScriptRun, AMissingScriptIsAnErrorBeforeTheRun) {
    HostOptions h;
    h.scriptPath = (dir_ / "none.txt").string();
    std::string error;
    // The script is read when the host is created, so a missing file gives no host and no program
    // starts.
    EXPECT_EQ(CreateHeadlessHost(h, error), nullptr);
    EXPECT_EQ(error,
              "zelkaroo: " + h.scriptPath + ": cannot read the script: No such file or directory");
}

}  // namespace
