// SPDX-License-Identifier: MIT
// The port's command line: every option into Settings, the game's own
// words after them, and bad input refused with exit code 64.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "pc/exit_codes.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "support/parse_options.h"
#include "support/scratch_xdg.h"

namespace {

using Parsed = ParsedOptions;

// No config file under these runs: the options alone.
Parsed Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "--no-config");
    return ParseCommandLine(std::move(words));
}

// Every parse of a player's command line makes its data folder: in a scratch
// folder here, never in the home folder of whoever runs the tests.
class SettingsParse : public testing::Test {
  protected:
    ScratchXdg xdg;
};

TEST_F(SettingsParse, EveryOptionLandsInItsField) {
    Parsed p =
        Parse({"--headless", "--script", "keys.txt", "--timeout",      "5000",  "--dir",
               "/tmp",       "--mem",    "300",      "--seed",         "42",    "--frame-cost",
               "2.5",        "--cd",     "disc.cue", "--cd-door",      "open",  "--cd-addressing",
               "hsg",        "--cd-log", "cd.log",   "--music-volume", "30",    "--audio-out",
               "a.wav",      "--trace",  "t.csv",    "--record",       "r.dem", "--capture",
               "/tmp",       "zwirl!",   "second"});
    ASSERT_FALSE(p.code) << p.err;
    const Settings& o = p.options;
    EXPECT_TRUE(o.host.headless);
    EXPECT_EQ(o.host.scriptPath, "keys.txt");
    EXPECT_EQ(o.machine.timeoutMs, 5000u);
    EXPECT_EQ(o.machine.dataDir, "/tmp");
    EXPECT_EQ(o.machine.memKiB, 300u);
    EXPECT_EQ(o.machine.seed, 42u);
    EXPECT_EQ(o.machine.frameCostMs, 2.5);
    EXPECT_EQ(o.machine.cdPath, "disc.cue");
    EXPECT_TRUE(o.machine.cdDoorOpen);
    EXPECT_FALSE(o.machine.cdRedBookAddressing);
    EXPECT_EQ(o.machine.cdLogPath, "cd.log");
    EXPECT_EQ(o.host.musicVolume, 30);
    EXPECT_EQ(o.host.audioOutPath, "a.wav");
    EXPECT_EQ(o.machine.tracePath, "t.csv");
    EXPECT_EQ(o.demo.recordPath, "r.dem");
    // A replay takes the seed, the words and the CD from its demo: on its own.
    EXPECT_EQ(Parse({"--playdemo", "p.dem"}).options.demo.playDemoPath, "p.dem");
    EXPECT_EQ(o.host.captureDir, "/tmp");
    EXPECT_EQ(o.machine.gameArguments, (std::vector<std::string>{"zwirl!", "second"}));
}

TEST_F(SettingsParse, TheWindowsOptionsLandInTheirFields) {
    Parsed p = Parse({"--fullscreen", "--integer-scale", "--scaler", "nearest", "--window-size",
                      "800x600", "--window-position", "-20,40", "--display", "1", "--screenshots",
                      "/tmp", "--music-volume", "0"});
    ASSERT_FALSE(p.code) << p.err;
    const Settings& o = p.options;
    EXPECT_TRUE(o.host.fullscreen);
    EXPECT_TRUE(o.host.integerScale);
    EXPECT_EQ(o.host.scaler, Scaler::Nearest);
    EXPECT_EQ(Parse({"--scaler", "crt"}).options.host.scaler, Scaler::Crt);
    EXPECT_EQ(std::make_pair(o.host.windowWidth, o.host.windowHeight), std::make_pair(800, 600));
    EXPECT_TRUE(o.host.windowPlaced);
    EXPECT_EQ(std::make_pair(o.host.windowX, o.host.windowY), std::make_pair(-20, 40));
    EXPECT_EQ(o.host.display, 1);
    EXPECT_EQ(o.host.screenshotDir, "/tmp");
    // A folder that is not there yet is the first screenshot's to make.
    const std::string later = xdg.Dir() + "/shots/later";
    EXPECT_EQ(Parse({"--screenshots", later}).options.host.screenshotDir, later);
    EXPECT_FALSE(std::filesystem::exists(later));
    EXPECT_EQ(o.host.musicVolume, 0);
    // The negations win when they come last.
    Parsed back = Parse({"--fullscreen", "--windowed", "--integer-scale", "--no-integer-scale"});
    EXPECT_FALSE(back.options.host.fullscreen);
    EXPECT_FALSE(back.options.host.integerScale);
    // The window pauses without the focus unless told not to.
    EXPECT_TRUE(o.host.pauseWhenInactive);
    EXPECT_FALSE(Parse({"--no-pause-when-inactive"}).options.host.pauseWhenInactive);
    EXPECT_TRUE(Parse({"--no-pause-when-inactive", "--pause-when-inactive"})
                    .options.host.pauseWhenInactive);
    Parsed capture = Parse(
        {"--headless", "--capture", "/tmp", "--capture-size", "640x480", "--capture-rate", "30"});
    ASSERT_FALSE(capture.code) << capture.err;
    EXPECT_EQ(capture.options.host.captureWidth, 640);
    EXPECT_EQ(capture.options.host.captureHeight, 480);
    EXPECT_EQ(capture.options.host.captureRate, 30);
}

TEST_F(SettingsParse, DefaultsAreTheDocumentedOnes) {
    Parsed p = Parse({});
    ASSERT_FALSE(p.code) << p.err;
    EXPECT_FALSE(p.options.host.headless);
    EXPECT_EQ(p.options.machine.timeoutMs, 600000u);
    // A player's files live in the XDG data folder (Windows: %APPDATA%),
    // made on the first start; screenshots go to the pictures folder.
    EXPECT_EQ(p.options.machine.dataDir, xdg.DataFolder());
    EXPECT_TRUE(std::filesystem::is_directory(p.options.machine.dataDir));
    EXPECT_EQ(p.options.host.screenshotDir, xdg.PicturesFolder());
    // A headless run keeps to the current folder and reads nothing of the player's.
    Parsed headless = Parse({"--headless"});
    EXPECT_EQ(headless.options.machine.dataDir, ".");
    EXPECT_EQ(headless.options.host.screenshotDir, ".");
    // --dir wins, and --dir . is the DOS habit of the current folder.
    EXPECT_EQ(Parse({"--dir", "."}).options.machine.dataDir, ".");
    EXPECT_EQ(p.options.machine.memKiB, 512u);
    EXPECT_FALSE(p.options.machine.seed);
    EXPECT_EQ(p.options.machine.frameCostMs, 10.0);
    EXPECT_TRUE(p.options.machine.cdRedBookAddressing);
    EXPECT_TRUE(p.options.machine.gameArguments.empty());
    EXPECT_EQ(p.options.host.scaler, Scaler::Sharp);
    EXPECT_FALSE(p.options.host.fullscreen);
    EXPECT_EQ(p.options.host.windowWidth, 0);
    EXPECT_FALSE(p.options.host.windowPlaced);
    EXPECT_EQ(p.options.host.musicVolume, 100);
    EXPECT_EQ(p.options.host.captureWidth, 960);
    EXPECT_EQ(p.options.host.captureHeight, 720);
    EXPECT_EQ(p.options.host.captureRate, 60);
    EXPECT_TRUE(p.options.host.configPath.empty());  // --no-config
    // A script or a timedemo means a headless run.
    EXPECT_TRUE(Parse({"--script", "k.txt"}).options.host.headless);
    EXPECT_TRUE(Parse({"--timedemo", "d.dem"}).options.host.headless);
}

TEST_F(SettingsParse, FarewellIsKeyOffOrSecondsToThousandths) {
    EXPECT_EQ(Parse({}).options.host.farewellMs, FarewellUntilKey);
    const std::pair<const char*, int> good[] = {
        {"key", FarewellUntilKey},
        {"off", 0},
        {"0", 0},
        {"1", 1000},
        {"2.5", 2500},
        {"0.001", 1},
        {"10.250", 10250},
        {"3600", 3600000},
        {"3600.000", 3600000},
    };
    for (const auto& [word, ms] : good) {
        SCOPED_TRACE(word);
        Parsed p = Parse({"--farewell", word});
        ASSERT_FALSE(p.code) << p.err;
        EXPECT_EQ(p.options.host.farewellMs, ms);
    }
    for (const char* word :
         {"3600.001", "-1", "1.2345", ".5", "1.", "1e3", "soon", "Key", "2,5", " 1", ""}) {
        SCOPED_TRACE(word);
        Parsed p = Parse({"--farewell", word});
        ASSERT_TRUE(p.code);
        EXPECT_EQ(*p.code, 64);
        EXPECT_EQ(p.err.rfind("zelkaroo: --farewell: '", 0), 0u) << p.err;
    }
}

TEST_F(SettingsParse, BadInputIsOneLineThenSeeHelpAndExits64) {
    struct Case {
        std::vector<std::string> words;
        const char* problem;  // found in the first line
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--mem", "abc"}, "--mem"},
        {{"--mem", "-5"}, "--mem"},
        {{"--mem", "581"}, "at most 580 KiB"},
        {{"--timeout", "soon"}, "--timeout"},
        {{"--timeout", "-3"}, "not a whole number"},  // not wrapped round to forever
        {{"--seed", "x"}, "--seed"},
        {{"--frame-cost", "-1"}, "--frame-cost"},
        {{"--frame-cost", "nan"}, "--frame-cost"},
        {{"--music-volume", "101"}, "--music-volume"},
        {{"--cd-door", "ajar"}, "--cd-door"},
        {{"--cd-addressing", "red"}, "--cd-addressing"},
        {{"--dir", "/nonexistent-folder"}, "not a folder"},
        {{"--dir", "/etc/passwd"}, "not a folder"},
        {{"--capture", "/nonexistent-folder", "--headless"}, "not a folder"},
        // The first screenshot makes its folder, but cannot make it over a file.
        {{"--screenshots", "/etc/passwd"}, "--screenshots: '/etc/passwd' is not a folder"},
        {{"--audio-out", "a.wav"}, "only with --headless"},
        {{"--mem"}, "--mem"},
        // One form for every option: "zelkaroo: OPTION: why".
        {{"--seed", "99999999999"},
         "--seed: '99999999999' is not a whole number from 0 to 4294967295"},
        {{"--frame-cost", "1e3"}, "--frame-cost: '1e3' is not milliseconds"},
        {{"--frame-cost", "0x10"}, "--frame-cost: '0x10' is not milliseconds"},
        {{"--frame-cost", "inf"}, "--frame-cost"},
        {{"--music-volume", "-1"}, "--music-volume: '-1' is not a whole number from 0 to 100"},
        {{"--scaler", "smooth"}, "--scaler: 'smooth' is none of sharp or nearest or crt"},
        {{"--window-size", "100x100"}, "--window-size: '100x100' is not a size"},
        {{"--window-size", "wide"}, "--window-size"},
        {{"--window-position", "10"}, "--window-position"},
        {{"--capture-size", "10x10", "--headless"}, "--capture-size"},
        {{"--capture-rate", "0", "--headless"}, "--capture-rate"},
        {{"--bogus"}, "--bogus: not an option of the port"},
        // The window's options mean nothing without it, and the headless
        // ones nothing in it.
        {{"--headless", "--fullscreen"}, "--fullscreen: works only in the window"},
        {{"--headless", "--windowed"}, "--fullscreen: works only in the window"},
        {{"--headless", "--integer-scale"}, "--integer-scale: works only in the window"},
        {{"--headless", "--no-pause-when-inactive"},
         "--pause-when-inactive: works only in the window"},
        {{"--headless", "--scaler", "nearest"}, "--scaler: works only in the window"},
        {{"--headless", "--farewell", "off"}, "--farewell: works only in the window"},
        {{"--farewell", "soon"},
         "--farewell: 'soon' is none of key, off or seconds from 0 to 3600"},
        {{"--script", "k.txt", "--window-size", "640x480"}, "--window-size: works only in"},
        {{"--capture", "/tmp"}, "--capture: works only with --headless"},
        {{"--capture-rate", "30"}, "--capture-rate: works only with --headless"},
        {{"--record", "a", "--playdemo", "b"}, "one at a time"},
        {{"--playdemo", "b", "--seed", "3"}, "--seed: a replay takes this from the demo"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& w : c.words) label += w + " ";
        SCOPED_TRACE(label);
        Parsed p = Parse(c.words);
        ASSERT_TRUE(p.code);
        EXPECT_EQ(*p.code, 64);
        std::string first = p.err.substr(0, p.err.find('\n'));
        EXPECT_EQ(first.rfind("zelkaroo: ", 0), 0u) << first;
        EXPECT_NE(first.find(c.problem), std::string::npos) << first;
        // Not the whole usage: the problem, and where the usage is.
        EXPECT_EQ(p.err, first + "\nsee zelkaroo --help\n");
        EXPECT_TRUE(p.out.empty());
    }
}

// --submit takes a plain http:// or https:// address as the player wrote it,
// refuses anything else in one line, and is never given to a replay. A build
// without libcurl refuses every address, saying why.
TEST_F(SettingsParse, SubmitTakesAnHttpAddressForARunPlayedHere) {
    struct Case {
        std::vector<std::string> words;
        const char* problem;  // nullptr: taken, as given
    };
#ifdef ZELKAROO_HAVE_SUBMIT
    const char* const noCurl = nullptr;
#else
    const char* const noCurl = "--submit: this build cannot send runs";
#endif
    const Case cases[] = {
        {{"--submit", "http://127.0.0.1:8090/"}, noCurl},
        {{"--submit", "http://127.0.0.1:8090"}, noCurl},  // the server adds api/runs itself
        {{"--submit", "https://scores.example.org/zelkaroo/"}, noCurl},
        {{"--submit", "http://[::1]:8090/"}, noCurl},
        {{"--headless", "--script", "k.txt", "--submit", "http://h/"}, noCurl},
        {{"--submit", "http://h/", "--record", "kept.zdm"}, noCurl},
#ifdef ZELKAROO_HAVE_SUBMIT
        {{"--submit", "ftp://h/"}, "--submit: 'ftp://h/' is not an http:// or https:// address"},
        {{"--submit", "127.0.0.1:8090"}, "is not an http:// or https:// address"},
        {{"--submit", "file:///etc/passwd"}, "is not an http:// or https:// address"},
        {{"--submit", " http://h/"}, "is not an http:// or https:// address"},
        {{"--submit", "http://h/ x"}, "has a space or a control character in it"},
        {{"--submit", "http://h/\r\nX-Evil: 1"}, "has a space or a control character in it"},
#endif
        {{"--submit"}, "--submit"},
        // A replay proves nothing new: it is never sent.
        {{"--playdemo", "d.zdm", "--submit", "http://h/"},
         noCurl ? noCurl : "--submit: sends the demo of a run played here, not a replay"},
        {{"--timedemo", "d.zdm", "--submit", "http://h/"},
         noCurl ? noCurl : "--submit: sends the demo of a run played here, not a replay"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& w : c.words) label += w + " ";
        SCOPED_TRACE(label);
        Parsed p = Parse(c.words);
        if (!c.problem) {
            ASSERT_FALSE(p.code) << p.err;
            auto at = std::find(c.words.begin(), c.words.end(), "--submit");
            EXPECT_EQ(p.options.submitUrl, *(at + 1));
            continue;
        }
        ASSERT_TRUE(p.code);
        EXPECT_EQ(*p.code, 64);
        std::string first = p.err.substr(0, p.err.find('\n'));
        EXPECT_NE(first.find(c.problem), std::string::npos) << first;
        EXPECT_EQ(p.err, first + "\nsee zelkaroo --help\n");
    }
    // Nothing is sent unless asked.
    EXPECT_TRUE(Parse({}).options.submitUrl.empty());
}

TEST_F(SettingsParse, HelpAndVersionGoToStandardOutputWithCode0) {
    Parsed help = Parse({"--help"});
    ASSERT_TRUE(help.code);
    EXPECT_EQ(*help.code, 0);
    for (const char* option : {"--headless", "--script", "--mem", "--frame-cost", "--cd",
                               "--config", "--no-config", "--print-config", "--scaler"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // The allowed values, from the validators; every exit code; the script's
    // key names and the window's own keys.
    for (const char* text : {"--mem KIB:0..580",
                             "--music-volume N:0..100",
                             "--seed N:0..4294967295",
                             "sharp|nearest",
                             "open|closed",
                             "both|hsg",
                             "--capture-rate FPS:1..240",
                             "64 bad",
                             "65 a demo",
                             "69 no window",
                             "73 the demo",
                             "74 a snapshot",
                             "124 headless",
                             "128+N",
                             "KPEnter",
                             "KPSlash",
                             "RightCtrl",
                             "F11",
                             "Alt+Enter",
                             "F12",
                             "PrintScreen"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    // A pair of flags reads as the two words to type, with no stored value
    // after them; the memory's range is told with what a low figure does.
    EXPECT_NE(help.out.find("  --fullscreen,--windowed  "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("  --integer-scale,--no-integer-scale\n"), std::string::npos);
    EXPECT_EQ(help.out.find('{'), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("below 200 the game refuses to start"), std::string::npos);
    Parsed version = Parse({"--version"});
    ASSERT_TRUE(version.code);
    EXPECT_EQ(*version.code, 0);
    // The port's version first, then the game's own, as its banner shows it.
    EXPECT_EQ(version.out.rfind(std::string("zelkaroo ") + ZELKAROO_VERSION + "\n", 0), 0u);
    EXPECT_NE(version.out.find("Zelkaroo v.1.30"), std::string::npos) << version.out;
}

// A player who meets an exit code finds it in --help and in the README.
TEST_F(SettingsParse, EveryExitCodeOfThePortIsInTheHelpAndTheReadme) {
    Parsed help = Parse({"--help"});
    std::ifstream file(std::string(ZELKAROO_SOURCE_DIR) + "/README.md");
    std::stringstream readme;
    readme << file.rdbuf();
    for (int code : {ExitBadUsage, ExitBadDemo, ExitNoWindow, ExitDemoNotWritten, ExitCannotWrite,
                     ExitTimedOut, ExitSignalBase + 2, ExitSignalBase + 15}) {
        std::regex number("(^|[^0-9])" + std::to_string(code) + "([^0-9]|$)");
        EXPECT_TRUE(std::regex_search(help.out, number)) << code << " in --help";
        EXPECT_TRUE(std::regex_search(readme.str(), number)) << code << " in the README";
    }
}

}  // namespace
