// SPDX-License-Identifier: MIT
// Every option of the port (see option_table.h). The order is --help's and
// the README's; the config file lists its keys by section in this order.
#include "app/option_table.h"

#include <cstring>

#include "app/option_checks.h"
#include "app/submit.h"

namespace {

// The player's folders as --help names them.
#ifdef _WIN32
constexpr const char* DataFolderDefault = "%APPDATA%\\Zelkaroo";
constexpr const char* ConfigFileDefault = "%APPDATA%\\Zelkaroo\\zelkaroo.conf";
#else
// Words for the reader, not paths to open: nothing here expands the variables. OptionTableMarkdown
// compares the default texts with these two to leave them out of its table.
constexpr const char* DataFolderDefault = "$XDG_DATA_HOME/zelkaroo";
constexpr const char* ConfigFileDefault = "$XDG_CONFIG_HOME/zelkaroo/zelkaroo.conf";
#endif

// Just the exact word `yes` is true. Any other text, `Yes`, `1` and the empty one included, counts
// as no.
bool Yes(const std::string& value) {
    return value == "yes";
}

// The counterpart of Yes: what this writes for a switch, Yes reads back as the same value.
std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

// A width of 0 stands for a size that was not set and gives an empty text, not `0x0`. Otherwise
// the text is in the form ParseSize reads.
std::string SizeText(int width, int height) {
    return width > 0 ? std::to_string(width) + "x" + std::to_string(height) : std::string();
}

// Each line is one option; the value checks are made once, at the first
// call (some look at the file system, none at start-up).
std::vector<OptionEntry> MakeTable() {
    using S = Settings;
    using V = const std::string&;
    // An entry without a scope is allowed in both kinds of run; CheckCommandLine refuses one of
    // these two scopes when the run is of the other kind.
    constexpr OptionScope Headless = OptionScope::HeadlessOnly;
    constexpr OptionScope Window = OptionScope::WindowOnly;
    // In each entry `set` turns the text into the setting and reports no error, so the text has to
    // pass `check` first. The entries with a `section` and `key` are the ones that have `show`,
    // which must give back a text that `set` understands. The fields stand in the order the struct
    // declares them, as designated initializers require.
    std::vector<OptionEntry> t;
    // What every run may take.
    t.push_back({.names = "--version",
                 .value = nullptr,
                 .help = "Print the version and stop",
                 .more = "The port's version and the game's (v.1.30).",
                 .defaultText = "",
                 .set = [](S& s, V v) { s.control.version = Yes(v); }});
    // The check wants a folder that is already there, so a mistyped name is refused instead of
    // being made.
    t.push_back({.names = "--dir",
                 .value = "DIR",
                 .help = "Data folder of the game's files (headless: the current folder)",
                 .more = "By default `$XDG_DATA_HOME/zelkaroo`, that is `~/.local/share/zelkaroo` "
                         "(on Windows `%APPDATA%\\Zelkaroo`), made on the first start; `--dir .` "
                         "is the DOS habit of the current folder.",
                 .defaultText = DataFolderDefault,
                 .check = Folder(),
                 .section = "files",
                 .key = "data",
                 .path = true,
                 .keyNote = "high scores, title picture, font",
                 .set = [](S& s, V v) { s.machine.dataDir = v; },
                 .show = [](const S& s) { return s.machine.dataDir; }});
    // MemoryKiB lets only digits up to its limit through, which std::stoul relies on: it throws on
    // text without a number. As the memory comes with a demo, `fromDemo` makes CheckDemoOptions
    // refuse this option in a replay.
    t.push_back(
        {.names = "--mem",
         .value = "KIB",
         .help = "Free conventional memory at start (below 200 the game refuses to "
                 "start, as on DOS)",
         .more = "",
         .defaultText = "512",
         .check = MemoryKiB(),
         .fromDemo = true,
         .set = [](S& s, V v) { s.machine.memKiB = static_cast<uint32_t>(std::stoul(v)); }});
    // The upper bound is that of the 32-bit field, so the cast loses nothing: 4294967295 is kept
    // as it is and 4294967296 is refused by the check. Without the bound it would wrap around to
    // 0.
    t.push_back({.names = "--seed",
                 .value = "N",
                 .help = "Random seed instead of the time of day",
                 .more = "The same seed and keys give the same game.",
                 .defaultText = "",
                 .check = Whole(0, UINT32_MAX),
                 .fromDemo = true,
                 .set = [](S& s, V v) { s.machine.seed = static_cast<uint32_t>(std::stoul(v)); }});
    // The one option here with a fraction: `2.5` is a valid cost, while `1e1` is refused by the
    // check although std::stod could read it.
    t.push_back({.names = "--frame-cost",
                 .value = "MS",
                 .help = "Machine time for writing a whole picture to display memory (0: none)",
                 .more = "The default paces a frame at speed 3 as on a period PC.",
                 .defaultText = "10",
                 .check = Milliseconds(0, MaxFrameCostMs),
                 .fromDemo = true,
                 .set = [](S& s, V v) { s.machine.frameCostMs = std::stod(v); }});
    // The options that name an output of the run, such as this one, `--final-state` and
    // `--results`, are not marked `fromDemo`: they change nothing a demo brings, so a replay may
    // take them.
    t.push_back({.names = "--trace",
                 .value = "FILE",
                 .help = "Write a CSV line per frame of play",
                 .more = "See Headless runs and scripts.",
                 .defaultText = "",
                 .set = [](S& s, V v) { s.machine.tracePath = v; }});
    // This, `--playdemo` and `--timedemo` each fill a path of their own instead of sharing one
    // with a mode. CheckDemoOptions can then count the paths that are not empty and refuse two at
    // a time.
    t.push_back({.names = "--record",
                 .value = "FILE",
                 .help = "Record a demo of the run",
                 .more = "",
                 .defaultText = "",
                 .set = [](S& s, V v) { s.demo.recordPath = v; }});
    t.push_back({.names = "--playdemo",
                 .value = "FILE",
                 .help = "Replay a demo",
                 .more = "In the window, or headless with `--headless`.",
                 .defaultText = "",
                 .set = [](S& s, V v) { s.demo.playDemoPath = v; }});
    t.push_back({.names = "--timedemo",
                 .value = "FILE",
                 .help = "Replay a demo as fast as possible, headless",
                 .more = "Prints the frames, the seconds and the frames per second.",
                 .defaultText = "",
                 .set = [](S& s, V v) { s.demo.timeDemoPath = v; }});
    t.push_back({.names = "--final-state",
                 .value = "FILE",
                 .help = "At the end, write hashes of the picture, DAC and high-score file",
                 .more = "",
                 .defaultText = "",
                 .set = [](S& s, V v) { s.machine.finalStatePath = v; }});
    t.push_back({.names = "--results",
                 .value = "FILE",
                 .help = "At the end, write each game's speed, score and typed name",
                 .more = "",
                 .defaultText = "",
                 .set = [](S& s, V v) { s.machine.resultsPath = v; }});
    // Not marked `fromDemo`: CheckDemoOptions has a test and a message of its own for this option.
    // Having a section and key, the address may also stand in the settings file, where it serves
    // every run that reads the file.
    t.push_back({.names = "--submit",
                 .value = "URL",
                 .help = "After the farewell, send the run's demo to the hall of fame at URL and "
                         "print its answer",
                 .more = "See The hall of fame.",
                 .defaultText = "",
                 .check = {[](const std::string& url) { return CheckSubmitUrl(url); }, ""},
                 .section = "board",
                 .key = "url",
                 .keyNote = "zelkaroo-board, for example http://127.0.0.1:8090/; empty: runs are "
                            "sent nowhere",
                 .set = [](S& s, V v) { s.submitUrl = v; },
                 .show = [](const S& s) { return s.submitUrl; }});
    t.push_back({.names = "--pace-report",
                 .value = "FILE",
                 .help = "At the end, write how frames and presents kept the pace to FILE",
                 .more = "Per stage of the game; see Pace.",
                 .defaultText = "",
                 .set = [](S& s, V v) { s.machine.paceReportPath = v; }});
    // A null `value` marks a switch that takes no word of its own. Its setter is still handed a
    // text, and Yes decides what that text means.
    t.push_back({.names = "--verbose",
                 .value = nullptr,
                 .help = "At the end, one line of the pacing figures on stderr",
                 .more = "",
                 .defaultText = "",
                 .set = [](S& s, V v) { s.machine.verbose = Yes(v); }});

    // The window.
    t.push_back({.names = "--fullscreen,!--windowed",
                 .value = nullptr,
                 .help = "Start in fullscreen, or in a window",
                 .more = "Alt+Enter or F11 toggles it.",
                 .defaultText = "",
                 .scope = Window,
                 .section = "window",
                 .key = "fullscreen",
                 .keyNote = "F11 or Alt+Enter toggles it; remembered",
                 .set = [](S& s, V v) { s.host.fullscreen = Yes(v); },
                 .show = [](const S& s) { return YesNo(s.host.fullscreen); }});
    // The three words stand in the value text, the check, `set` and `show`. A new scaler must be
    // added in all four places, or it is refused, or taken for sharp.
    t.push_back(
        {.names = "--scaler",
         .value = "sharp|nearest|crt",
         .help = "Enlarging the picture: sharp (whole multiples, then smooth to the "
                 "window), nearest, or crt (sharp with a picture tube's scanlines and mask)",
         .more = "`sharp` scales by the largest whole number that fits, then smoothly to "
                 "the window, so every row is as tall as the next; `nearest` alone gives "
                 "rows of 4 and 5 pixels in a 1280×960 window; `crt` is sharp with the look "
                 "of a picture tube, a scanline for each row of the picture and the faint "
                 "red, green and blue stripes of its mask (from about 960×600 up; "
                 "screenshots stay the plain sharp picture; in the page "
                 "`?args=--scaler%20crt`).",
         .defaultText = "sharp",
         .check = OneOf({"sharp", "nearest", "crt"}),
         .scope = Window,
         .section = "window",
         .key = "scaler",
         .set =
             [](S& s, V v) {
                 // Whatever is neither `nearest` nor `crt` becomes sharp, so a wrong word would go
                 // unnoticed here; the check has to refuse it before.
                 s.host.scaler = v == "nearest" ? Scaler::Nearest
                                 : v == "crt"   ? Scaler::Crt
                                                : Scaler::Sharp;
             },
         .show =
             [](const S& s) {
                 return std::string(s.host.scaler == Scaler::Nearest ? "nearest"
                                    : s.host.scaler == Scaler::Crt   ? "crt"
                                                                     : "sharp");
             }});
    // The name behind the `!` is the one that switches the option off. NamesOf takes the mark
    // away, and OptionNegation returns that second name.
    t.push_back({.names = "--integer-scale,!--no-integer-scale",
                 .value = nullptr,
                 .help = "Show every pixel as a whole block of pixels (rows and columns by whole "
                         "numbers)",
                 .more = "Rows by the largest whole number that fits, columns by the whole number "
                         "nearest to the 4:3 shape with it (a 1280×960 window: 960×800; exact 4:3 "
                         "from 1600×1200 up), black bars around.",
                 .defaultText = "",
                 .scope = Window,
                 .section = "window",
                 .key = "integer-scale",
                 .set = [](S& s, V v) { s.host.integerScale = Yes(v); },
                 .show = [](const S& s) { return YesNo(s.host.integerScale); }});
    // The setter drops ParseSize's answer, since the check has run the same parser on the same
    // text. An empty text has no x, so it fails before anything is written and leaves the size as
    // it was.
    t.push_back(
        {.names = "--window-size",
         .value = "WxH",
         .help = "Size of the window (default: fits the display)",
         .more = "The largest multiple of 320×240 that fits the display.",
         .defaultText = "",
         .check = Size(FrameMinWidth, FrameMinHeight, 16384, 16384),
         .scope = Window,
         .section = "window",
         .key = "size",
         .keyNote = "remembered; empty: the largest multiple of 320x240 that fits",
         .set = [](S& s, V v) { ParseSize(v, s.host.windowWidth, s.host.windowHeight); },
         .show = [](const S& s) { return SizeText(s.host.windowWidth, s.host.windowHeight); }});
    // Here the parser's answer is kept: `windowPlaced` tells a given place from none. A number
    // could not do that, as 0,0 is a real place and negative ones are allowed too. An empty text
    // therefore clears the flag.
    t.push_back(
        {.names = "--window-position",
         .value = "X,Y",
         .help = "Place of the window on the desktop (default: centred)",
         .more = "The place of the window's frame; a place no display shows whole is "
                 "moved onto the display.",
         .defaultText = "",
         .check = Position(),
         .scope = Window,
         .section = "window",
         .key = "position",
         .keyNote = "remembered; empty: centred",
         .set = [](S& s,
                   V v) { s.host.windowPlaced = ParsePosition(v, s.host.windowX, s.host.windowY); },
         .show =
             [](const S& s) {
                 // Without the flag the two numbers mean nothing, so the text is empty, which
                 // `set` reads back as no place.
                 return s.host.windowPlaced
                            ? std::to_string(s.host.windowX) + "," + std::to_string(s.host.windowY)
                            : std::string();
             }});
    // The check holds the number to 0..63, which keeps std::stoi from throwing. Whether such a
    // display exists is not asked here, so a number remembered from another desk is still
    // accepted.
    t.push_back({.names = "--display",
                 .value = "N",
                 .help = "Display the window opens on (0: the primary one)",
                 .more = "One that is gone means the primary.",
                 .defaultText = "0",
                 .check = Whole(0, 63),
                 .scope = Window,
                 .section = "window",
                 .key = "display",
                 .keyNote = "remembered; one no longer there is the primary",
                 .set = [](S& s, V v) { s.host.display = std::stoi(v); },
                 .show = [](const S& s) { return std::to_string(s.host.display); }});
    // The positive name comes first because OptionName, and with it CheckCommandLine, goes by the
    // first name, even though the negated form is the one that changes the default.
    t.push_back({.names = "--pause-when-inactive,!--no-pause-when-inactive",
                 .value = nullptr,
                 .help = "Pause the game while another window has the keyboard (the default), or "
                         "play on",
                 .more = "Alt-Tab, a click on another window or minimising stops the worm, the "
                         "game's clock and the CD music; the game goes on when the window has "
                         "the keyboard again. Pause (Pause/Break) pauses at any time.",
                 .defaultText = "",
                 .scope = Window,
                 .section = "window",
                 .key = "pause-when-inactive",
                 .keyNote = "Pause pauses at any time",
                 .set = [](S& s, V v) { s.host.pauseWhenInactive = Yes(v); },
                 .show = [](const S& s) { return YesNo(s.host.pauseWhenInactive); }});
    // FolderToMake instead of Folder: the name may be of a folder that does not exist yet. Only a
    // name that is taken by something else, or too long for the system, is refused.
    t.push_back({.names = "--screenshots",
                 .value = "DIR",
                 .help = "Folder of the screenshots (F12; default: the desktop's pictures "
                         "folder, else the data folder)",
                 .more = "By default `$XDG_PICTURES_DIR/zelkaroo`; on Windows `Zelkaroo` in the "
                         "Pictures folder.",
                 .defaultText = "",
                 .check = FolderToMake(),
                 .scope = Window,
                 .section = "files",
                 .key = "screenshots",
                 .path = true,
                 .keyNote = "empty: the data folder",
                 .set = [](S& s, V v) { s.host.screenshotDir = v; },
                 .show = [](const S& s) { return s.host.screenshotDir; }});
    // The check and the setter both go through ParseFarewell, which leaves `farewellMs` alone when
    // it fails. That is why the setter can do without its answer.
    t.push_back({.names = "--farewell",
                 .value = "key|SECONDS|off",
                 .help = "After the farewell (N or Esc at the new-game prompt), the window shows "
                         "it until a key or a click (key), for SECONDS, or closes at once (off)",
                 .more = "A key is any but Shift, Ctrl or Alt alone; a pad's button and the "
                         "close button end it too. SECONDS up to 3600, to the thousandth. The "
                         "text is on the terminal meanwhile; Alt+X, Ctrl+C, SIGTERM and the "
                         "close button in the game still leave at once, and the exit code is "
                         "the same.",
                 .defaultText = "key",
                 .check = FarewellTime(),
                 .scope = Window,
                 .section = "window",
                 .key = "farewell",
                 .keyNote = "2.5, say, for seconds",
                 .set = [](S& s, V v) { ParseFarewell(v, s.host.farewellMs); },
                 .show =
                     [](const S& s) {
                         int ms = s.host.farewellMs;
                         // The two special values are tested before the division, since
                         // FarewellUntilKey is a mark and not a length of time. A time of 0 is
                         // written as `off`, whichever of `0` and `off` was given.
                         if (ms == FarewellUntilKey) return std::string("key");
                         if (ms == 0) return std::string("off");
                         std::string seconds = std::to_string(ms / 1000);
                         if (ms % 1000 != 0) {
                             // Adding 1000 and dropping the first digit keeps the leading zeros:
                             // for 2050 ms the rest is 50, 1050 gives `050`. Plain
                             // std::to_string(50) would end as 2.5 instead of 2.05.
                             std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
                             // Piece by piece: GCC 12 at -O3 wrongly sees an
                             // overlapping copy in "." + std::string.
                             seconds += '.';
                             // Cuts the zeros at the end: `500` becomes `5`, so 2500 ms reads
                             // `2.5`, and `050` becomes `05`. The rest is not 0 here, so there is
                             // a digit to stop at.
                             seconds += fraction.substr(0, fraction.find_last_not_of('0') + 1);
                         }
                         return seconds;
                     }});
    // No scope, because the volume counts in the window and also in the sound file of a headless
    // run.
    t.push_back({.names = "--music-volume",
                 .value = "N",
                 .help = "CD music volume",
                 .more = "In the window and in `--audio-out`.",
                 .defaultText = "100",
                 .check = Whole(0, 100),
                 .section = "sound",
                 .key = "music-volume",
                 .set = [](S& s, V v) { s.host.musicVolume = std::stoi(v); },
                 .show = [](const S& s) { return std::to_string(s.host.musicVolume); }});

    // The CD drive.
    t.push_back({.names = "--cd",
                 .value = "PATH",
                 .help = "CD audio source: a CUE sheet or a folder of tracks (empty: a drive "
                         "without a disc)",
                 .more = "See CD music.",
                 .defaultText = "",
                 .fromDemo = true,
                 .section = "cd",
                 .key = "source",
                 .path = true,
                 .word = "empty",
                 .keyNote = "nothing: no CD-ROM drive",
                 .set = [](S& s, V v) { s.machine.cdPath = v; },
                 .show = [](const S& s) { return s.machine.cdPath; }});
    // Kept as a bool, so any word but `open` would mean closed; OneOf makes sure no other word
    // arrives. The tray's state belongs to a demo's recording, hence `fromDemo`.
    t.push_back(
        {.names = "--cd-door",
         .value = "open|closed",
         .help = "State of the CD drive's tray",
         .more = "At start.",
         .defaultText = "closed",
         .check = OneOf({"open", "closed"}),
         .fromDemo = true,
         .section = "cd",
         .key = "door",
         .set = [](S& s, V v) { s.machine.cdDoorOpen = v == "open"; },
         .show = [](const S& s) { return std::string(s.machine.cdDoorOpen ? "open" : "closed"); }});
    // The setting holds just whether Red Book addressing is reported: `both` sets it, `hsg` clears
    // it. HSG is part of either choice and has no field.
    t.push_back({.names = "--cd-addressing",
                 .value = "both|hsg",
                 .help = "Addressing modes the CD driver reports: both (HSG and Red Book) or hsg",
                 .more = "",
                 .defaultText = "both",
                 .check = OneOf({"both", "hsg"}),
                 .fromDemo = true,
                 .section = "cd",
                 .key = "addressing",
                 .set = [](S& s, V v) { s.machine.cdRedBookAddressing = v == "both"; },
                 .show =
                     [](const S& s) {
                         return std::string(s.machine.cdRedBookAddressing ? "both" : "hsg");
                     }});
    t.push_back({.names = "--cd-log",
                 .value = "FILE",
                 .help = "Write every call of the CD-ROM extension to FILE",
                 .more = "Without `--cd`: the calls that go unanswered.",
                 .defaultText = "",
                 .set = [](S& s, V v) { s.machine.cdLogPath = v; }});

    // A headless run.
    t.push_back({.names = "--headless",
                 .value = nullptr,
                 .help = "Run with no window and no sound, on virtual time",
                 .more = "For tests and tools.",
                 .defaultText = "",
                 .set = [](S& s, V v) { s.host.headless = Yes(v); }});
    // Without the headless scope, although it serves headless runs: CheckCommandLine must not ask
    // for `--headless` beside an option that implies it. The keys of a replay come from the demo,
    // so a script is refused there.
    t.push_back({.names = "--script",
                 .value = "FILE",
                 .help = "Input script for a headless run (implies --headless)",
                 .more = "See Headless runs and scripts.",
                 .defaultText = "",
                 .fromDemo = true,
                 .set = [](S& s, V v) { s.host.scriptPath = v; }});
    // Whole has made sure that the number fits 64 bits and lies within the limit, so std::stoull
    // cannot overflow.
    t.push_back({.names = "--timeout",
                 .value = "MS",
                 .help = "End a headless run after MS of machine time (exit 124)",
                 .more = "",
                 .defaultText = "600000",
                 .check = Whole(0, MaxTimeoutMs),
                 .scope = Headless,
                 .set = [](S& s, V v) { s.machine.timeoutMs = std::stoull(v); }});
    t.push_back({.names = "--audio-out",
                 .value = "FILE",
                 .help = "Headless: write the CD sound to a WAV file",
                 .more = "",
                 .defaultText = "",
                 .scope = Headless,
                 .set = [](S& s, V v) { s.host.audioOutPath = v; }});
    // The folder must exist before the run, unlike that of `--screenshots`, so a wrong name is
    // told at the start.
    t.push_back({.names = "--capture",
                 .value = "DIR",
                 .help = "Headless: write the picture as numbered PNG frames at a fixed rate",
                 .more = "One frame size and a fixed rate, ready for a video encoder (see Demos, "
                         "screenshots and gamepads).",
                 .defaultText = "",
                 .check = Folder(),
                 .scope = Headless,
                 .set = [](S& s, V v) { s.host.captureDir = v; }});
    // The bounds are its own and not the window's: a frame may be as low as 200 rows, while a
    // window needs FrameMinHeight. The `960x720` is only the text of the default; this table does
    // not put it into the settings.
    t.push_back(
        {.names = "--capture-size",
         .value = "WxH",
         .help = "Headless: size of every captured frame",
         .more = "The 4:3 screen, the picture enlarged by the sharp scaler.",
         .defaultText = "960x720",
         .check = Size(320, 200, 3840, 2880),
         .scope = Headless,
         .set = [](S& s, V v) { ParseSize(v, s.host.captureWidth, s.host.captureHeight); }});
    // The range starts at 1, so a rate of 0, which would give no time between two frames, is
    // refused.
    t.push_back({.names = "--capture-rate",
                 .value = "FPS",
                 .help = "Headless: captured frames per second",
                 .more = "Of machine time.",
                 .defaultText = "60",
                 .check = Whole(1, 240),
                 .scope = Headless,
                 .set = [](S& s, V v) { s.host.captureRate = std::stoi(v); }});
    t.push_back({.names = "--capture-fast",
                 .value = nullptr,
                 .help = "Headless: compress the captured frames for speed (written about 3 times "
                         "faster, the files about half as large again)",
                 .more = "The same pictures.",
                 .defaultText = "",
                 .scope = Headless,
                 .set = [](S& s, V v) { s.host.captureFast = Yes(v); }});

    // The settings file.
    t.push_back({.names = "--config",
                 .value = "FILE",
                 .help = "Settings file to use (headless runs read one only when given)",
                 .more = "By default `$XDG_CONFIG_HOME/zelkaroo/zelkaroo.conf`, that is "
                         "`~/.config/zelkaroo/zelkaroo.conf` (on Windows "
                         "`%APPDATA%\\Zelkaroo\\zelkaroo.conf`).",
                 .defaultText = ConfigFileDefault,
                 .set = [](S& s, V v) { s.control.configPath = v; }});
    // A switch of its own and no negation: the name has no `!` and no partner, so `yes` means that
    // no file is read. Like the other options under `control` it has no section or key, so the
    // settings file cannot hold it.
    t.push_back({.names = "--no-config",
                 .value = nullptr,
                 .help = "Read no settings file and remember nothing",
                 .more = "",
                 .defaultText = "",
                 .set = [](S& s, V v) { s.control.noConfig = Yes(v); }});
    t.push_back({.names = "--print-config",
                 .value = nullptr,
                 .help = "Print the settings in effect as a config file and stop",
                 .more = "Every key with a comment.",
                 .defaultText = "",
                 .set = [](S& s, V v) { s.control.printConfig = Yes(v); }});
    return t;
}

// Built once, at the first call, and kept to the end of the program. The spans and entries handed
// out stay valid for that reason, so the vector must not be changed afterwards.
const std::vector<OptionEntry>& Table() {
    static const std::vector<OptionEntry> table = MakeTable();
    return table;
}

// Splits the names at the commas and drops the `!`: `--fullscreen,!--windowed` gives
// `--fullscreen` and `--windowed`. From then on only the place in the list tells the negation.
// Even an empty text gives one (empty) name, so the result can be asked for its front.
std::vector<std::string> NamesOf(const OptionEntry& e) {
    std::vector<std::string> names;
    std::string all = e.names;
    size_t from = 0;
    while (from <= all.size()) {
        size_t comma = all.find(',', from);
        // With no comma left, npos as the length takes the rest of the text. In the example the
        // first comma is at 12, so the first name is 12 characters long and the next search starts
        // at 13.
        std::string name = all.substr(from, comma == std::string::npos ? comma : comma - from);
        if (name.starts_with('!')) name.erase(0, 1);
        names.push_back(name);
        // Leaving here is needed: npos + 1 is 0, and the loop would start again from the first
        // name without end.
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return names;
}

// A bare `|` would end the cell and shift the rest of the row, so `open|closed` is written as
// `open\|closed`.
std::string MarkdownCell(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

// The span looks into the table itself and copies nothing; it may be kept as long as the program
// runs.
std::span<const OptionEntry> OptionTable() {
    return Table();
}

// The first name stands for the option in messages and in questions to `given`, so changing the
// order of the names changes both.
std::string OptionName(const OptionEntry& entry) {
    return NamesOf(entry).front();
}

// Goes by place and does not look for the `!`: a second name that was a mere alias would be
// returned as the negation. Empty when the option has one name.
std::string OptionNegation(const OptionEntry& entry) {
    std::vector<std::string> names = NamesOf(entry);
    return names.size() > 1 ? names[1] : std::string();
}

// Every section used in the table has to stand here as well; an entry with a new section needs its
// name added. The array is static because the span only points to it.
std::span<const char* const> ConfigSections() {
    static const char* const sections[] = {"window", "sound", "cd", "files", "board"};
    return sections;
}

// The row of `--help` is written by hand, as that option has no entry in the table. The other rows
// follow the table's order.
std::string OptionTableMarkdown() {
    std::string out = "| Option | Meaning |\n|---|---|\n";
    out += "| `--help` | Print the options and stop. |\n";
    for (const OptionEntry& e : Table()) {
        std::string names;
        for (const std::string& n : NamesOf(e)) {
            if (!names.empty()) names += ", ";
            // The value's word goes behind each name, inside the code marks: `--mem KIB`. A switch
            // has none, so its row reads `--fullscreen`, `--windowed`.
            names += "`" + n + (e.value ? std::string(" ") + e.value : std::string()) + "`";
        }
        std::string meaning = e.help;
        // The folders' defaults differ by system; the further words name them.
        bool folder = e.defaultText == std::string(DataFolderDefault) ||
                      e.defaultText == std::string(ConfigFileDefault);
        // The default is left out when it is empty. For `--cd-door` this gives "State of the CD
        // drive's tray; default closed". The first character is read without a null test, so an
        // entry without a default needs "" there, and the same goes for `more`.
        if (e.defaultText[0] && !folder) meaning += "; default " + std::string(e.defaultText);
        if (e.more[0]) meaning += ". " + std::string(e.more);
        // The help texts have no full stop while the further words bring theirs, so one is added
        // just where it is lacking.
        if (!meaning.ends_with('.')) meaning += '.';
        // The bars are escaped last, in the finished cells, so that those between the cells stay
        // as they are.
        out += "| " + MarkdownCell(names) + " | " + MarkdownCell(meaning) + " |\n";
    }
    return out;
}
