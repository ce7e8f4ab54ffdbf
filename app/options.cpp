// SPDX-License-Identifier: MIT
// The port's command line. Options of the port start with "--"; the first
// words that are not options are the game's own command line (its hidden
// word). Under the command line lies the config file (app/config_keys.h):
// built-in default < config file < command line. Bad input on the command
// line gets one line naming the problem and "see zelkaroo --help", exit 64,
// before anything is created.
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/config_keys.h"
#include "app/folders.h"
#include "app/option_checks.h"
#include "app/option_table.h"
#include "app/submit.h"
#include "pc/exit_codes.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/terminal_text.h"

namespace {

// Turns argv and the settings file into one MachineOptions by parsing twice. ParseMachineOptions
// first parses the command line alone, which settles usage errors, --help, --version and the file
// to read; then it parses the file's words followed by the same arguments into fresh options. Both
// passes go through ParseWords, which binds a new CLI11 App to a MachineOptions and a Scratch, and
// ApplyScratch must follow to turn Scratch's strings into settings. Problems travel as strings,
// empty meaning none, until UsageError prints one.
std::string DescribeVersion() {
    return std::string("zelkaroo ") + ZELKAROO_VERSION + "\nZelkaroo " + ZELKAROO_GAME_VERSION +
           ", the game as it was on DOS, on an emulated PC (VGA, keyboard,\n"
           "BIOS, DOS, the CD-ROM extension).";
}

// The values CLI11 fills in, one for each entry of the option table; the
// entries' own set functions store them in the Settings after parsing.
struct Bound {
    std::vector<std::string> values;
    std::unique_ptr<bool[]> flags;
};

void Declare(CLI::App& app, Settings& settings, Bound& bound) {
    std::span<const OptionEntry> table = OptionTable();
    bound.values.assign(table.size(), std::string());
    bound.flags = std::make_unique<bool[]>(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const OptionEntry& e = table[i];
        CLI::Option* option = e.value ? app.add_option(e.names, bound.values[i], e.help)
                                      : app.add_flag(e.names, bound.flags[i], e.help);
        if (e.value) option->type_name(e.value);
        if (e.defaultText[0]) option->default_str(e.defaultText);
        if (e.check.check) {
            option->check(
                CLI::Validator([check = e.check.check](std::string& text) { return check(text); },
                               e.check.range, OptionName(e)));
        }
    }
    app.add_option("words", settings.machine.gameArguments, "The game's own command line");
    // A word given twice (the config file's, then the command line's): the
    // last one counts.
    for (CLI::Option* option : app.get_options())
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// After parsing: every option given goes to where its layer reads it.
void Store(const CLI::App& app, Settings& settings, const Bound& bound) {
    std::span<const OptionEntry> table = OptionTable();
    for (size_t i = 0; i < table.size(); ++i) {
        const OptionEntry& e = table[i];
        if (!app.count(OptionName(e))) continue;
        e.set(settings, e.value ? bound.values[i] : std::string(bound.flags[i] ? "yes" : "no"));
    }
    // A script or a timedemo is a headless run.
    if (!settings.host.scriptPath.empty() || !settings.demo.timeDemoPath.empty())
        settings.host.headless = true;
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
    // Cut before the plural, so that it matches both of CLI11's forms, "argument was" and
    // "arguments were".
    constexpr std::string_view extra = "The following argument";
    if (text.starts_with(extra)) {
        // "The following argument was not expected: --bogus"
        size_t colon = text.find(": ");
        // Skips the colon and the space: the example above becomes "--bogus: not an option of the
        // port". With no colon the whole text stands in for the words.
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

std::unique_ptr<CLI::App> MakeApp(Settings& settings, Bound& bound) {
    auto app = std::make_unique<CLI::App>(
        "Zelkaroo: a worm, pills, walls and a top ten, on an emulated DOS PC.", "zelkaroo");
    app->formatter(std::make_shared<HelpFormatter>());
    app->get_formatter()->column_width(34);
    app->footer(Footer);
    Declare(*app, settings, bound);
    return app;
}

// The player's folders: with no --dir (on the command line or in the config
// file), the XDG data folder (Windows: %APPDATA%\Zelkaroo), made on the first
// start; with no --screenshots, the desktop's pictures folder.
std::string SettleFolders(const CLI::App& app, Settings& s) {
    FolderEnvironment env = CurrentFolderEnvironment();
    std::string& data = s.machine.dataDir;
    if (!app.count("--dir")) {
        data = DefaultDataFolder(env, s.host.headless);
        if (data.empty()) return "no home folder to keep the game's files in: give --dir DIR";
        std::string error;
        if (!MakeFolders(data, error)) return "the data folder " + error + " (--dir DIR)";
    }
    if (!app.count("--screenshots"))
        s.host.screenshotDir =
            s.host.headless ? data : PicturesFolder(env, ReadUserDirsFile(env), data);
    return {};
}

// Parses `words` (without the program's name) onto `o`; "" or the problem.
std::string ParseWords(std::vector<std::string> words, Settings& settings,
                       std::unique_ptr<CLI::App>* keep = nullptr) {
    Bound bound;
    auto app = MakeApp(settings, bound);
    std::reverse(words.begin(), words.end());  // CLI11 takes them last first
    try {
        app->parse(words);
    } catch (const CLI::CallForHelp&) {
        if (keep) *keep = std::move(app);
        return "--help";
    } catch (const CLI::ParseError& e) {
        return Describe(e);
    }
    Store(*app, settings, bound);
    if (keep) *keep = std::move(app);
    return {};
}

// The settings file to read: --config, else the default one for a window,
// none for a headless run or with --no-config.
std::string ConfigToRead(const Settings& cli) {
    if (cli.control.noConfig) return {};
    if (!cli.control.configPath.empty()) return cli.control.configPath;
    return cli.host.headless ? std::string() : DefaultConfigPath();
}

// The file's lines as words under the command line, and its bindings;
// every bad line is reported on standard error and left out.
ConfigWords LoadConfig(const std::string& path, const Settings& cli) {
    ConfigWords words;
    if (path.empty()) return words;
    ConfigText text;
    std::string why;
    ConfigFile state = ReadConfigFile(path, text, why);
    if (state != ConfigFile::Read) {
        bool missing = state == ConfigFile::Missing;
        // A --config that is no file at all is a mistake of the command line.
        words.notAFile = state == ConfigFile::NotAFile && !cli.control.configPath.empty();
        if (words.notAFile) return words;
        // The default file need not be there; one asked for by name must.
        if (!missing || !cli.control.configPath.empty())
            std::fprintf(stderr, "zelkaroo: %s: cannot be read: %s\n", TerminalSafe(path).c_str(),
                         why.c_str());
        words.readable = missing && cli.control.configPath.empty();
        return words;
    }
    words = ConfigToWords(text, path, [](const std::vector<std::string>& one) {
        Settings scratch;
        return ParseWords(one, scratch);
    });
    for (const std::string& problem : text.problems)
        std::fprintf(stderr, "zelkaroo: %s\n", TerminalSafe(problem).c_str());
    for (const std::string& problem : words.problems)
        std::fprintf(stderr, "zelkaroo: %s\n", TerminalSafe(problem).c_str());
    words.readable = true;
    return words;
}

}  // namespace

std::optional<int> ParseSettings(int argc, char** argv, Settings& settings) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The command line alone first: its mistakes, --help, and which file to read.
    Settings cli;
    std::unique_ptr<CLI::App> cliApp;
    std::string problem = ParseWords(args, cli, &cliApp);
    if (problem == "--help") {
        return PrintOut(cliApp->help(), "the help is");
    }
    if (!problem.empty()) return UsageError(problem);
    if (cli.control.version) {
        return PrintOut(DescribeVersion() + "\n", "the version is");
    }
    auto given = [&cliApp](const std::string& name) { return cliApp->count(name) > 0; };
    if (std::string p = CheckCommandLine(given, cli); !p.empty()) return UsageError(p);

    // Then the config file's words with the command line's after them.
    std::string configPath = ConfigToRead(cli);
    ConfigWords config = LoadConfig(configPath, cli);
    if (config.notAFile) return UsageError("--config: '" + configPath + "' is not a regular file");
    std::vector<std::string> all = config.words;
    all.insert(all.end(), args.begin(), args.end());
    settings = Settings{};
    std::unique_ptr<CLI::App> app;
    problem = ParseWords(all, settings, &app);
    if (!problem.empty()) return UsageError(problem);  // every word was checked alone
    if (std::string p = SettleFolders(*app, settings); !p.empty()) return UsageError(p);
    if (cli.demo.Replay()) {
        // A replay's drive is the demo's; the config file's is not loaded.
        // Nor is a replay sent to the config file's hall of fame.
        settings.submitUrl.clear();
        settings.machine.cdPath.clear();
        settings.machine.cdDoorOpen = cli.machine.cdDoorOpen;
        settings.machine.cdRedBookAddressing = cli.machine.cdRedBookAddressing;
    }
    settings.host.keyBindings = config.keyBindings;
    settings.host.padBindings = config.padBindings;
    settings.host.configPath = config.readable ? configPath : std::string();
    if (std::string p = CheckSettings(settings); !p.empty()) return UsageError(p);
    // A replay ends where its demo does; a time-out is only there if asked for.
    if (settings.demo.Replay() && !given("--timeout")) settings.machine.timeoutMs = MaxTimeoutMs;
    if (cli.control.printConfig) {
        return PrintOut(PrintConfig(settings), "the settings are");
    }
    return std::nullopt;
}

std::unique_ptr<CLI::App> MakeOptionsApp(Settings& settings) {
    static Bound bound;
    return MakeApp(settings, bound);
}
