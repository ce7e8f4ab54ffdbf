// SPDX-License-Identifier: MIT
// The port's command line. Options of the port start with "--"; the first
// words that are not options are the game's own command line (its hidden
// word). Under the command line lies the config file (app/config_keys.h):
// built-in default < config file < command line. Bad input on the command
// line gets one line naming the problem and "see zelkaroo --help", exit 64,
// before anything is created.
#include "app/options.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/config_keys.h"
#include "app/folders.h"
#include "app/option_checks.h"
#include "app/submit.h"
#include "pc/exit_codes.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/terminal_text.h"

namespace {

std::string DescribeVersion() {
    return std::string("zelkaroo ") + ZELKAROO_VERSION + "\nZelkaroo " + ZELKAROO_GAME_VERSION +
           ", the game as it was on DOS, on an emulated PC (VGA, keyboard,\n"
           "BIOS, DOS, the CD-ROM extension).";
}

// What the options give that MachineOptions keeps in another form.
struct Scratch {
    std::string seed, door, addressing, scaler, windowSize, windowPosition, captureSize;
    std::string configPath;
    bool noConfig = false, printConfig = false, version = false;
};

// The player's folders as --help names them.
#ifdef _WIN32
constexpr const char* DataFolderDefault = "%APPDATA%\\Zelkaroo";
constexpr const char* ConfigFileDefault = "%APPDATA%\\Zelkaroo\\zelkaroo.conf";
#else
constexpr const char* DataFolderDefault = "$XDG_DATA_HOME/zelkaroo";
constexpr const char* ConfigFileDefault = "$XDG_CONFIG_HOME/zelkaroo/zelkaroo.conf";
#endif

void DeclareRun(CLI::App& app, MachineOptions& o, Scratch& s) {
    app.add_flag("--version", s.version, "Print the version and stop");
    app.add_option("--dir", o.dataDir,
                   "Data folder of the game's files (headless: the current folder)")
        ->check(Folder)
        ->type_name("DIR")
        ->default_str(DataFolderDefault);
    app.add_option("--mem", o.memKiB,
                   "Free conventional memory at start (below 200 the game refuses to start, as "
                   "on DOS)")
        ->check(MemoryKiB)
        ->type_name("KIB")
        ->default_str("512");
    app.add_option("--seed", s.seed, "Random seed instead of the time of day")
        ->check(Whole(0, UINT32_MAX))
        ->type_name("N");
    app.add_option("--frame-cost", o.frameCostMs,
                   "Machine time for writing a whole picture to display memory (0: none)")
        ->check(Milliseconds(0, MaxFrameCostMs))
        ->type_name("MS")
        ->default_str("10");
    app.add_option("--trace", o.tracePath, "Write a CSV line per frame of play")->type_name("FILE");
    app.add_option("--record", o.recordPath, "Record a demo of the run")->type_name("FILE");
    app.add_option("--playdemo", o.playDemoPath, "Replay a demo")->type_name("FILE");
    app.add_option("--timedemo", o.timeDemoPath, "Replay a demo as fast as possible, headless")
        ->type_name("FILE");
    app.add_option("--final-state", o.finalStatePath,
                   "At the end, write hashes of the picture, DAC and high-score file")
        ->type_name("FILE");
    app.add_option("--results", o.resultsPath,
                   "At the end, write each game's speed, score and typed name")
        ->type_name("FILE");
    app.add_option("--submit", o.submitUrl,
                   "After the farewell, send the run's demo to the hall of fame at URL and "
                   "print its answer")
        ->check(
            CLI::Validator([](std::string& url) { return CheckSubmitUrl(url); }, "URL", "submit"))
        ->type_name("URL");
    app.add_option("--pace-report", o.paceReportPath,
                   "At the end, write how frames and presents kept the pace to FILE")
        ->type_name("FILE");
    app.add_flag("--verbose", o.verbose, "At the end, one line of the pacing figures on stderr");
}

void DeclareWindow(CLI::App& app, MachineOptions& o, Scratch& s) {
    app.add_flag("--fullscreen,!--windowed", o.fullscreen, "Start in fullscreen, or in a window");
    app.add_option("--scaler", s.scaler,
                   "Enlarging the picture: sharp (whole multiples, then smooth to the "
                   "window) or nearest")
        ->check(OneOf({"sharp", "nearest"}))
        ->type_name("sharp|nearest")
        ->default_str("sharp");
    app.add_flag("--integer-scale,!--no-integer-scale", o.integerScale,
                 "Show every pixel as a whole block of pixels (rows and columns by whole "
                 "numbers)");
    app.add_option("--window-size", s.windowSize, "Size of the window (default: fits the display)")
        ->check(Size(FrameMinWidth, FrameMinHeight, 16384, 16384))
        ->type_name("WxH");
    app.add_option("--window-position", s.windowPosition,
                   "Place of the window on the desktop (default: centred)")
        ->check(Position())
        ->type_name("X,Y");
    app.add_option("--display", o.display, "Display the window opens on (0: the primary one)")
        ->check(Whole(0, 63))
        ->type_name("N")
        ->default_str("0");
    app.add_flag("--pause-when-inactive,!--no-pause-when-inactive", o.pauseWhenInactive,
                 "Pause the game while another window has the keyboard (the default), or play "
                 "on");
    app.add_option("--screenshots", o.screenshotDir,
                   "Folder of the screenshots (F12; default: the desktop's pictures folder, "
                   "else the data folder)")
        ->check(FolderToMake)
        ->type_name("DIR");
    app.add_option("--music-volume", o.musicVolume, "CD music volume")
        ->check(Whole(0, 100))
        ->type_name("N")
        ->default_str("100");
}

void DeclareCd(CLI::App& app, MachineOptions& o, Scratch& s) {
    app.add_option("--cd", o.cdPath,
                   "CD audio source: a CUE sheet or a folder of tracks (empty: a drive "
                   "without a disc)")
        ->type_name("PATH");
    app.add_option("--cd-door", s.door, "State of the CD drive's tray")
        ->check(OneOf({"open", "closed"}))
        ->type_name("open|closed")
        ->default_str("closed");
    app.add_option("--cd-addressing", s.addressing,
                   "Addressing modes the CD driver reports: both (HSG and Red Book) or hsg")
        ->check(OneOf({"both", "hsg"}))
        ->type_name("both|hsg")
        ->default_str("both");
    app.add_option("--cd-log", o.cdLogPath, "Write every call of the CD-ROM extension to FILE")
        ->type_name("FILE");
}

void DeclareHeadless(CLI::App& app, MachineOptions& o, Scratch& s) {
    app.add_flag("--headless", o.headless, "Run with no window and no sound, on virtual time");
    app.add_option("--script", o.scriptPath, "Input script for a headless run (implies --headless)")
        ->type_name("FILE");
    app.add_option("--timeout", o.timeoutMs,
                   "End a headless run after MS of machine time (exit 124)")
        ->check(Whole(0, MaxTimeoutMs))
        ->type_name("MS")
        ->default_str("600000");
    app.add_option("--audio-out", o.audioOutPath, "Headless: write the CD sound to a WAV file")
        ->type_name("FILE");
    app.add_option("--capture", o.captureDir,
                   "Headless: write the picture as numbered PNG frames at a fixed rate")
        ->check(Folder)
        ->type_name("DIR");
    app.add_option("--capture-size", s.captureSize, "Headless: size of every captured frame")
        ->check(Size(320, 200, 3840, 2880))
        ->type_name("WxH")
        ->default_str("960x720");
    app.add_option("--capture-rate", o.captureRate, "Headless: captured frames per second")
        ->check(Whole(1, 240))
        ->type_name("FPS")
        ->default_str("60");
    app.add_flag("--capture-fast", o.captureFast,
                 "Headless: compress the captured frames for speed (written about 3 times "
                 "faster, the files about half as large again)");
}

void DeclareConfig(CLI::App& app, Scratch& s) {
    app.add_option("--config", s.configPath,
                   std::string("Settings file to use (default: ") + ConfigFileDefault +
                       "; headless runs read one only when given)")
        ->type_name("FILE");
    app.add_flag("--no-config", s.noConfig, "Read no settings file and remember nothing");
    app.add_flag("--print-config", s.printConfig,
                 "Print the settings in effect as a config file and stop");
}

void Declare(CLI::App& app, MachineOptions& o, Scratch& s) {
    DeclareRun(app, o, s);
    DeclareWindow(app, o, s);
    DeclareCd(app, o, s);
    DeclareHeadless(app, o, s);
    DeclareConfig(app, s);
    app.add_option("words", o.gameArguments, "The game's own command line");
    // A word given twice (the config file's, then the command line's): the
    // last one counts.
    for (CLI::Option* option : app.get_options())
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

const char* const Footer =
    "A config file holds the settings to keep (zelkaroo --print-config writes one);\n"
    "the command line wins over it. Words that are not options go to the game\n"
    "itself.\n"
    "\n"
    "Keys of the window: F11 or Alt+Enter toggles fullscreen, F12 or PrintScreen\n"
    "saves a screenshot (both can be moved in the config file's [keys]).\n"
    "\n"
    "A headless run reads its keys from --script FILE, one command a line: wait MS,\n"
    "press KEY..., release KEY..., tap KEY [MS], type TEXT, snap FILE.png, dump FILE.\n"
    "Keys: Esc, 0-9, A-Z, F1-F12, Minus, Equals, Backspace, Tab, Enter, Space, Comma,\n"
    "Period, Slash, Alt, RightAlt, Ctrl, RightCtrl, Shift, RightShift, Up, Down,\n"
    "Left, Right, Home, End, PageUp, PageDown, Insert, Delete, KP0-KP9, KPEnter,\n"
    "KPSlash, KPStar, KPMinus, KPPlus, KPPeriod, and 0xNN for one raw byte.\n"
    "\n"
    "Exit codes: 0 after the farewell (also after Ctrl+C or the window's close\n"
    "button, which leave through it), 1 too little memory, a DOS error number\n"
    "after a run-time error (2-6, 100, 101; 203-205 the run time's own), 64 bad\n"
    "command line or script (also an output naming one of the game's own files),\n"
    "65 a demo that cannot be replayed, 69 no window could be opened, 73 the demo\n"
    "could not be written, 74 a snapshot, dump, screenshot, captured frame, the\n"
    "final state, the trace, the CD log, the WAV or the pacing report could not\n"
    "be written (the game still played to its end), 124 headless timeout, 128+N the game did not "
    "leave after signal N (130\n"
    "Ctrl+C, 143 SIGTERM).";

// One ParseError in the port's one form: "WHAT: why".
std::string Describe(const CLI::ParseError& e) {
    std::string text = e.what();
    constexpr std::string_view extra = "The following argument";
    if (text.starts_with(extra)) {
        // "The following argument was not expected: --bogus"
        size_t colon = text.find(": ");
        std::string words = colon == std::string::npos ? text : text.substr(colon + 2);
        return words + ": not an option of the port";
    }
    return text;
}

// Text the player asked for on standard output (--help, --version,
// --print-config): 0, or 74 with a line when it could not all be written
// (a full disk, a file-size limit).
int PrintOut(const std::string& text, const char* what) {
#ifdef SIGXFSZ
    // Past a file-size limit a write fails with EFBIG, as on a full disk,
    // instead of the signal ending the program unseen.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    errno = 0;
    bool ok = std::fputs(text.c_str(), stdout) >= 0;
    int error = errno;
    if (std::fflush(stdout) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "zelkaroo: standard output: %s; %s not written whole\n",
                 std::strerror(error != 0 ? error : EIO), what);
    return ExitCannotWrite;
}

int UsageError(const std::string& problem) {
    std::fprintf(stderr, "zelkaroo: %s\nsee zelkaroo --help\n", TerminalSafe(problem).c_str());
    return ExitBadUsage;
}

// The help's names of an option as the player types them: CLI11 would show
// a pair of flags as "--fullscreen,--windowed{false}", the value the second
// one stores, which reads like a value to type.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        if (positional) return CLI::Formatter::make_option_name(option, positional);
        std::string names;
        for (const std::string& name : option->get_snames())
            names += (names.empty() ? "-" : ",-") + name;
        for (const std::string& name : option->get_lnames())
            names += (names.empty() ? "--" : ",--") + name;
        return names;
    }
};

std::unique_ptr<CLI::App> MakeApp(MachineOptions& o, Scratch& s) {
    auto app = std::make_unique<CLI::App>(
        "Zelkaroo: a worm, pills, walls and a top ten, on an emulated DOS PC.", "zelkaroo");
    app->formatter(std::make_shared<HelpFormatter>());
    app->get_formatter()->column_width(34);
    app->footer(Footer);
    Declare(*app, o, s);
    return app;
}

// The player's folders: with no --dir (on the command line or in the config
// file), the XDG data folder (Windows: %APPDATA%\Zelkaroo), made on the first
// start; with no --screenshots, the desktop's pictures folder.
std::string SettleFolders(const CLI::App& app, MachineOptions& o) {
    FolderEnvironment env = CurrentFolderEnvironment();
    if (!app.count("--dir")) {
        o.dataDir = DefaultDataFolder(env, o.headless);
        if (o.dataDir.empty()) return "no home folder to keep the game's files in: give --dir DIR";
        std::string error;
        if (!MakeFolders(o.dataDir, error)) return "the data folder " + error + " (--dir DIR)";
    }
    if (!app.count("--screenshots"))
        o.screenshotDir =
            o.headless ? o.dataDir : PicturesFolder(env, ReadUserDirsFile(env), o.dataDir);
    return {};
}

// Parses `words` (without the program's name) onto `o`; "" or the problem.
std::string ParseWords(std::vector<std::string> words, MachineOptions& o, Scratch& s,
                       std::unique_ptr<CLI::App>* keep = nullptr) {
    auto app = MakeApp(o, s);
    std::reverse(words.begin(), words.end());  // CLI11 takes them last first
    try {
        app->parse(words);
    } catch (const CLI::CallForHelp&) {
        if (keep) *keep = std::move(app);
        return "--help";
    } catch (const CLI::ParseError& e) {
        return Describe(e);
    }
    if (keep) *keep = std::move(app);
    return {};
}

// The settings file to read: --config, else the default one for a window,
// none for a headless run or with --no-config.
std::string ConfigToRead(const MachineOptions& cli, const Scratch& s) {
    if (s.noConfig) return {};
    if (!s.configPath.empty()) return s.configPath;
    bool headless = cli.headless || !cli.scriptPath.empty() || !cli.timeDemoPath.empty();
    return headless ? std::string() : DefaultConfigPath();
}

// The file's lines as words under the command line, and its bindings;
// every bad line is reported on standard error and left out.
ConfigWords LoadConfig(const std::string& path, const Scratch& cli) {
    ConfigWords words;
    if (path.empty()) return words;
    ConfigText text;
    std::string why;
    ConfigFile state = ReadConfigFile(path, text, why);
    if (state != ConfigFile::Read) {
        bool missing = state == ConfigFile::Missing;
        // A --config that is no file at all is a mistake of the command line.
        words.notAFile = state == ConfigFile::NotAFile && !cli.configPath.empty();
        if (words.notAFile) return words;
        // The default file need not be there; one asked for by name must.
        if (!missing || !cli.configPath.empty())
            std::fprintf(stderr, "zelkaroo: %s: cannot be read: %s\n", TerminalSafe(path).c_str(),
                         why.c_str());
        words.readable = missing && cli.configPath.empty();
        return words;
    }
    words = ConfigToWords(text, path, [](const std::vector<std::string>& one) {
        MachineOptions scratch;
        Scratch s;
        return ParseWords(one, scratch, s);
    });
    for (const std::string& problem : text.problems)
        std::fprintf(stderr, "zelkaroo: %s\n", TerminalSafe(problem).c_str());
    for (const std::string& problem : words.problems)
        std::fprintf(stderr, "zelkaroo: %s\n", TerminalSafe(problem).c_str());
    words.readable = true;
    return words;
}

void ApplyScratch(MachineOptions& o, const Scratch& s) {
    if (!s.seed.empty()) o.seed = static_cast<uint32_t>(std::stoul(s.seed));
    if (!s.door.empty()) o.cdDoorOpen = s.door == "open";
    if (!s.addressing.empty()) o.cdRedBookAddressing = s.addressing == "both";
    if (!s.scaler.empty()) o.scaler = s.scaler == "nearest" ? Scaler::Nearest : Scaler::Sharp;
    if (!s.windowSize.empty()) ParseSize(s.windowSize, o.windowWidth, o.windowHeight);
    if (!s.windowPosition.empty()) {
        o.windowPlaced = ParsePosition(s.windowPosition, o.windowX, o.windowY);
    }
    if (!s.captureSize.empty()) ParseSize(s.captureSize, o.captureWidth, o.captureHeight);
    if (!o.scriptPath.empty() || !o.timeDemoPath.empty()) o.headless = true;
}

}  // namespace

std::optional<int> ParseMachineOptions(int argc, char** argv, MachineOptions& options) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The command line alone first: its mistakes, --help, and which file to read.
    MachineOptions cli;
    Scratch cliScratch;
    std::unique_ptr<CLI::App> cliApp;
    std::string problem = ParseWords(args, cli, cliScratch, &cliApp);
    if (problem == "--help") {
        return PrintOut(cliApp->help(), "the help is");
    }
    if (!problem.empty()) return UsageError(problem);
    if (cliScratch.version) {
        return PrintOut(DescribeVersion() + "\n", "the version is");
    }
    ApplyScratch(cli, cliScratch);
    if (std::string p = CheckCommandLine(*cliApp, cli); !p.empty()) return UsageError(p);

    // Then the config file's words with the command line's after them.
    std::string configPath = ConfigToRead(cli, cliScratch);
    ConfigWords config = LoadConfig(configPath, cliScratch);
    if (config.notAFile) return UsageError("--config: '" + configPath + "' is not a regular file");
    std::vector<std::string> all = config.words;
    all.insert(all.end(), args.begin(), args.end());
    options = MachineOptions{};
    Scratch scratch;
    std::unique_ptr<CLI::App> app;
    problem = ParseWords(all, options, scratch, &app);
    if (!problem.empty()) return UsageError(problem);  // every word was checked alone
    ApplyScratch(options, scratch);
    if (std::string p = SettleFolders(*app, options); !p.empty()) return UsageError(p);
    if (!cli.playDemoPath.empty() || !cli.timeDemoPath.empty()) {
        // A replay's drive is the demo's; the config file's is not loaded.
        // Nor is a replay sent to the config file's hall of fame.
        options.submitUrl.clear();
        options.cdPath.clear();
        options.cdDoorOpen = cli.cdDoorOpen;
        options.cdRedBookAddressing = cli.cdRedBookAddressing;
    }
    options.keyBindings = config.keyBindings;
    options.padBindings = config.padBindings;
    options.configPath = config.readable ? configPath : std::string();
    if (std::string p = CheckSettings(options); !p.empty()) return UsageError(p);
    // A replay ends where its demo does; a time-out is only there if asked for.
    bool replay = !options.playDemoPath.empty() || !options.timeDemoPath.empty();
    if (replay && !cliApp->count("--timeout")) options.timeoutMs = UINT64_MAX / 1'000'000;
    if (cliScratch.printConfig) {
        return PrintOut(PrintConfig(options), "the settings are");
    }
    return std::nullopt;
}

std::unique_ptr<CLI::App> MakeOptionsApp(MachineOptions& options) {
    static Scratch pending;
    pending = Scratch{};
    return MakeApp(options, pending);
}
