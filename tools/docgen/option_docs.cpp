// SPDX-License-Identifier: MIT
// Man page and shell completions from a CLI11 App (see option_docs.h).
#include "option_docs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>

namespace {

bool IsWord(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return false;
    }
    return true;
}

std::vector<std::string> Split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// A validator that names its set describes itself as {a,b,c} (or {a->1,...}
// for a map, whose keys are what the player types).
std::vector<std::string> ChoicesOf(const std::string& description) {
    if (description.size() < 2 || description.front() != '{' || description.back() != '}')
        return {};
    std::vector<std::string> choices;
    for (std::string item : Split(description.substr(1, description.size() - 2), ',')) {
        if (size_t arrow = item.find("->"); arrow != std::string::npos) item.resize(arrow);
        while (!item.empty() && item.front() == ' ') item.erase(item.begin());
        if (!IsWord(item)) return {};
        choices.push_back(item);
    }
    return choices;
}

// The validators' own descriptions, in the order CLI11 keeps them.
std::vector<std::string> ValidatorTexts(const CLI::Option* option) {
    std::vector<std::string> texts;
    auto* editable = const_cast<CLI::Option*>(option);  // the getter is not const
    for (int i = 0;; ++i) {
        try {
            texts.push_back(editable->get_validator(i)->get_description());
        } catch (const CLI::OptionNotFound&) {
            break;
        }
    }
    return texts;
}

OptionDoc Describe(const CLI::Option* option) {
    OptionDoc doc;
    for (const std::string& name : option->get_snames()) doc.names.push_back("-" + name);
    for (const std::string& name : option->get_lnames()) doc.names.push_back("--" + name);
    doc.help = option->get_description();
    doc.defaultText = option->get_default_str();
    if (option->get_items_expected_max() == 0) return doc;  // a flag
    std::string type = option->get_type_name();
    std::vector<std::string> validators = ValidatorTexts(option);
    // The type name is followed by ":" and each validator's description.
    for (const std::string& text : validators) {
        std::string tail = ":" + text;
        if (type.size() >= tail.size() &&
            type.compare(type.size() - tail.size(), tail.size(), tail) == 0)
            type.resize(type.size() - tail.size());
    }
    doc.value = type;
    for (const std::string& text : validators) {
        if (doc.choices.empty()) doc.choices = ChoicesOf(text);
    }
    // A type name such as open|closed lists the values itself.
    if (doc.choices.empty() && type.find('|') != std::string::npos) {
        doc.choices = Split(type, '|');
        if (!std::all_of(doc.choices.begin(), doc.choices.end(), IsWord)) doc.choices.clear();
    }
    std::string kinds = type;
    for (const std::string& text : validators) kinds += " " + text;
    if (!doc.choices.empty())
        doc.complete = OptionDoc::Complete::Choices;
    else if (kinds.find("DIR") != std::string::npos)
        doc.complete = OptionDoc::Complete::Folders;
    else if (kinds.find("FILE") != std::string::npos || kinds.find("PATH") != std::string::npos)
        doc.complete = OptionDoc::Complete::Files;
    return doc;
}

// ---------------------------------------------------------------------------
// The man macros.

// Text for a man page: backslashes and hyphens escaped, no line starting
// with a control character.
std::string Roff(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto lead = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (lead >= 0xC2 && lead < 0xF0 && i + (lead >= 0xE0 ? 2 : 1) < text.size()) {
            // A character beyond ASCII (UTF-8, two or three bytes) as the
            // formatter's escape of its code point: the page stays ASCII.
            const size_t more = lead >= 0xE0 ? 2 : 1;
            uint32_t code = lead & (more == 2 ? 0x0F : 0x1F);
            for (size_t k = 1; k <= more; ++k)
                code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\[u%04X]", static_cast<unsigned>(code));
            out += escape;
            i += more;
        } else {
            out += c;
        }
    }
    std::string safe;
    bool lineStart = true;
    for (char c : out) {
        if (lineStart && (c == '.' || c == '\'')) safe += "\\&";
        safe += c;
        lineStart = c == '\n';
    }
    return safe;
}

// Paragraphs are separated by blank lines; their lines are filled again by
// the formatter. A paragraph whose lines all hold a tab is a list of
// "term<TAB>meaning" entries.
std::string RoffParagraphs(const std::string& text) {
    std::string out;
    std::istringstream in(text + "\n\n");
    std::string line;
    std::vector<std::string> lines;
    auto flush = [&] {
        if (lines.empty()) return;
        bool list = true;
        for (const std::string& l : lines) list = list && l.find('\t') != std::string::npos;
        if (list) {
            for (const std::string& l : lines) {
                size_t tab = l.find('\t');
                out += ".TP\n\\fB" + Roff(l.substr(0, tab)) + "\\fR\n" + Roff(l.substr(tab + 1)) +
                       "\n";
            }
        } else {
            out += ".PP\n";
            for (const std::string& l : lines) out += Roff(l) + "\n";
        }
        lines.clear();
    };
    while (std::getline(in, line)) {
        if (line.empty())
            flush();
        else
            lines.push_back(line);
    }
    return out;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "Zelkaroo: a worm, ..." becomes the NAME line's "a worm, ...".
std::string Summary(const CLI::App& app) {
    std::string d = app.get_description();
    if (size_t colon = d.find(": "); colon != std::string::npos && colon < 40)
        d = d.substr(colon + 2);
    while (!d.empty() && (d.back() == '.' || d.back() == '\n')) d.pop_back();
    return d;
}

std::string ManOption(const OptionDoc& doc, const ManualText& text) {
    std::string out = ".TP\n";
    for (size_t i = 0; i < doc.names.size(); ++i) {
        if (i > 0) out += ", ";
        out += "\\fB" + Roff(doc.names[i]) + "\\fR";
    }
    if (!doc.value.empty()) out += " \\fI" + Roff(doc.value) + "\\fR";
    out += "\n" + Roff(doc.help);
    if (!doc.help.empty() && std::string_view(".!?").find(doc.help.back()) == std::string::npos)
        out += ".";
    if (!doc.choices.empty()) {
        out += " One of:";
        for (size_t i = 0; i < doc.choices.size(); ++i)
            out += (i ? ", " : " ") + std::string("\\fB") + Roff(doc.choices[i]) + "\\fR";
        out += ".";
    }
    if (!doc.defaultText.empty()) out += " Default: " + Roff(doc.defaultText) + ".";
    for (const std::string& name : doc.names) {
        auto more = text.details.find(name);
        if (more == text.details.end()) continue;
        std::string words;
        for (char c : more->second)
            if (c != '`') words += c;
        out += " " + Roff(words);
    }
    return out + "\n";
}

// ---------------------------------------------------------------------------
// Shells.

std::string Joined(const std::vector<std::string>& words, const char* separator) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) out += (i ? separator : "") + words[i];
    return out;
}

// Text inside a single-quoted shell word.
std::string Quoted(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
}

// A zsh _arguments description: no brackets or colons of its own.
std::string ZshText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '[' || c == ']') out += '\\';
        if (c == ':') out += '\\';
        if (c == '\n') c = ' ';
        out += c;
    }
    return out;
}

std::vector<OptionDoc> DescribeOptionsOf(const CLI::App& app);

// Each command with its words and options, indented under it.
std::string ManCommands(const CLI::App& app) {
    std::vector<const CLI::App*> commands =
        app.get_subcommands([](const CLI::App* command) { return !command->get_group().empty(); });
    if (commands.empty()) return {};
    std::string out = ".SH COMMANDS\n";
    for (const CLI::App* command : commands) {
        out += ".TP\n\\fB" + Roff(command->get_name()) + "\\fR";
        std::vector<const CLI::Option*> words =
            command->get_options([](const CLI::Option* o) { return !o->nonpositional(); });
        std::vector<OptionDoc> options = DescribeOptionsOf(*command);
        if (options.size() > 1) out += " [\\fIoptions\\fR]";  // more than its --help
        for (const CLI::Option* word : words) out += " \\fI" + Roff(word->get_name()) + "\\fR";
        out += "\n" + Roff(command->get_description()) + ".\n.RS\n";
        for (const CLI::Option* word : words)
            out += ".TP\n\\fI" + Roff(word->get_name()) + "\\fR\n" + Roff(word->get_description()) +
                   ".\n";
        for (const OptionDoc& doc : options) {
            if (doc.names != std::vector<std::string>{"-h", "--help"})
                out += ManOption(doc, ManualText{});
        }
        out += ".RE\n";
    }
    return out;
}

std::vector<OptionDoc> DescribeOptionsOf(const CLI::App& app) {
    std::vector<OptionDoc> docs;
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_group().empty() || !option->nonpositional()) continue;
        docs.push_back(Describe(option));
    }
    return docs;
}

}  // namespace

std::vector<OptionDoc> DescribeOptions(const CLI::App& app) {
    return DescribeOptionsOf(app);
}

std::string ManualPage(const CLI::App& app, const ManualText& text) {
    std::string page = ".\\\" Made by zelkaroo_docgen from the program's options; do not edit.\n";
    page += ".TH " + Upper(text.program) + " " + text.section + " \"" + text.date + "\" \"" +
            Roff(text.version) + "\" \"" + Roff(text.manual) + "\"\n";
    const std::string summary = text.summary.empty() ? Summary(app) : text.summary;
    page += ".SH NAME\n" + Roff(text.program) + " \\- " + Roff(summary) + "\n";
    page += ".SH SYNOPSIS\n" + RoffParagraphs(text.synopsis);
    bool optionsDone = false;
    auto options = [&] {
        page += ".SH OPTIONS\n";
        for (const OptionDoc& doc : DescribeOptions(app)) page += ManOption(doc, text);
        if (!app.get_footer().empty()) page += RoffParagraphs(app.get_footer());
        page += ManCommands(app);
        optionsDone = true;
    };
    for (const auto& [title, body] : text.sections) {
        if (title == "OPTIONS") {
            options();
            continue;
        }
        page += ".SH " + Roff(title) + "\n" + RoffParagraphs(body);
    }
    if (!optionsDone) options();
    return page;
}

std::string BashCompletion(const CLI::App& app) {
    const std::string program = app.get_name();
    const std::string function = "_" + program;
    std::vector<std::string> all;
    std::string cases;
    for (const OptionDoc& doc : DescribeOptions(app)) {
        all.insert(all.end(), doc.names.begin(), doc.names.end());
        if (doc.value.empty()) continue;
        cases += "        " + Joined(doc.names, "|") + ")\n";
        switch (doc.complete) {
            case OptionDoc::Complete::Choices:
                cases += "            COMPREPLY=($(compgen -W '" +
                         Quoted(Joined(doc.choices, " ")) + "' -- \"$cur\"))\n";
                break;
            case OptionDoc::Complete::Folders:
                cases +=
                    "            compopt -o filenames\n"
                    "            COMPREPLY=($(compgen -d -- \"$cur\"))\n";
                break;
            case OptionDoc::Complete::Files:
                cases +=
                    "            compopt -o filenames\n"
                    "            COMPREPLY=($(compgen -f -- \"$cur\"))\n";
                break;
            case OptionDoc::Complete::Nothing:
                break;
        }
        cases += "            return\n            ;;\n";
    }
    return "# bash completion for " + program +
           "; made by zelkaroo_docgen from the program's options.\n" + function +
           "() {\n"
           "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
           "    COMPREPLY=()\n"
           "    case \"$prev\" in\n" +
           cases +
           "    esac\n"
           "    if [[ \"$cur\" == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W '" +
           Quoted(Joined(all, " ")) +
           "' -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -F " +
           function + " " + program + "\n";
}

std::string ZshCompletion(const CLI::App& app) {
    const std::string program = app.get_name();
    std::string optionLines;
    for (const OptionDoc& doc : DescribeOptions(app)) {
        std::string exclusive = doc.names.size() > 1 ? "(" + Joined(doc.names, " ") + ")" : "";
        std::string names =
            doc.names.size() > 1 ? "{" + Joined(doc.names, ",") + "}" : doc.names[0];
        std::string action;
        if (!doc.value.empty()) {
            switch (doc.complete) {
                case OptionDoc::Complete::Choices:
                    action = ":" + ZshText(doc.value) + ":(" + Joined(doc.choices, " ") + ")";
                    break;
                case OptionDoc::Complete::Folders:
                    action = ":" + ZshText(doc.value) + ":_files -/";
                    break;
                case OptionDoc::Complete::Files:
                    action = ":" + ZshText(doc.value) + ":_files";
                    break;
                case OptionDoc::Complete::Nothing:
                    action = ":" + ZshText(doc.value) + ": ";
                    break;
            }
        }
        const std::string equals = doc.value.empty() ? "" : "=";
        // Brace lists must stay outside the quotes for the shell to expand them.
        if (doc.names.size() > 1) {
            std::string braced = "{";
            for (size_t i = 0; i < doc.names.size(); ++i)
                braced += (i ? "," : "") + doc.names[i] + equals;
            braced += "}";
            optionLines += "  '" + Quoted(exclusive) + "'" + braced + "'[" +
                           Quoted(ZshText(doc.help)) + "]" + Quoted(action) + "' \\\n";
        } else {
            optionLines += "  '" + Quoted(names) + equals + "[" + Quoted(ZshText(doc.help)) + "]" +
                           Quoted(action) + "' \\\n";
        }
    }
    return "#compdef " + program + "\n# zsh completion for " + program +
           "; made by zelkaroo_docgen from the program's options.\n"
           "_arguments -s \\\n" +
           optionLines + "  '*::word: '\n";
}
