// SPDX-License-Identifier: MIT
// The config file: how its lines are read, which settings win over which,
// what the window writes back into it, and --print-config.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/config_keys.h"
#include "app/options.h"
#include "host/common/config_file.h"
#include "host/common/gamepad.h"
#include "host/common/keymap.h"
#include "pc/machine.h"
#include "support/parse_options.h"
#include "support/scratch_xdg.h"

namespace {

namespace fs = std::filesystem;

// --- Reading the lines -----------------------------------------------------

struct LineCase {
    // Shown through SCOPED_TRACE, so a failure names the case it came from.
    const char* label;
    // A std::string rather than a C string: the NUL case is built with an explicit length of 31,
    // which carries the bytes after the \0 along, and the long-line cases are put together at run
    // time.
    std::string text;
    // The good lines in file order, each as section, key, value and line number. Numbers start at
    // 1 and count comments, blanks and headers too: in the comments case scaler is the only entry
    // and has number 6.
    std::vector<ConfigLine> lines;
    // Whole messages, in file order. They begin with the name handed to ParseConfigText, here
    // t.conf, and the line's number. An empty list demands that nothing was complained of.
    std::vector<std::string> problems;
};

// Runs each text through ParseConfigText alone, with no file and no knowledge of which keys exist:
// sound, cd and files are just names here. A # or ; needs white space before it to begin a
// comment, which is why "Right = D;E#F" keeps its value whole while "Up = W\t; only W" gives W.
TEST(ConfigParse, LinesSectionsCommentsAndEveryBadLineWithItsNumber) {
    const LineCase cases[] = {
        {"keys under their sections",
         "[window]\nfullscreen = yes\nscaler=nearest\n[sound]\nmusic-volume = 40\n",
         {{"window", "fullscreen", "yes", 2},
          {"window", "scaler", "nearest", 3},
          {"sound", "music-volume", "40", 5}},
         {}},
        {"comments with # and ;, an inline ; after a space, blank lines",
         "# top\n; also\n\n[window]\n  # indented comment\nscaler = sharp ; the default\n",
         {{"window", "scaler", "sharp", 6}},
         {}},
        {"an indented line is a line of its own, not a continuation",
         "[window]\nfullscreen = no\n    scaler = nearest\n",
         {{"window", "fullscreen", "no", 2}, {"window", "scaler", "nearest", 3}},
         {}},
        {"an empty value", "[cd]\nsource =\n", {{"cd", "source", "", 2}}, {}},
        {"CRLF line ends and a byte-order mark",
         "\xEF\xBB\xBF[window]\r\nfullscreen = yes\r\n",
         {{"window", "fullscreen", "yes", 2}},
         {}},
        {"a key before any section", "fullscreen = yes\n", {{"", "fullscreen", "yes", 1}}, {}},
        {"no final line end", "[sound]\nmusic-volume = 7", {{"sound", "music-volume", "7", 2}}, {}},
        {"each bad line on its own, the good ones kept",
         "[window]\njust words\nfullscreen = yes\n[broken\nalso bad\nscaler = nearest\n= 3\n",
         // inih keeps the section it had after a broken header.
         {{"window", "fullscreen", "yes", 3}, {"window", "scaler", "nearest", 6}},
         {"t.conf:2: expected KEY = VALUE, a [section] or a # comment",
          "t.conf:4: a section name ends with ]",
          "t.conf:5: expected KEY = VALUE, a [section] or a # comment",
          "t.conf:7: a value without a key"}},
        {"# and ; after white space begin a comment anywhere in a line",
         "[keys] # the keyboard\nLeft = A, Left  # A turns left too\nUp = W\t; only W\n"
         "Right = D;E#F\n",
         {{"keys", "Left", "A, Left", 2}, {"keys", "Up", "W", 3}, {"keys", "Right", "D;E#F", 4}},
         {}},
        {"a comment right after the =",
         "[cd]\nsource = # none yet\n",
         {{"cd", "source", "", 2}},
         {}},
        {"a long value (a deep path) is read whole",
         "[files]\ndata = /" + std::string(4000, 'd') + " # far away\n",
         {{"files", "data", "/" + std::string(4000, 'd'), 2}},
         {}},
        {"an overlong line is refused whole, the next one read",
         "[cd]\nsource = " + std::string(9000, 'x') + "\ndoor = open\n",
         {{"cd", "door", "open", 3}},
         {"t.conf:2: longer than 8192 characters"}},
        {"a NUL byte",
         std::string("[cd]\ndoor = op\0en\ndoor = closed\n", 31),
         {{"cd", "door", "closed", 3}},
         {"t.conf:2: a NUL byte in the line"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.label);
        ConfigText t = ParseConfigText(c.text, "t.conf");
        // Has to be an ASSERT: the loop below indexes t.lines up to the expected count, and a
        // shorter result would be read past its end.
        ASSERT_EQ(t.lines.size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(t.lines[i].section, c.lines[i].section);
            EXPECT_EQ(t.lines[i].key, c.lines[i].key);
            EXPECT_EQ(t.lines[i].value, c.lines[i].value);
            EXPECT_EQ(t.lines[i].line, c.lines[i].line);
        }
        // Compares text, order and count at once, so an extra or reworded message fails as surely
        // as one that is missing.
        EXPECT_EQ(t.problems, c.problems);
    }
}

// --- Precedence: built-in default < config file < command line --------------

class ConfigRun : public testing::Test {
  protected:
    // Makes the folder of the default file but not the file itself. An ofstream makes no folders,
    // so Write would come to nothing without it, and the test of a missing default file relies on
    // the file not being there.
    void SetUp() override {
        dir_ = xdg_.Dir();
        fs::create_directories(ConfigFolder());
        fs::create_directories(dir_ / "tracks");
    }
    fs::path DefaultFile() const { return xdg_.ConfigFile(); }
    // The folder that relative names inside the default file are taken from; a case below checks
    // source = tracks against it.
    fs::path ConfigFolder() const { return DefaultFile().parent_path(); }
    // Replaces what the file held, since an ofstream opened this way truncates. The stream is a
    // temporary that is gone at the end of the statement, so the text is flushed and closed before
    // a following Parse reads it.
    void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    using Parsed = ParsedOptions;
    // The result's code is empty when the run would go on, and holds the exit code when it ends at
    // the options, as with --print-config. The out and err texts and the options read so far come
    // back beside it.
    static Parsed Parse(std::vector<std::string> words) {
        return ParseCommandLine(std::move(words));
    }

    ScratchXdg xdg_;  // the config file's home is its config/
    // Filled in SetUp from xdg_. The files that tests hand over with --config are written straight
    // into it, apart from the default file.
    fs::path dir_;
};

struct PrecedenceCase {
    const char* label;
    const char* file;  // the default config file ("" for none)
    // The command line's words; an empty list leaves only the defaults and the file to decide.
    std::vector<std::string> words;
    // A std::function and not a plain function pointer, because two of the cases capture the
    // fixture to get at its paths. It gives one answer for all the settings it looks at, so a
    // failure tells the case but not the field.
    std::function<bool(const Settings&)> holds;
};

// Each case puts its own default file in place, or none, parses its words and asks the predicate
// about the merged settings. The cases build on one another: the first fixes the defaults, the
// second shows that the file changes them, and only then does the third mean something when it
// brings several of them back.
TEST_F(ConfigRun, DefaultThenFileThenCommandLine) {
    const PrecedenceCase cases[] = {
        {"no file: the defaults",
         "",
         {},
         [](const Settings& o) {
             return o.host.musicVolume == 100 && o.host.scaler == Scaler::Sharp &&
                    !o.host.fullscreen && o.host.pauseWhenInactive;
         }},
        {"the file over the defaults",
         "[window]\nfullscreen = yes\nscaler = nearest\ninteger-scale = on\nsize = 800x600\n"
         "position = 10,-20\ndisplay = 2\npause-when-inactive = no\n[sound]\nmusic-volume = 30\n"
         "[cd]\ndoor = open\naddressing = hsg\nsource = empty\n",
         {},
         [](const Settings& o) {
             // One line of the file can set several fields: size gives width and height, and
             // position gives X and Y and also marks the window as placed. Negative coordinates
             // are accepted, "on" counts as yes, and source = empty stays that word instead of
             // becoming a path beside the file.
             return o.host.fullscreen && o.host.scaler == Scaler::Nearest && o.host.integerScale &&
                    !o.host.pauseWhenInactive && o.host.windowWidth == 800 &&
                    o.host.windowHeight == 600 && o.host.windowPlaced && o.host.windowX == 10 &&
                    o.host.windowY == -20 && o.host.display == 2 && o.host.musicVolume == 30 &&
                    o.machine.cdDoorOpen && !o.machine.cdRedBookAddressing &&
                    o.machine.cdPath == "empty";
         }},
        {"the command line over the file",
         "[window]\nfullscreen = yes\nscaler = nearest\ninteger-scale = yes\n[sound]\n"
         "music-volume = 30\n[cd]\ndoor = open\n",
         {"--windowed", "--scaler", "sharp", "--no-integer-scale", "--music-volume", "80",
          "--cd-door", "closed"},
         [](const Settings& o) {
             // The volume of 80 differs from both the file's 30 and the default 100, so it can
             // only come from the command line. The other four equal the defaults and show that a
             // switch can also undo what the file turned on.
             return !o.host.fullscreen && o.host.scaler == Scaler::Sharp && !o.host.integerScale &&
                    o.host.musicVolume == 80 && !o.machine.cdDoorOpen;
         }},
        {"the farewell's time from the file, and the command line's over it",
         "[window]\nfarewell = 2.5\n",
         {},
         [](const Settings& o) { return o.host.farewellMs == 2500; }},
        {"the farewell held for a key by the command line over off in the file",
         "[window]\nfarewell = off\n",
         {"--farewell", "key"},
         [](const Settings& o) { return o.host.farewellMs == FarewellUntilKey; }},
        {"the CRT look",
         "[window]\nscaler = crt\n",
         {},
         [](const Settings& o) { return o.host.scaler == Scaler::Crt; }},
        {"an empty value is the default",
         "[sound]\nmusic-volume =\n",
         {},
         [](const Settings& o) { return o.host.musicVolume == 100; }},
        {"a bad line is left out, the rest holds",
         "[sound]\nmusic-volume = 300\n[window]\nscaler = nearest\n",
         {},
         [](const Settings& o) {
             // 300 is outside 0 to 100, so the volume keeps its default of 100 and is not clamped
             // or cut down. The scaler on a later line shows that reading went on.
             return o.host.musicVolume == 100 && o.host.scaler == Scaler::Nearest;
         }},
        {"relative names are beside the file",
         "[cd]\nsource = tracks\n",
         {},
         [this](const Settings& o) {
             // Compared as paths, so the spelling of the separators does not matter.
             return fs::path(o.machine.cdPath) == ConfigFolder() / "tracks";
         }},
        {"the window's read file is the one it writes back to",
         "[window]\n",
         {},
         [this](const Settings& o) { return fs::path(o.host.configPath) == DefaultFile(); }},
        {"--no-config: nothing read, nothing kept",
         "[sound]\nmusic-volume = 30\n",
         {"--no-config"},
         [](const Settings& o) { return o.host.musicVolume == 100 && o.host.configPath.empty(); }},
        {"a headless run reads none",
         "[cd]\ndoor = open\n",
         {"--headless"},
         [](const Settings& o) { return !o.machine.cdDoorOpen && o.host.configPath.empty(); }},
        {"a script run reads none",
         "[cd]\ndoor = open\n",
         {"--script", "k.txt"},
         [](const Settings& o) { return !o.machine.cdDoorOpen; }},
        {"the keys and the pad",
         "[keys]\nLeft = A, Left\n[pad]\nEsc = Guide\n",
         {},
         [](const Settings& o) {
             using Lines = std::vector<std::pair<std::string, std::string>>;
             // The bindings are carried as the text of the file, name and value. "A, Left" is
             // still one string here; splitting it is left to Bind in KeyMap and PadMap.
             return o.host.keyBindings == Lines{{"Left", "A, Left"}} &&
                    o.host.padBindings == Lines{{"Esc", "Guide"}};
         }},
    };
    for (const PrecedenceCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the file of the case before, or a case meant to have none would read the old one.
        // Removing a file that is not there is no error.
        fs::remove(DefaultFile());
        // Looks at the first character: an empty text means that no file is written at all, not
        // that an empty one is.
        if (*c.file) Write(DefaultFile(), c.file);
        Parsed p = Parse(c.words);
        // Holds for the case with a bad line as well: a fault in the default file must not end the
        // run.
        ASSERT_FALSE(p.code) << p.err;
        EXPECT_TRUE(c.holds(p.options)) << p.err;
    }
}

TEST_F(ConfigRun, EachBadLineIsOneLineWithFileAndNumberAndTheRunGoesOn) {
    Write(DefaultFile(),
          "[window]\n"
          "fullscreen = maybe\n"  // 2
          "scaler = smooth\n"     // 3
          "colour = blue\n"       // 4
          "[sound]\n"
          "music-volume = 101\n"  // 6
          "[joystick]\n"
          "fire = A\n"  // 8
          "[keys]\n"
          "Left = Q\n"
          "Right = Q\n"   // 11
          "Up = Alt+W\n"  // 12
          "Down = F12\n"  // 13
          "[pad]\n"
          "Left = Trigger\n"  // 15
          "[files]\n"
          "data = /no/such/folder\n"  // 17
          "[cd]\n"
          "door = open\n");
    Parsed p = Parse({});
    ASSERT_FALSE(p.code) << p.err;
    // Named as the game names it: $XDG_CONFIG_HOME/zelkaroo/zelkaroo.conf
    // (%APPDATA%\Zelkaroo\zelkaroo.conf on Windows).
    std::string f = xdg_.ConfigFile();
    // A name from the root (on Windows, from the root of the file's drive).
    std::string missing = (fs::path(f).root_name() / "/no/such/folder").generic_string();
    std::vector<std::string> expected = {
        f + ":2: fullscreen = maybe: expected yes or no",
        f + ":3: scaler = smooth: 'smooth' is none of sharp or nearest or crt",
        f + ":4: unknown key 'colour' in [window]",
        f + ":6: music-volume = 101: '101' is not a whole number from 0 to 100",
        f + ":8: unknown section [joystick]",
        f + ":11: Right = Q: Q already gives Left",
        f + ":12: Up = Alt+W: 'Alt+W': Alt+KEY only for fullscreen and screenshot (the game "
            "sees Alt itself)",
        f + ":13: Down = F12: F12 already gives screenshot",
        f + ":15: Left = Trigger: unknown pad input 'Trigger'",
        f + ":17: data = /no/such/folder: '" + missing + "' is not a folder",
    };
    // The text ends in a line end, and getline makes no extra empty entry of that, so the number
    // of entries is the number of messages.
    std::vector<std::string> lines;
    std::istringstream err(p.err);
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    // Guards the indexing below, and prints the whole of stderr when a message is missing or one
    // too many.
    ASSERT_EQ(lines.size(), expected.size()) << p.err;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], "zelkaroo: " + expected[i]);
    EXPECT_TRUE(p.options.machine.cdDoorOpen);  // the good line after them all
}

// The same missing file is treated in two ways: silence for the default one, a message for one the
// player named. Neither ends the run.
TEST_F(ConfigRun, AFileNamedWithConfigMustBeThereTheDefaultOneNeedNot) {
    Parsed none = Parse({});
    ASSERT_FALSE(none.code);
    // The very first run of a player has no config file, so its absence is not worth a word.
    EXPECT_EQ(none.err, "");
    EXPECT_EQ(fs::path(none.options.host.configPath), DefaultFile());  // to be made at the end
    Parsed missing = Parse({"--config", (dir_ / "gone.conf").string()});
    ASSERT_FALSE(missing.code);
    EXPECT_NE(missing.err.find("gone.conf: cannot be read: No such file or directory"),
              std::string::npos)
        << missing.err;
    EXPECT_TRUE(missing.options.host.configPath.empty());  // not made up either
    // A headless run reads the one it is given.
    Write(dir_ / "other.conf", "[cd]\ndoor = open\n");
    // The table above shows that --headless skips the default file; a file named with --config is
    // read all the same.
    Parsed given = Parse({"--headless", "--config", (dir_ / "other.conf").string()});
    ASSERT_FALSE(given.code) << given.err;
    EXPECT_TRUE(given.options.machine.cdDoorOpen);
}

// [board] url sends every run played here, as --submit does; the command
// line's address wins, a bad one is its line's problem and the run goes on
// unsent, and a replay is never sent to the file's address.
TEST_F(ConfigRun, TheBoardUrlSendsRunsPlayedHereAndNeverAReplay) {
    // Local to this test, since what it expects depends on whether the build can send.
    struct Case {
        const char* label;
        const char* file;
        std::vector<std::string> words;
        const char* url;      // what the run sends to
        // Only a part of the message, looked for anywhere in the line. A nullptr demands an empty
        // stderr.
        const char* problem;  // in the one line on stderr, or nullptr for none
    };
#ifdef ZELKAROO_HAVE_SUBMIT
    // Both kinds of build run this test. The constant picks the expected address and message, so
    // the table is written once.
    const bool canSend = true;
#else
    const bool canSend = false;
#endif
    // Where the file's address should be taken, a build that cannot send ends up with no address
    // at all.
    const char* const taken = canSend ? "http://127.0.0.1:8090/" : "";
    // A build that cannot send says so for each address the file gives.
    const char* const unsent = canSend ? nullptr : "this build cannot send runs";
    // The two replay cases differ in their messages: --playdemo still reads the file, so a build
    // that cannot send complains of its url line, while --timedemo never reads it and stays silent
    // in either build.
    const Case cases[] = {
        {"the file's address", "[board]\nurl = http://127.0.0.1:8090/\n", {}, taken, unsent},
        {"the key and section in any case",
         "[Board]\nURL = http://127.0.0.1:8090/\n",
         {},
         taken,
         unsent},
        {"empty: sent nowhere", "[board]\nurl =\n", {}, "", nullptr},
        {"the command line over the file",
         "[board]\nurl = http://other.example/\n",
         {"--submit", "http://127.0.0.1:8090/"},
         taken,
         nullptr},
        {"a replay is not sent",
         "[board]\nurl = http://127.0.0.1:8090/\n",
         {"--playdemo", "d.zdm"},
         "",
         unsent},
        {"nor a timedemo (headless: the file is not read)",
         "[board]\nurl = http://127.0.0.1:8090/\n",
         {"--timedemo", "d.zdm"},
         "",
         nullptr},
        {"--no-config: nothing sent",
         "[board]\nurl = http://127.0.0.1:8090/\n",
         {"--no-config"},
         "",
         nullptr},
        {"not an http address: the line's problem",
         "[board]\nurl = ftp://h/\n",
         {},
         "",
         canSend ? ":2: url = ftp://h/: 'ftp://h/' is not an http:// or https:// address"
                 : ":2: url = ftp://h/: this build cannot send runs"},
        {"a space in it",
         "[board]\nurl = http://h/ x\n",
         {},
         "",
         canSend ? "has a space or a control character in it" : "this build cannot send runs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without libcurl --submit itself is refused (platform_options_test).
        if (!canSend && !c.words.empty() && c.words[0] == "--submit") continue;
        // Every case has a text of its own and writing replaces the old one, so no removal is
        // needed first.
        Write(DefaultFile(), c.file);
        Parsed p = Parse(c.words);
        ASSERT_FALSE(p.code) << p.err;
        // One side is a std::string, so the characters are compared and not the pointers.
        EXPECT_EQ(p.options.submitUrl, c.url);
        if (c.problem) {
            // The first line end is also the last character, so there is exactly one line. With an
            // empty err both sides come to the largest size_t and agree; the check below is the
            // one that demands a message.
            EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << p.err;
            EXPECT_NE(p.err.find(c.problem), std::string::npos) << p.err;
        } else {
            EXPECT_EQ(p.err, "");
        }
    }
}

// Goes round once: file and command line are merged, --print-config writes the result, and that
// text is read back as a config file of its own. Some checks look at the settings after the second
// reading, others at the printed text, for keys whose spelling matters.
TEST_F(ConfigRun, PrintConfigWritesAFileThatReadsBackToTheSameSettings) {
    Write(DefaultFile(),
          "[window]\nscaler = nearest\nsize = 1280x960\nfarewell = 1.25\n[sound]\n"
          "music-volume = 25\n[keys]\nLeft = A, Left\nscreenshot = F9\nletters = position\nUp = "
          "none\n"
          "[pad]\nP = Guide\nEsc = none\n");
    // These two are given only here. When the second run has them as well, they must have come
    // through the printed text.
    Parsed printed = Parse({"--print-config", "--fullscreen", "--cd-door", "open"});
    // --print-config ends the run, so unlike in most tests here a code is expected, and it must be
    // 0.
    ASSERT_TRUE(printed.code);
    EXPECT_EQ(*printed.code, 0);
    EXPECT_EQ(printed.err, "");
    // Every key has a comment, and the file reads back without a fault.
    std::istringstream lines(printed.out);
    std::string previous;
    // The loop's step copies line into previous, and a continue still runs that step. A comment
    // that is passed over is therefore remembered when the key below it is looked at.
    for (std::string line; std::getline(lines, line); previous = line) {
        if (line.empty() || line[0] == '#' || line[0] == '[') continue;
        // With position 0, rfind tries only the start of the line, so this asks whether the line
        // above begins with #. A blank line between comment and key would fail it.
        EXPECT_EQ(previous.rfind("#", 0), 0u) << "no comment above: " << line;
    }
    Write(dir_ / "printed.conf", printed.out);
    // Names the printed file with --config, so the default file written above has no part in this
    // reading.
    Parsed again = Parse({"--config", (dir_ / "printed.conf").string()});
    ASSERT_FALSE(again.code) << again.err;
    EXPECT_EQ(again.err, "");
    const Settings& o = again.options;
    EXPECT_EQ(o.host.scaler, Scaler::Nearest);
    EXPECT_EQ(o.host.windowWidth, 1280);
    EXPECT_EQ(o.host.musicVolume, 25);
    // The file counts seconds and the settings milliseconds: 1.25 becomes 1250, and the next check
    // wants it printed as 1.25 again, with no digit lost.
    EXPECT_EQ(o.host.farewellMs, 1250);
    EXPECT_NE(printed.out.find("farewell = 1.25\n"), std::string::npos) << printed.out;
    EXPECT_TRUE(o.host.fullscreen);
    EXPECT_TRUE(o.machine.cdDoorOpen);
    EXPECT_NE(printed.out.find("screenshot = F9\n"), std::string::npos) << printed.out;
    // The file said nothing about fullscreen. Keys left at their defaults are printed too, with
    // everything that gives them.
    EXPECT_NE(printed.out.find("fullscreen = F11, Alt+Enter, Alt+KPEnter\n"), std::string::npos);
    EXPECT_NE(printed.out.find("Left = A, Left\n"), std::string::npos);
    EXPECT_NE(printed.out.find("P = Guide\n"), std::string::npos);
    EXPECT_NE(printed.out.find("letters = position\n"), std::string::npos);
    // A key taken away reads back as taken away, not as the default.
    EXPECT_NE(printed.out.find("Up = none\n"), std::string::npos);
    EXPECT_NE(printed.out.find("Esc = none\n"), std::string::npos);
    using Lines = std::vector<std::pair<std::string, std::string>>;
    // Both entries must be carried as bindings after the second reading: "none" is a value that
    // takes the default away, while leaving the line out would bring the default back.
    for (const auto& line : Lines{{"letters", "position"}, {"Up", "none"}})
        EXPECT_NE(std::find(o.host.keyBindings.begin(), o.host.keyBindings.end(), line),
                  o.host.keyBindings.end())
            << line.first;
    // This is the pad's Left, still at its default. The keyboard's Left was changed above, and the
    // two share a name without touching each other.
    EXPECT_NE(printed.out.find("Left = DpadLeft, LeftStickLeft\n"), std::string::npos);
}

// Every example block of the README that is a part of a config file reads
// with no complaint, and each of its lines takes effect.
TEST_F(ConfigRun, TheReadmesExamplesReadAsTheySay) {
    std::ifstream readme(ZELKAROO_SOURCE_DIR "/README.md");
    // Without the README no block would be found; stopping here tells that apart from a README
    // without examples.
    ASSERT_TRUE(readme);
    std::vector<std::string> blocks;
    bool inBlock = false;
    for (std::string line; std::getline(readme, line);) {
        // Four leading spaces mark a code block in Markdown.
        bool code = line.starts_with("    ");
        // Must come before the next line, because it asks whether the line above was already
        // inside a block. A second [section] line within a block thus adds to that block and opens
        // no new one.
        if (code && !inBlock && line.starts_with("    [")) blocks.emplace_back();
        // A block begins at an indented "[" and lasts while the lines stay indented. "    [keys]"
        // opens one, "    Left = A, Left" continues it, and an empty line ends it; code that does
        // not begin with "[" is never collected.
        inBlock = code && (inBlock || line.starts_with("    ["));
        // Takes the indent off and puts back the line end that getline removed, so the block reads
        // like a file and starts with its "[".
        if (inBlock) blocks.back() += line.substr(4) + "\n";
    }
    // The loops below would pass without checking a thing if no blocks were found.
    ASSERT_GE(blocks.size(), 2u);
    for (const std::string& block : blocks) {
        SCOPED_TRACE(block);
        Write(dir_ / "example.conf", block);
        Parsed p = Parse({"--config", (dir_ / "example.conf").string()});
        ASSERT_FALSE(p.code) << p.err;
        EXPECT_EQ(p.err, "");
        // Read a second time, without the options, to get at the single lines with their sections;
        // the options keep only what was made of them.
        ConfigText text = ParseConfigText(block, "example.conf");
        ASSERT_FALSE(text.lines.empty());
        KeyMap keys;
        PadMap pads;
        std::string why;
        // Puts the whole block into one map, as a run would. The loop below then compares each of
        // its lines with the same line bound alone in a fresh map: if a later line had taken a key
        // away from an earlier one, the two descriptions would differ.
        for (const auto& [what, with] : p.options.host.keyBindings)
            ASSERT_TRUE(keys.Bind(what, with, why));
        for (const auto& [what, with] : p.options.host.padBindings)
            ASSERT_TRUE(pads.Bind(what, with, why));
        for (const ConfigLine& line : text.lines) {
            SCOPED_TRACE(line.key + " = " + line.value);
            if (line.section == "keys") {
                // Each key listed gives what the line names (Up = W: W begins a
                // game), and a key of the PC no longer listed gives nothing.
                KeyMap alone;
                ASSERT_TRUE(alone.Bind(line.key, line.value, why)) << why;
                EXPECT_EQ(keys.Describe(line.key), alone.Describe(line.key));
            } else {
                // Only [keys] and [pad] examples can be checked this way, so an example with a
                // line from another section fails here until the test learns to handle it.
                ASSERT_EQ(line.section, "pad");
                PadMap alone;
                ASSERT_TRUE(alone.Bind(line.key, line.value, why)) << why;
                EXPECT_EQ(pads.Describe(line.key), alone.Describe(line.key));
            }
        }
    }
    // The [keys] example as its comments tell it.
    KeyMap keys;
    std::string why;
    for (const std::string& block : blocks) {
        if (!block.starts_with("[keys]")) continue;
        // The loop refers to a member of the temporary ConfigText, which keeps the whole of it
        // alive until the loop ends.
        for (const ConfigLine& line : ParseConfigText(block, "k").lines)
            ASSERT_TRUE(keys.Bind(line.key, line.value, why)) << why;
    }
    PcKey a, w, up, f10, f11;
    // Fills the five keys through their reference arguments; an unknown name stops the test before
    // an unset key is used.
    ASSERT_TRUE(PcKeyByName("A", a) && PcKeyByName("W", w) && PcKeyByName("Up", up) &&
                PcKeyByName("F10", f10) && PcKeyByName("F11", f11));
    EXPECT_EQ(keys.Plain(a).key, (PcKey{0x4B, true}));  // A turns left
    EXPECT_EQ(keys.Plain(w).key, up);                   // only W begins a game
    // Up = W replaces the default list and does not add to it, so the arrow that is no longer
    // listed is left without a use.
    EXPECT_EQ(keys.Plain(up).use, KeyUse::None);        // the Up arrow does nothing
    EXPECT_EQ(keys.Plain(f10).use, KeyUse::Fullscreen);
    // F11 is among the default keys for fullscreen. Once the example gives that to F10, F11 is an
    // ordinary key again.
    EXPECT_EQ(keys.Plain(f11).use, KeyUse::Game);  // F11 goes to the game
}

#ifndef _WIN32  // folders, pipes and devices as POSIX has them
// A path named with --config that is a folder, a pipe or a device ends the run with a usage
// message, while a default file of the wrong kind is only reported. The file's kind has to be
// found out before reading, since reading a pipe or /dev/zero might never end.
TEST_F(ConfigRun, AConfigThatIsNoFileIsOneLineAndNothingIsRead) {
    fs::create_directories(dir_ / "folder");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    for (const fs::path& path : {dir_ / "folder", dir_ / "fifo", fs::path("/dev/zero")}) {
        SCOPED_TRACE(path.string());
        // A pipe with no writer would hold the old reader for ever; /dev/zero
        // filled its memory.
        Parsed p = Parse({"--config", path.string(), "--print-config"});
        ASSERT_TRUE(p.code);
        EXPECT_EQ(*p.code, 64);
        // --print-config was asked for too, and still nothing is printed: the bad path is found
        // before any settings are written out.
        EXPECT_EQ(p.out, "");
        EXPECT_EQ(p.err, "zelkaroo: --config: '" + path.string() +
                             "' is not a regular file\nsee zelkaroo --help\n");
    }
    // /dev/null is the empty config; a link to a file is the file.
    Parsed empty = Parse({"--config", "/dev/null"});
    ASSERT_FALSE(empty.code) << empty.err;
    EXPECT_EQ(empty.err, "");
    Write(dir_ / "real.conf", "[sound]\nmusic-volume = 5\n");
    fs::create_symlink(dir_ / "real.conf", dir_ / "link.conf");
    Parsed linked = Parse({"--config", (dir_ / "link.conf").string()});
    ASSERT_FALSE(linked.code) << linked.err;
    EXPECT_EQ(linked.options.host.musicVolume, 5);
    // The default file as a pipe: said, left out, and not written back.
    fs::remove(DefaultFile());
    ASSERT_EQ(mkfifo(DefaultFile().c_str(), 0600), 0);
    Parsed pipe = Parse({});
    ASSERT_FALSE(pipe.code) << pipe.err;
    EXPECT_NE(pipe.err.find("cannot be read: not a regular file"), std::string::npos) << pipe.err;
    // An empty path means that there is nothing to write back to, so the pipe is not touched at
    // the end of the run either.
    EXPECT_TRUE(pipe.options.host.configPath.empty());
}
#endif

// --- Writing the window's place back ------------------------------------------

struct EditCase {
    const char* label;
    std::string before;
    // Names with their new values. Those that have to be added are written in this order, as the
    // case with fullscreen and position shows.
    ConfigKeys keys;
    // The whole text, byte for byte, including comments, blank lines and line ends.
    std::string after;
};

// SetConfigKeys works on the text and does not print the settings anew, which is how comments,
// order and odd spacing survive. A key that stands before any section does not belong to [window],
// so the byte-order-mark case leaves it alone and adds a section at the end. Added lines take the
// line ends of the file, as the CRLF case shows with display.
TEST(ConfigEdit, OnlyTheKeysChangeTheRestStaysAsThePlayerLeftIt) {
    const EditCase cases[] = {
        {"values replaced, comments and other keys kept",
         "# my settings\n[window]\n# big\nsize = 640x480 ; for the laptop\nscaler = nearest\n"
         "[sound]\nmusic-volume = 20\n",
         {{"size", "1280x960"}},
         "# my settings\n[window]\n# big\nsize = 1280x960 ; for the laptop\nscaler = nearest\n"
         "[sound]\nmusic-volume = 20\n"},
        {"a key the section lacks goes after its last line",
         "[window]\nscaler = nearest\n\n[sound]\nmusic-volume = 20\n",
         {{"display", "1"}},
         "[window]\nscaler = nearest\ndisplay = 1\n\n[sound]\nmusic-volume = 20\n"},
        {"a missing section goes at the end",
         "[sound]\nmusic-volume = 20\n",
         {{"fullscreen", "yes"}, {"position", "5,6"}},
         "[sound]\nmusic-volume = 20\n\n[window]\nfullscreen = yes\nposition = 5,6\n"},
        {"an empty file", "", {{"size", "960x720"}}, "[window]\nsize = 960x720\n"},
        {"the same key in another section is left alone",
         "[cd]\nsize = big\n[window]\nsize = 1x1\n",
         {{"size", "960x720"}},
         "[cd]\nsize = big\n[window]\nsize = 960x720\n"},
        {"names in any case, an empty value filled, a commented line left",
         "[Window]\n# size = 10x10\nSIZE =\n",
         {{"size", "960x720"}},
         "[Window]\n# size = 10x10\nSIZE = 960x720\n"},
        {"a # comment kept, a ; right after the = taken as one",
         "[window]\nsize = 640x480  # for the laptop\nposition = ;centred\n",
         {{"size", "1280x960"}, {"position", "1,2"}},
         "[window]\nsize = 1280x960  # for the laptop\nposition = 1,2 ;centred\n"},
        {"a byte-order mark before the first key",
         "\xEF\xBB\xBFsize = 1x1\n",
         {{"size", "2x2"}},
         "\xEF\xBB\xBFsize = 1x1\n\n[window]\nsize = 2x2\n"},
        {"CRLF kept",
         "[window]\r\nsize = 1x1\r\n",
         {{"size", "2x2"}, {"display", "0"}},
         "[window]\r\nsize = 2x2\r\ndisplay = 0\r\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SetConfigKeys(c.before, "window", c.keys), c.after);
        // What was written reads back with the new values.
        ConfigText t = ParseConfigText(SetConfigKeys(c.before, "window", c.keys), "x");
        // Asks only that the edited text has no faults; the values themselves are held by the
        // exact comparison above.
        EXPECT_TRUE(t.problems.empty());
    }
}

TEST(ConfigEdit, AFileIsMadeWithItsFolderAndReplacedWhole) {
    // The process number keeps test programs that run at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("zelkaroo-edit-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same number may have left, so the first write really
    // starts from nothing.
    fs::remove_all(dir);
    // Neither the folder nor "deep" exists yet, so WriteConfigKeys has to make both.
    fs::path file = dir / "deep" / "zelkaroo.conf";
    std::string why;
    ASSERT_TRUE(WriteConfigKeys(file.string(), "window", {{"fullscreen", "yes"}}, why)) << why;
    // The second call finds the file made by the first and must change its line; the check for a
    // single line below would catch one that was added instead.
    ASSERT_TRUE(WriteConfigKeys(file.string(), "window", {{"fullscreen", "no"}}, why)) << why;
    std::stringstream text;
    {
        std::ifstream in(file);
        text << in.rdbuf();
    }  // closed before the folder goes: Windows deletes no open file
    ConfigText t = ParseConfigText(text.str(), file.string());
    ASSERT_EQ(t.lines.size(), 1u) << text.str();
    EXPECT_EQ(t.lines[0].value, "no");
    // Neither temporary name may be left beside the finished file.
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
    EXPECT_FALSE(fs::exists(file.string() + ".part"));
    // A folder where the file should be: refused with the reason.
    EXPECT_FALSE(WriteConfigKeys(dir.string(), "window", {{"fullscreen", "no"}}, why));
    EXPECT_EQ(why, "not a regular file");
    fs::remove_all(dir);
}

#ifndef _WIN32  // links, modes and pipes as POSIX has them
// Opened in binary mode and read in one go, so the comparisons see the bytes as they are in the
// file.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The setup is a config file kept in another folder and reached through a link, as players with a
// dotfiles folder have it. The write must land in the real file and keep its mode, and links
// waiting under the temporary names must not lead it to another file.
TEST(ConfigEdit, ALinkStaysALinkTheModeStaysAndAPlantedLinkIsNotFollowed) {
    ScratchXdg scratch;
    fs::path dir = scratch.Dir();
    fs::create_directories(dir / "dotfiles");
    fs::create_directories(dir / "config");
    fs::path real = dir / "dotfiles" / "zelkaroo.conf", conf = dir / "config" / "zelkaroo.conf";
    std::ofstream(real) << "# mine\n[window]\nsize = 1x1\n";
    // A file made anew under the common umask of 022 would have mode 0644, so the 0600 checked
    // below shows that the mode was carried over.
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    fs::create_symlink(real, conf);
    std::ofstream(dir / "victim") << "keep me";
    // Links planted under the temporary names, old and new.
    for (const char* planted : {".new", ".part"})
        fs::create_symlink(dir / "victim", conf.string() + planted);
    std::string why;
    ASSERT_TRUE(WriteConfigKeys(conf.string(), "window", {{"size", "2x2"}}, why)) << why;
    // Moving a new file onto the link's own name would have replaced the link with a plain file
    // and left the one in dotfiles out of date.
    EXPECT_TRUE(fs::is_symlink(conf));
    EXPECT_EQ(Contents(real), "# mine\n[window]\nsize = 2x2\n");
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // The mask drops the bits for the file's type and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Contents(dir / "victim"), "keep me");
    // symlink_status looks at the name itself and does not follow it, so even a link leading
    // nowhere would be found. The name looked for is beside the real file, not beside the link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(real.string() + ".part")));
    // A pipe in the file's place is refused at once, not waited on.
    fs::path pipe = dir / "config" / "pipe.conf";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(WriteConfigKeys(pipe.string(), "window", {{"size", "2x2"}}, why));
    EXPECT_EQ(why, "not a regular file");
}
#endif

}  // namespace
