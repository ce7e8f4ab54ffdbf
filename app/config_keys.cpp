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

// Turns the parsed lines of a config file into command-line words and key and pad bindings, and
// writes settings back out in the same form. ConfigToWords hands the lines in order to one Reader,
// which finds the section and key, has the value judged by the caller's check or by a key or pad
// map, and then records words, a binding or a problem. PrintConfig goes the other way, walking the
// same option table and replaying the bindings into fresh maps. Sections, keys and yes/no words
// are matched through Same, whatever their letter case.
bool Same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Entries with a null section have no key in the file; they are passed over before Same would
// build a string_view from that null. The pointer returned is to the table's own entry, and null
// means no such key.
const OptionEntry* FindKey(const std::string& section, const std::string& name) {
    for (const OptionEntry& e : OptionTable())
        if (e.section && Same(section, e.section) && Same(name, e.key)) return &e;
    return nullptr;
}

bool KnownSection(const std::string& section) {
    if (Same(section, "keys") || Same(section, "pad")) return true;
    for (const char* s : ConfigSections())
        if (Same(section, s)) return true;
    return false;
}

// The comment above a key: what it does, its values, what the file adds.
std::string KeyComment(const OptionEntry& e) {
    // A switch (null value) takes yes or no. Otherwise the range stated by the option's check is
    // preferred, and e.value is used when that range is empty.
    std::string form = !e.value ? "yes or no" : !e.check.range.empty() ? e.check.range : e.value;
    if (e.word[0]) form += ", or the word " + std::string(e.word);
    std::string comment = std::string(e.help) + ": " + form;
    if (e.keyNote[0]) comment += "; " + std::string(e.keyNote);
    return comment;
}

// The result says whether the word was understood, and yes holds its meaning: !(yes = false)
// stores false yet returns true. For another word, such as maybe, yes is left as it was.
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
    // Tested first, since ~/music is a relative path to the path library and would end up beside
    // the config file. With home /home/ann, substr(1) keeps the slash and gives /home/ann/music.
    if (value.starts_with("~/")) {
        const std::string home = CurrentFolderEnvironment().home;
        return home.empty() ? value : home + value.substr(1);
    }
    fs::path p(value);
    if (p.is_absolute()) return value;
    fs::path folder = fs::path(fileName).parent_path();
    // A bare file name such as zelkaroo.conf has an empty parent_path, so the value stays relative
    // to the working folder. With /etc/z/zelkaroo.conf, a.mid becomes /etc/z/a.mid.
    return folder.empty() ? value : (folder / p).string();
}

// "--music-volume: '150' is not ..." as "music-volume = 150: '150' is not ...".
std::string Why(const std::string& problem, const std::string& option) {
    std::string prefix = option + ": ";
    return problem.starts_with(prefix) ? problem.substr(prefix.size()) : problem;
}

// Carries one file's state through its lines. The three references must outlive the Reader. The
// two maps last for the whole file, so a binding is tried on a map that has already been given the
// earlier lines of its section.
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
            // Kept as text and in file order once Bind has accepted it; PrintConfig replays such
            // pairs into a map of its own.
            out.keyBindings.emplace_back(l.key, l.value);
            return;
        }
        if (Same(l.section, "pad")) {
            if (!pads.Bind(l.key, l.value, why)) return Problem(l, why);
            out.padBindings.emplace_back(l.key, l.value);
            return;
        }
        const OptionEntry* key = FindKey(l.section, l.key);
        if (!key) {
            out.problems.push_back(fileName + ":" + std::to_string(l.line) + ": unknown key '" +
                                   l.key + "' in [" + l.section + "]");
            return;
        }
        // Comes after the key lookup, so a misspelt key is reported even without a value. It also
        // keeps an empty name from ResolvePath, which would join it to the config file's folder.
        // Empty values in [keys] and [pad] have gone to Bind above.
        if (l.value.empty()) return;  // the default
        std::vector<std::string> words;
        const std::string option = OptionName(*key);
        // A switch becomes a single word, the option for yes and its negation for no, so that no
        // is stated outright and not left to the default.
        if (!key->value) {
            bool yes = false;
            if (!YesNoValue(l.value, yes)) return Problem(l, "expected yes or no");
            words.push_back(yes ? option : OptionNegation(*key));
        } else {
            // A path option may take a special word in place of a file name; resolving it would
            // turn the word into a path beside the config file.
            bool word = key->word[0] && Same(l.value, key->word);
            words = {option, key->path && !word ? ResolvePath(l.value, fileName) : l.value};
        }
        // The check sees this line's words alone, not how they fit with other lines. They join the
        // result after it has returned an empty string, so a refused value adds nothing.
        if (std::string problem = check(words); !problem.empty())
            return Problem(l, Why(problem, option));
        out.words.insert(out.words.end(), words.begin(), words.end());
    }
};

// This text and the two below are pasted whole into the printed file. Each of their lines needs
// its leading # and closing newline, or the reader would report it or take it for a setting.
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

// The problems returned come from the checks here; those already in text.problems are not copied
// over, and readable and notAFile stay false.
ConfigWords ConfigToWords(const ConfigText& text, const std::string& fileName,
                          const WordCheck& check) {
    ConfigWords out;
    Reader reader{fileName, check, out, {}, {}};
    for (const ConfigLine& line : text.lines) reader.Line(line);
    return out;
}

std::string PrintConfig(const Settings& settings) {
    std::string text = Header;
    for (const char* section : ConfigSections()) {
        text += "\n[" + std::string(section) + "]\n";
        for (const OptionEntry& k : OptionTable()) {
            if (!k.section || !Same(k.section, section)) continue;
            std::string value = k.show(settings);
            // A file or folder as a full name, so that the printed file means
            // the same wherever it is kept.
            if (k.path && !value.empty() && !(k.word[0] && Same(value, k.word)))
                value = std::filesystem::absolute(value).lexically_normal().string();
            // An empty value leaves nothing after the =, which Line reads back as the default.
            text += "# " + KeyComment(k) + "\n" + k.key + " =" +
                    (value.empty() ? "" : " " + value) + "\n";
        }
    }
    const HostOptions& o = settings.host;
    KeyMap keys;
    std::string ignored;
    // Replayed in order before the first Describe, so that the lines printed below show the
    // combined effect of the bindings.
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
        // listed grows inside the loop, so a name bound twice is added once. Starting from the 11
        // targets above, left matches Left and adds nothing, while Space becomes a twelfth entry.
        bool known = false;
        for (const auto& l : listed) known |= Same(l.first, what);
        if (!known) listed.emplace_back(what, "the PC's " + what + " key");
    }
    for (const auto& [what, does] : listed)
        text += "# " + does + "\n" + what + " = " + pads.Describe(what) + "\n";
    return text;
}
