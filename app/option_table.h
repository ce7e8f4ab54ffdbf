// SPDX-License-Identifier: MIT
// Every option of the port, once: its names, its value's check, its config
// key and its description. The command line (app/options.cpp), the config
// file's reader and --print-config (app/config_keys.cpp), --help, the man
// page and the shell completions (tools/docgen) and the README's table of
// options are all made from OptionTable(), so none of them can say what the
// others do not.
//
// A new option is one entry in option_table.cpp (and its field where the
// layer that reads it keeps its options) plus the code that uses it.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "demo/demo_run.h"
#include "host/common/host_options.h"
#include "pc/machine.h"

// What the options set, by the layer that reads it.
struct Settings {
    MachineOptions machine;  // the emulated PC
    HostOptions host;        // the backend: the window, or the headless run
    DemoOptions demo;        // the demo recorded or replayed
    std::string submitUrl;   // the hall of fame the run's demo goes to
    // The parser's own: what to print, which config file to read.
    struct {
        bool version = false, printConfig = false, noConfig = false;
        std::string configPath;
    } control;
};

// A value's check: "" when `value` is good, else why not ("'x' is not ...").
struct ValueCheck {
    std::function<std::string(const std::string&)> check;
    std::string range;  // the allowed values as --help shows them ("0..100"), or ""
};

// Where an option may be given.
enum class OptionScope : uint8_t { Anywhere, HeadlessOnly, WindowOnly };

struct OptionEntry {
    // CLI11's names: "--dir", or a pair of flags "--fullscreen,!--windowed"
    // (the second says no).
    const char* names;
    // The value's name in --help ("DIR", "sharp|nearest"); nullptr: a flag.
    const char* value;
    // One line for --help, the man page and the config file's comment.
    const char* help;
    // Further words for the README's table and the man page ("": none).
    const char* more;
    const char* defaultText;  // shown in --help ("": none)
    ValueCheck check;         // an empty check takes any value
    OptionScope scope = OptionScope::Anywhere;
    bool fromDemo = false;  // a replay takes this from its demo: refused beside one
    // The config file's key ([section] name), or none (section nullptr).
    const char* section = nullptr;
    const char* key = nullptr;
    bool path = false;         // ~/ and a name relative to the config file are resolved
    const char* word = "";     // a value of a path key that is a word, not a path
    const char* keyNote = "";  // what the config file adds ("remembered"; what empty means)
    // Stores the value (a flag's is "yes" or "no") and shows it back for
    // --print-config.
    void (*set)(Settings&, const std::string&) = nullptr;
    std::string (*show)(const Settings&) = nullptr;
};

std::span<const OptionEntry> OptionTable();

// The entry's first name ("--fullscreen") and, for a pair of flags, its
// negation ("--windowed", else "").
std::string OptionName(const OptionEntry& entry);
std::string OptionNegation(const OptionEntry& entry);

// The order of the config file's sections.
std::span<const char* const> ConfigSections();

// The README's table of options, in Markdown. README.md holds it between
// these two lines; `zelkaroo_docgen --update-readme README.md` writes it
// there, and a test keeps the two the same.
std::string OptionTableMarkdown();
inline constexpr const char* OptionTableBegin = "<!-- options: made from app/option_table.cpp";
inline constexpr const char* OptionTableEnd = "<!-- end of options -->";
