// SPDX-License-Identifier: MIT
// The manual page and the shell completions of a program, written from its
// CLI11 App: every option with its names, help text, value type, default and
// the values a validator allows. Nothing here knows the game's options, so
// what --help says, the man page and the completions always agree.
#pragma once

#include <CLI/CLI.hpp>
#include <map>
#include <string>
#include <vector>

// One option as the writers see it.
struct OptionDoc {
    std::vector<std::string> names;  // "--dir", "-h", ...
    std::string value;               // the value's type name ("DIR", "MS"); "" for a flag
    std::string help;
    std::string defaultText;
    std::vector<std::string> choices;  // the allowed values, when the App names them
    enum class Complete { Nothing, Files, Folders, Choices } complete = Complete::Nothing;
};

// The App's options (hidden ones left out; the positional words apart).
std::vector<OptionDoc> DescribeOptions(const CLI::App& app);

// Text of the sections that are not about options: the page's header and
// the parts that tell of the game, its keys, files and environment.
struct ManualText {
    std::string program;  // "zelkaroo"
    std::string section;  // "6"
    std::string date;     // "2026-12-22"
    std::string version;  // "zelkaroo 1.0.0"
    std::string manual;   // "Games"
    std::string summary;  // the NAME line's text; "" takes the App's description
    std::string synopsis;
    std::vector<std::pair<std::string, std::string>> sections;  // title, text (paragraphs)
    // Further words on an option, after its help, by its first name
    // ("--dir"); `code` marks are dropped.
    std::map<std::string, std::string> details;
};

// The man page, in the man macros. The App's description is the NAME line
// (unless the text gives one), its footer follows the options, and its
// commands (subcommands) get a section of their own.
std::string ManualPage(const CLI::App& app, const ManualText& text);
std::string BashCompletion(const CLI::App& app);
std::string ZshCompletion(const CLI::App& app);
