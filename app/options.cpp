// SPDX-License-Identifier: MIT
// The port's command line. Options of the port start with "--"; the first
// words that are not options are the game's own command line (its hidden
// word). Bad input gets one line naming the problem and the usage, exit 64,
// before anything is created.
#include "app/options.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

#include "app/folders.h"
#include "pc/exit_codes.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

std::string DescribeVersion() {
    return std::string("zelkaroo ") + ZELKAROO_VERSION + "\nZelkaroo " + ZELKAROO_GAME_VERSION +
           ", the game as it was on DOS, on an emulated PC (VGA, keyboard,\n"
           "BIOS, DOS, the CD-ROM extension).";
}

// Counts and times are whole numbers written in decimal digits only: no sign
// (which would wrap around in an unsigned field) and no exponent.
const CLI::Validator WholeNumber(
    [](std::string& text) {
        if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
            return std::string();
        return "expected a whole number, not '" + text + "'";
    },
    "", "whole number");

// What the command line sets before it becomes MachineOptions.
struct Scratch {
    std::string door;
    std::string addressing;
    uint32_t seed = 0;
    bool version = false;
};
Scratch Pending;

void Declare(CLI::App& app, MachineOptions& o, Scratch& s) {
    app.add_flag("--version", s.version, "Print the version and stop");
    app.add_flag("--headless", o.headless, "Run with no window and no sound, on virtual time");
    app.add_option("--script", o.scriptPath, "Input script for a headless run (implies --headless)")
        ->type_name("FILE");
    app.add_option("--timeout", o.timeoutMs,
                   "End a headless run after MS of machine time (exit 124)")
        ->check(WholeNumber)
        ->type_name("MS")
        ->default_str("600000");
    app.add_option("--dir", o.dataDir,
                   "Data folder of the game's files (headless: the current folder)")
        ->type_name("DIR")
        ->default_str("$XDG_DATA_HOME/zelkaroo");
    app.add_option("--mem", o.memKiB, "Free conventional memory at start")
        ->check(WholeNumber)
        ->type_name("KIB")
        ->default_str("512");
    app.add_option("--seed", s.seed, "Random seed instead of the time of day")
        ->check(WholeNumber)
        ->type_name("N");
    app.add_option("--frame-cost", o.frameCostMs,
                   "Machine time for writing a whole picture to display memory (0: none)")
        ->type_name("MS")
        ->default_str("10");
    app.add_flag("--integer-scale", o.integerScale,
                 "Scale the window's picture by whole multiples");
    app.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen");
    app.add_option("--cd", o.cdPath, "CD audio source: a CUE sheet or a folder of tracks")
        ->type_name("PATH");
    app.add_option("--cd-door", s.door, "State of the CD drive's tray")->type_name("open|closed");
    app.add_option("--cd-addressing", s.addressing,
                   "Addressing modes the CD driver reports: both (HSG and Red Book) or hsg")
        ->type_name("both|hsg");
    app.add_option("--cd-log", o.cdLogPath, "Write every call of the CD-ROM extension to FILE")
        ->type_name("FILE");
    app.add_option("--music-volume", o.musicVolume, "CD music volume")
        ->check(WholeNumber)
        ->type_name("0..100")
        ->default_str("100");
    app.add_option("--audio-out", o.audioOutPath, "Headless: write the CD sound to a WAV file")
        ->type_name("FILE");
    app.add_option("--trace", o.tracePath, "Write a CSV line per frame of play")->type_name("FILE");
    app.add_option("--record", o.recordPath, "Record a demo of the run")->type_name("FILE");
    app.add_option("--playdemo", o.playDemoPath, "Replay a demo")->type_name("FILE");
    app.add_option("--timedemo", o.timeDemoPath, "Replay a demo as fast as possible, headless")
        ->type_name("FILE");
    app.add_option("--capture", o.captureDir, "Headless: write every shown frame as PNG")
        ->type_name("DIR");
    app.add_option("--final-state", o.finalStatePath,
                   "At the end, write hashes of the picture, DAC and high-score file")
        ->type_name("FILE");
    app.add_option("--pace-report", o.paceReportPath,
                   "At the end, write how frames and presents kept the pace to FILE")
        ->type_name("FILE");
    app.add_flag("--verbose", o.verbose, "At the end, one line of the pacing figures on stderr");
    app.add_option("words", o.gameArguments, "The game's own command line");
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A demo brings the seed, the memory, the game's words, the pace, the keys and
// the CD drive of its recording; options that would change them contradict it.
std::string CheckDemoOptions(const CLI::App& app, MachineOptions& o) {
    int demos = !o.recordPath.empty() + !o.playDemoPath.empty() + !o.timeDemoPath.empty();
    if (demos > 1) return "--record, --playdemo and --timedemo: one at a time";
    if (o.playDemoPath.empty() && o.timeDemoPath.empty()) return {};
    for (const char* name :
         {"--seed", "--mem", "--frame-cost", "--script", "--cd", "--cd-door", "--cd-addressing"}) {
        if (app.count(name)) return std::string(name) + ": a replay takes this from the demo";
    }
    if (!o.gameArguments.empty())
        return "'" + o.gameArguments[0] + "': a replay takes the game's words from the demo";
    // A replay ends where its demo does; a time-out is only there if asked for.
    if (!app.count("--timeout")) o.timeoutMs = UINT64_MAX / 1'000'000;
    return {};
}

// The player's folders: with no --dir, the XDG data folder, made on the first
// start; screenshots in the desktop's pictures folder.
std::string SettleFolders(const CLI::App& app, MachineOptions& o) {
    FolderEnvironment env = CurrentFolderEnvironment();
    if (!app.count("--dir")) {
        o.dataDir = DefaultDataFolder(env, o.headless);
        if (o.dataDir.empty()) return "no home folder to keep the game's files in: give --dir DIR";
        std::string error;
        if (!MakeFolders(o.dataDir, error)) return "the data folder " + error + " (--dir DIR)";
    }
    o.screenshotDir =
        o.headless ? o.dataDir : PicturesFolder(env, ReadUserDirsFile(env), o.dataDir);
    return {};
}

// The checks CLI11 does not make; an empty string when all is well.
std::string CheckValues(const CLI::App& app, MachineOptions& o, const Scratch& s) {
    if (app.count("--seed")) o.seed = s.seed;
    if (o.memKiB > MaxFreeMemoryKiB)
        return "--mem " + std::to_string(o.memKiB) + ": at most " +
               std::to_string(MaxFreeMemoryKiB) + " KiB fit below the display memory at A000h";
    if (!std::isfinite(o.frameCostMs) || o.frameCostMs < 0 || o.frameCostMs > 10000)
        return "--frame-cost: expected milliseconds from 0 to 10000";
    if (o.musicVolume < 0 || o.musicVolume > 100) return "--music-volume: expected 0 to 100";
    if (app.count("--cd-door")) {
        if (s.door != "open" && s.door != "closed") return "--cd-door: expected open or closed";
        o.cdDoorOpen = s.door == "open";
    }
    if (app.count("--cd-addressing")) {
        if (s.addressing != "both" && s.addressing != "hsg")
            return "--cd-addressing: expected both or hsg";
        o.cdRedBookAddressing = s.addressing == "both";
    }
    if (!o.scriptPath.empty() || !o.timeDemoPath.empty()) o.headless = true;
    if (std::string problem = SettleFolders(app, o); !problem.empty()) return problem;
    if (!IsFolder(o.dataDir)) return "--dir " + o.dataDir + ": not a folder";
    if (!o.captureDir.empty() && !IsFolder(o.captureDir))
        return "--capture " + o.captureDir + ": not a folder";
    for (const char* name : {"--audio-out", "--capture", "--timeout"}) {
        if (app.count(name) && !o.headless)
            return std::string(name) + ": works only with --headless";
    }
    return CheckDemoOptions(app, o);
}

}  // namespace

std::unique_ptr<CLI::App> MakeOptionsApp(MachineOptions& options) {
    auto app = std::make_unique<CLI::App>(
        "Zelkaroo: a worm, pills, walls and a top ten, on an emulated DOS PC.", "zelkaroo");
    app->get_formatter()->column_width(34);
    app->footer(
        "Words that are not options go to the game itself. A headless run reads its\n"
        "keys from --script FILE, one command a line: wait MS, press KEY..., release\n"
        "KEY..., tap KEY [MS], type TEXT, snap FILE.png, dump FILE (keys: Esc, 0-9,\n"
        "A-Z, Minus, Backspace, Enter, Space, Comma, Period, Slash, Alt, RightAlt,\n"
        "Ctrl, Shift, Up, Down, Left, Right, KP2, KP4, KP6, KP8, 0xNN).\n"
        "Exit codes: 0 after the farewell, 1 too little memory, a DOS error number\n"
        "after a run-time error (2-6, 100, 101; 203-205 the run time's own), 64 bad\n"
        "input, 65 a demo that cannot be replayed, 69 no window, 73 the demo cannot\n"
        "be written, 74 a snapshot or capture cannot be written, 124 headless\n"
        "timeout, 128 + N stopped by signal N (130 Ctrl+C, 143 SIGTERM).");
    Pending = Scratch{};
    Declare(*app, options, Pending);
    return app;
}

std::optional<int> ParseMachineOptions(int argc, char** argv, MachineOptions& options) {
    options = MachineOptions{};
    std::unique_ptr<CLI::App> made = MakeOptionsApp(options);
    CLI::App& app = *made;
    const Scratch& scratch = Pending;
    auto usage = [&](const std::string& problem) {
        std::fprintf(stderr, "zelkaroo: %s\n%s", problem.c_str(), app.help().c_str());
        return ExitBadUsage;
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        return usage(e.what());
    }
    if (scratch.version) {
        std::puts(DescribeVersion().c_str());
        return 0;
    }
    std::string problem = CheckValues(app, options, scratch);
    if (!problem.empty()) return usage(problem);
    return std::nullopt;
}
