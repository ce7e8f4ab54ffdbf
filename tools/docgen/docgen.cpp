// SPDX-License-Identifier: MIT
// Writes the game's man page and its bash and zsh completions from the
// port's command line (app/options.cpp). The build runs it; the files are
// installed with the game.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/option_table.h"
#include "app/options.h"
#include "fontconv_app.h"
#include "option_docs.h"
#include "pcxconv_app.h"

namespace {

// The parts of the page that are about the game rather than its options.
ManualText GameText(const std::string& date, const std::string& version) {
    // `summary` stays empty, which makes ManualPage take the NAME line from the App's description.
    ManualText t;
    t.program = "zelkaroo";
    t.section = "6";
    t.date = date;
    t.version = "zelkaroo " + version;
    t.manual = "Games";
    t.synopsis = "zelkaroo [OPTIONS] [WORD...]";
    // Sections appear on the page in this order. The empty OPTIONS body only marks the place where
    // ManualPage puts the generated options; without that entry they would come last. A paragraph
    // becomes a list of terms only if each of its lines holds a tab, so a long entry is joined
    // from several literals with a single \n at its end. A \n in the middle of an entry would
    // leave a line without a tab and turn the whole list into running text.
    t.sections = {
        {"DESCRIPTION",
         "Zelkaroo is a small arcade game from MS-DOS, kept exactly as it was. A worm\n"
         "crawls by itself over a generated 320x200, 256-colour playfield; the left and\n"
         "right arrow keys turn it. Pills make it grow and shake. Walls and its own body\n"
         "are deadly. The score is the worm's length less its starting length of 20.\n"
         "There are ten speed levels, a top ten for each, music from an audio CD and a\n"
         "hidden wavy mode.\n"
         "\n"
         "Underneath the game runs a small emulated PC (VGA, keyboard controller, BIOS,\n"
         "DOS and the CD-ROM extension), shown in a window, or run headless on virtual\n"
         "time for tests and tools."},
        {"OPTIONS", ""},
        {"KEYS",
         "Up arrow\tbegin the game at the start prompt\n"
         "Left, Right (or keypad 4, 6)\tturn the worm\n"
         "0-9\tthe speed at the prompts: 0 is the fastest, 9 the slowest\n"
         "Esc\tcancel at the start prompt, end the game in play\n"
         "Y or Enter, N or Esc\tplay again or quit at the new-game prompt\n"
         "P\tthe next random CD track at the new-game prompt\n"
         "Alt+X\tquit at once, anywhere\n"
         "Alt+Enter or F11\tfullscreen on and off\n"
         "F12 or PrintScreen\ta screenshot"},
        {"FILES",
         "$XDG_DATA_HOME/zelkaroo/ (default ~/.local/share/zelkaroo/)\tthe data folder, "
         "made on the first start; --dir DIR names another, --dir . the current folder; a "
         "headless run uses the current folder\n"
         "zelkaroo.001\tthe high scores, a top ten for each speed level, in the data folder\n"
         "zelkaroo.002, zelkaroo.003\tthe title picture and the font; the shipped ones in "
         "" ZELKAROO_DATA_DIR "/ are used when the data folder has none of its own\n"
         "$XDG_PICTURES_DIR/zelkaroo/\tscreenshots, zelkaroo-0001.png and an "
         "aspect-corrected zelkaroo-0001-1600x1200.png; the data folder when the desktop "
         "names no pictures folder"},
        {"ENVIRONMENT",
         "XDG_DATA_HOME\twhere the data folder is made\n"
         "XDG_PICTURES_DIR\twhere screenshots go (also read from the desktop's user-dirs.dirs)\n"
         "SDL_VIDEODRIVER, SDL_AUDIODRIVER\tthe window's and the sound's driver; without "
         "a display the game says so and ends with exit code 69, unless a driver is named here"},
    };
    return t;
}

// A converter's page: its description and its commands.
ManualText ToolText(const CLI::App& app, const std::string& summary, const std::string& date,
                    const std::string& version) {
    ManualText t;
    t.program = app.get_name();
    t.section = "6";
    t.date = date;
    t.version = "zelkaroo " + version;
    t.manual = "Games";
    // The summary is given separately because the App's description already fills the DESCRIPTION
    // section below. The commands need no section here: ManualPage adds them after the options.
    t.summary = summary;
    t.synopsis = t.program + " COMMAND [OPTIONS] FILE FILE";
    t.sections = {
        {"DESCRIPTION", app.get_description()}, {"OPTIONS", ""}, {"SEE ALSO", "zelkaroo(6)"}};
    return t;
}

// `readme` with the text between its two marks replaced by `table`; "" when
// it has no marks.
std::string WithOptionTable(const std::string& readme, const std::string& table) {
    size_t begin = readme.find(OptionTableBegin);
    size_t end = readme.find(OptionTableEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin) return {};
    // Moves past the line of the opening mark, so both marks survive and the next run can find
    // them again. With "a", the opening mark, "old" and the closing mark on four lines, the result
    // keeps "a" and the opening mark, drops "old" and puts the table directly before the closing
    // mark.
    begin = readme.find('\n', begin) + 1;
    return readme.substr(0, begin) + table + readme.substr(end);
}

// An empty path means that this output was not asked for and counts as success, so main can call
// this for each output without testing first. Binary mode keeps the line ends as they are in the
// text.
bool Write(const std::string& path, const std::string& text) {
    if (path.empty()) return true;
    std::ofstream out(path, std::ios::binary);
    out << text;
    // The flush pushes out buffered text, so that a full disk shows up here and not unnoticed in
    // the destructor. The stream also tests false when the file could not be opened.
    if (out.flush()) return true;
    std::fprintf(stderr, "zelkaroo_docgen: error: %s cannot be written\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes zelkaroo's man page and shell completions from its options.",
                 "zelkaroo_docgen"};
    // Without --date and --version the pages carry these fixed values and not the current day, so
    // the same options give the same text.
    std::string man, bash, zsh, readme, pcxconvMan, fontconvMan, date = "1970-01-01", version = "0";
    app.add_option("--man", man, "The man page to write")->type_name("FILE");
    app.add_option("--bash", bash, "The bash completion to write")->type_name("FILE");
    app.add_option("--zsh", zsh, "The zsh completion to write")->type_name("FILE");
    app.add_option("--update-readme", readme,
                   "Put the table of options into FILE (the README) between its two marks")
        ->type_name("FILE");
    app.add_option("--pcxconv-man", pcxconvMan, "zelkaroo_pcxconv's man page")->type_name("FILE");
    app.add_option("--fontconv-man", fontconvMan, "zelkaroo_fontconv's man page")
        ->type_name("FILE");
    app.add_option("--date", date, "The page's date")->type_name("YYYY-MM-DD");
    app.add_option("--version", version, "The program's version")->type_name("X.Y.Z");
    // For --help or a bad command line this macro returns from main with CLI11's exit code, before
    // anything is written.
    CLI11_PARSE(app, argc, argv);

    // Declared before the App that is made from it, and so destroyed after it. The game's App is
    // never parsed here; the writers only read its option descriptions.
    Settings settings;
    std::unique_ptr<CLI::App> game = MakeOptionsApp(settings);
    ManualText gameText = GameText(date, version);
    // ManualPage looks these words up by an option's names, dashes included, such as "--dir". A
    // key that matches none of the names adds nothing to the page.
    for (const OptionEntry& e : OptionTable())
        if (e.more[0]) gameText.details[OptionName(e)] = e.more;
    bool ok = Write(man, ManualPage(*game, gameText));
    // Write stands before `&& ok` so that it runs even after an earlier failure; the other way
    // round, one bad path would skip the remaining outputs.
    ok = Write(bash, BashCompletion(*game)) && ok;
    ok = Write(zsh, ZshCompletion(*game)) && ok;
    if (!readme.empty()) {
        std::ifstream in(readme, std::ios::binary);
        // The whole file is in memory before Write truncates it. A README that cannot be opened
        // gives an empty text and ends in the error about the marks.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string updated = WithOptionTable(text, OptionTableMarkdown());
        if (updated.empty()) {
            std::fprintf(stderr, "zelkaroo_docgen: error: %s has no marks for the table\n",
                         readme.c_str());
            ok = false;
        } else if (updated != text) {
            // Reached only when the table changed, so an up-to-date README is not rewritten and
            // keeps its modification time.
            ok = Write(readme, updated) && ok;
        }
    }
    PcxconvArguments pcxArguments;
    std::unique_ptr<CLI::App> pcxconv = MakePcxconvApp(pcxArguments);
    ok = Write(pcxconvMan,
               ManualPage(*pcxconv, ToolText(*pcxconv, "Zelkaroo's title picture to and from PNG",
                                             date, version))) &&
         ok;
    FontconvArguments fontArguments;
    std::unique_ptr<CLI::App> fontconv = MakeFontconvApp(fontArguments);
    ok = Write(fontconvMan,
               ManualPage(*fontconv, ToolText(*fontconv, "Zelkaroo's font to and from glyph sheets",
                                              date, version))) &&
         ok;
    // One failed output is enough for exit code 1, but the files that were written stay in place.
    return ok ? 0 : 1;
}
