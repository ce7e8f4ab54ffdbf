// SPDX-License-Identifier: MIT
// The config file's keys (see config_keys.h). Each key stands for an option
// and is checked as that option's word would be; [keys] and [pad] lines are
// checked against the key and pad maps they change.
#include "app/config_keys.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>

#include "app/folders.h"
#include "host/common/gamepad.h"
#include "host/common/keymap.h"

namespace {

std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

struct Key {
    const char* section;
    const char* name;
    const char* option;    // the option it stands for
    const char* negation;  // for a yes/no key, the option that says no
    bool path;             // a file or folder: ~ and relative names are resolved
    const char* comment;
    std::string (*show)(const MachineOptions&);
};

const Key Keys[] = {
    {"window", "fullscreen", "--fullscreen", "--windowed", false,
     "yes or no: start in fullscreen (F11 or Alt+Enter toggles it; remembered)",
     [](const MachineOptions& o) { return YesNo(o.fullscreen); }},
    {"window", "scaler", "--scaler", nullptr, false,
     "sharp (whole multiples of the pixels, then smooth to the window's size) or "
     "nearest",
     [](const MachineOptions& o) {
         return std::string(o.scaler == Scaler::Nearest ? "nearest" : "sharp");
     }},
    {"window", "integer-scale", "--integer-scale", "--no-integer-scale", false,
     "yes: every pixel a whole block of pixels (near 4:3), black bars around",
     [](const MachineOptions& o) { return YesNo(o.integerScale); }},
    {"window", "size", "--window-size", nullptr, false,
     "WxH of the window (remembered); empty: the largest multiple of 320x240 that fits",
     [](const MachineOptions& o) {
         return o.windowWidth > 0
                    ? std::to_string(o.windowWidth) + "x" + std::to_string(o.windowHeight)
                    : std::string();
     }},
    {"window", "position", "--window-position", nullptr, false,
     "X,Y of the window on the desktop (remembered); empty: centred",
     [](const MachineOptions& o) {
         return o.windowPlaced ? std::to_string(o.windowX) + "," + std::to_string(o.windowY)
                               : std::string();
     }},
    {"window", "display", "--display", nullptr, false,
     "the display the window opens on, 0 the primary (remembered; one no longer there "
     "is the primary)",
     [](const MachineOptions& o) { return std::to_string(o.display); }},
    {"window", "pause-when-inactive", "--pause-when-inactive", "--no-pause-when-inactive", false,
     "yes or no: the game pauses while another window has the keyboard (Pause pauses "
     "it any time)",
     [](const MachineOptions& o) { return YesNo(o.pauseWhenInactive); }},
    {"sound", "music-volume", "--music-volume", nullptr, false, "CD music volume, 0..100",
     [](const MachineOptions& o) { return std::to_string(o.musicVolume); }},
    {"cd", "source", "--cd", nullptr, true,
     "a CUE sheet or a folder of tracks; the word empty: a drive without a disc; "
     "nothing: no CD-ROM drive",
     [](const MachineOptions& o) { return o.cdPath; }},
    {"cd", "door", "--cd-door", nullptr, false, "the tray at start: open or closed",
     [](const MachineOptions& o) { return std::string(o.cdDoorOpen ? "open" : "closed"); }},
    {"cd", "addressing", "--cd-addressing", nullptr, false,
     "the addressing the drive reports: both (HSG and Red Book) or hsg",
     [](const MachineOptions& o) { return std::string(o.cdRedBookAddressing ? "both" : "hsg"); }},
    {"files", "data", "--dir", nullptr, true,
     "the folder of the game's files (high scores, title picture, font)",
     [](const MachineOptions& o) { return o.dataDir; }},
    {"files", "screenshots", "--screenshots", nullptr, true,
     "the folder screenshots go to; empty: the data folder",
     [](const MachineOptions& o) { return o.screenshotDir; }},
    {"board", "url", "--submit", nullptr, false,
     "the hall of fame every run is sent to after the farewell (zelkaroo-board, for "
     "example http://127.0.0.1:8090/); empty: runs are sent nowhere",
     [](const MachineOptions& o) { return o.submitUrl; }},
};

const char* const Sections[] = {"window", "sound", "cd", "files", "board"};

bool Same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const Key* FindKey(const std::string& section, const std::string& name) {
    for (const Key& k : Keys)
        if (Same(section, k.section) && Same(name, k.name)) return &k;
    return nullptr;
}

bool KnownSection(const std::string& section) {
    if (Same(section, "keys") || Same(section, "pad")) return true;
    for (const char* s : Sections)
        if (Same(section, s)) return true;
    return false;
}

bool YesNoValue(const std::string& value, bool& yes) {
    for (const char* word : {"yes", "true", "on", "1"})
        if (Same(value, word)) return yes = true;
    for (const char* word : {"no", "false", "off", "0"})
        if (Same(value, word)) return !(yes = false);
    return false;
}

// ~/ is the home folder; a relative name is beside the config file.
std::string ResolvePath(const std::string& value, const std::string& fileName) {
    namespace fs = std::filesystem;
    if (value.starts_with("~/")) {
        const std::string home = CurrentFolderEnvironment().home;
        return home.empty() ? value : home + value.substr(1);
    }
    fs::path p(value);
    if (p.is_absolute()) return value;
    fs::path folder = fs::path(fileName).parent_path();
    return folder.empty() ? value : (folder / p).string();
}

// "--music-volume: '150' is not ..." as "music-volume = 150: '150' is not ...".
std::string Why(const std::string& problem, const char* option) {
    std::string prefix = std::string(option) + ": ";
    return problem.starts_with(prefix) ? problem.substr(prefix.size()) : problem;
}

struct Reader {
    const std::string& fileName;
    const WordCheck& check;
    ConfigWords& out;
    KeyMap keys;
    PadMap pads;

    void Problem(const ConfigLine& l, const std::string& why) {
        out.problems.push_back(fileName + ":" + std::to_string(l.line) + ": " + l.key + " = " +
                               l.value + ": " + why);
    }

    void Line(const ConfigLine& l) {
        if (!KnownSection(l.section)) {
            out.problems.push_back(fileName + ":" + std::to_string(l.line) + ": unknown section [" +
                                   l.section + "]");
            return;
        }
        std::string why;
        if (Same(l.section, "keys")) {
            if (!keys.Bind(l.key, l.value, why)) return Problem(l, why);
            out.keyBindings.emplace_back(l.key, l.value);
            return;
        }
        if (Same(l.section, "pad")) {
            if (!pads.Bind(l.key, l.value, why)) return Problem(l, why);
            out.padBindings.emplace_back(l.key, l.value);
            return;
        }
        const Key* key = FindKey(l.section, l.key);
        if (!key) {
            out.problems.push_back(fileName + ":" + std::to_string(l.line) + ": unknown key '" +
                                   l.key + "' in [" + l.section + "]");
            return;
        }
        if (l.value.empty()) return;  // the default
        std::vector<std::string> words;
        if (key->negation) {
            bool yes = false;
            if (!YesNoValue(l.value, yes)) return Problem(l, "expected yes or no");
            words.push_back(yes ? key->option : key->negation);
        } else {
            bool word = key->path && Same(l.value, "empty") && Same(l.key, "source");
            words = {key->option, key->path && !word ? ResolvePath(l.value, fileName) : l.value};
        }
        if (std::string problem = check(words); !problem.empty())
            return Problem(l, Why(problem, key->option));
        out.words.insert(out.words.end(), words.begin(), words.end());
    }
};

const char* const Header =
    "# Zelkaroo's settings. Each line is KEY = VALUE; a # or ; at the start of a line\n"
    "# or after a space begins a comment. An empty value is the built-in default.\n"
    "# The command line wins over this file. The window writes its fullscreen,\n"
    "# size, position and display back here when the game ends, and changes\n"
    "# nothing else.\n";

const char* const KeysComment =
    "# A PC key, or fullscreen or screenshot, = the keys of this keyboard that give\n"
    "# it, separated by commas. A key named here is given only by the keys listed;\n"
    "# a key of this keyboard given to something else no longer gives its own.\n"
    "# fullscreen and screenshot also take Alt+KEY. none: no key gives it; an empty\n"
    "# value: the keys that give it by default. For example:\n"
    "#   Left = A, Left\n"
    "#   Right = D, Right\n"
    "#   screenshot = none\n"
    "# Key names: Esc, F1-F12, PrintScreen, ScrollLock, Grave, 0-9, Minus, Equals,\n"
    "# Backspace, Tab, A-Z, LeftBracket, RightBracket, CapsLock, Semicolon,\n"
    "# Apostrophe, Backslash, Enter, Shift, Key102, Comma, Period, Slash,\n"
    "# RightShift, Ctrl, LeftWin, Alt, Space, RightAlt, RightWin, Menu, RightCtrl,\n"
    "# Insert, Home, PageUp, Delete, End, PageDown, Up, Down, Left, Right,\n"
    "# NumLock, KPSlash, KPStar, KPMinus, KPPlus, KPEnter, KPPeriod, KP0-KP9.\n";

const char* const PadComment =
    "# A PC key, next-speed, previous-speed or keyboard = the pad's inputs that give it:\n"
    "# A B X Y Back Guide Start LeftStick RightStick LeftShoulder RightShoulder\n"
    "# DpadUp DpadDown DpadLeft DpadRight LeftStickLeft LeftStickRight LeftStickUp\n"
    "# LeftStickDown RightStickLeft RightStickRight RightStickUp RightStickDown\n"
    "# LeftTrigger RightTrigger (sticks and triggers count past half their travel).\n"
    "# none: no input gives it; an empty value: the inputs that give it by default.\n";

// The pad's targets as the defaults have them, in the order the file lists
// them, with what each does in the game.
const std::pair<const char*, const char*> PadTargets[] = {
    {"Left", "turn left"},
    {"Right", "turn right"},
    {"Up", "begin a game"},
    {"Enter", "yes; the end of the name entry"},
    {"Y", "yes"},
    {"N", "no"},
    {"Esc", "cancel, end the game, no"},
    {"P", "the next music track"},
    {"next-speed", "the next speed digit, held as long as the input is"},
    {"previous-speed", "the previous speed digit"},
    {"keyboard", "the on-screen keyboard, to type a name (pressed again: put away)"},
};

}  // namespace

ConfigWords ConfigToWords(const ConfigText& text, const std::string& fileName,
                          const WordCheck& check) {
    ConfigWords out;
    Reader reader{fileName, check, out, {}, {}};
    for (const ConfigLine& line : text.lines) reader.Line(line);
    return out;
}

std::string PrintConfig(const MachineOptions& o) {
    std::string text = Header;
    std::string section;
    for (const Key& k : Keys) {
        if (section != k.section) {
            section = k.section;
            text += "\n[" + section + "]\n";
        }
        std::string value = k.show(o);
        // A file or folder as a full name, so that the printed file means the
        // same wherever it is kept.
        if (k.path && !value.empty() && !(Same(k.name, "source") && Same(value, "empty")))
            value = std::filesystem::absolute(value).lexically_normal().string();
        text += std::string("# ") + k.comment + "\n" + k.name + " =" +
                (value.empty() ? "" : " " + value) + "\n";
    }
    KeyMap keys;
    std::string ignored;
    for (const auto& [what, with] : o.keyBindings) keys.Bind(what, with, ignored);
    text += "\n[keys]\n";
    text += KeysComment;
    text += "# the window: fullscreen or not\n";
    text += "fullscreen = " + keys.Describe("fullscreen") + "\n";
    text += "# the window: a screenshot into the screenshot folder\n";
    text += "screenshot = " + keys.Describe("screenshot") + "\n";
    text +=
        "# the keys that type letters: the PC's key of the letter on this keyboard's\n"
        "# layout (label) or the PC key in their place (position); digits, arrows and\n"
        "# every other key are always the key in their place\n";
    text += "letters = " + keys.Describe(LettersLine) + "\n";
    for (const auto& [what, with] : o.keyBindings) {
        if (Same(what, "fullscreen") || Same(what, "screenshot") || Same(what, LettersLine))
            continue;
        text += "# the PC's " + what + " key\n" + what + " = " + keys.Describe(what) + "\n";
    }
    PadMap pads;
    for (const auto& [what, with] : o.padBindings) pads.Bind(what, with, ignored);
    text += "\n[pad]\n";
    text += PadComment;
    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto& [what, does] : PadTargets) listed.emplace_back(what, does);
    for (const auto& [what, with] : o.padBindings) {
        bool known = false;
        for (const auto& l : listed) known |= Same(l.first, what);
        if (!known) listed.emplace_back(what, "the PC's " + what + " key");
    }
    for (const auto& [what, does] : listed)
        text += "# " + does + "\n" + what + " = " + pads.Describe(what) + "\n";
    return text;
}
