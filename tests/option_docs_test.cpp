// SPDX-License-Identifier: MIT
// The man page and the shell completions are written from a CLI11 App:
// every visible option with its value, help, default and allowed values.
#include "option_docs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/option_table.h"
#include "app/options.h"

namespace {

// CLI11 keeps references to the bound variables, so they live beside the app in one struct. It
// also adds -h,--help by itself, which is why help comes first in the expected list.
struct SmallApp {
    CLI::App app{"Tool: does things.", "tool"};
    bool flag = false;
    std::string door, dir, file, secret;
    std::vector<std::string> words;
    SmallApp() {
        app.add_flag("-f,--flag", flag, "A flag");
        app.add_option("--door", door, "The door")->check(CLI::IsMember({"open", "closed"}));
        app.add_option("--dir", dir, "A folder")->type_name("DIR")->default_str("here");
        app.add_option("--file", file, "A file")->check(CLI::ExistingFile);
        // An empty group is CLI11's way to hide an option from the help; it is still parsed.
        app.add_option("--secret", secret, "Hidden")->group("");
        app.add_option("words", words, "Words");
    }
};

TEST(DescribeOptions, TakesNamesValuesChoicesAndCompletionFromTheApp) {
    SmallApp small;
    std::vector<OptionDoc> docs = DescribeOptions(small.app);
    using C = OptionDoc::Complete;
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::vector<std::string> choices;
        C complete;
        bool flag;
        std::string defaultText;
    };
    const Case cases[] = {
        {"help", {"-h", "--help"}, {}, C::Nothing, true, ""},
        {"flag", {"-f", "--flag"}, {}, C::Nothing, true, ""},
        {"door", {"--door"}, {"open", "closed"}, C::Choices, false, ""},
        {"dir", {"--dir"}, {}, C::Folders, false, "here"},
        {"file", {"--file"}, {}, C::Files, false, ""},
    };
    // With the built-in help the app has seven entries; --secret and words drop out and five
    // remain. The check is fatal because the loop indexes cases by the size of docs.
    ASSERT_EQ(docs.size(), std::size(cases)) << "hidden options and positional words are left out";
    for (size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(docs[i].names, cases[i].names);
        EXPECT_EQ(docs[i].choices, cases[i].choices);
        EXPECT_EQ(docs[i].complete, cases[i].complete);
        EXPECT_EQ(docs[i].value.empty(), cases[i].flag) << docs[i].value;
        EXPECT_EQ(docs[i].defaultText, cases[i].defaultText);
    }
    EXPECT_EQ(docs[3].value, "DIR");
}

TEST(ManualPage, ListsEveryOptionOfTheGameEscapedForTheFormatter) {
    Settings settings;
    std::unique_ptr<CLI::App> app = MakeOptionsApp(settings);
    ManualText text{"zelkaroo", "6", "2026-01-01",         "zelkaroo 9.9",
                    "Games",    "",  "zelkaroo [OPTIONS]", {{"FILES", ".hidden\tnot a request\n"}}};
    const std::string page = ManualPage(*app, text);
    EXPECT_EQ(page.find(".TH ZELKAROO 6 \"2026-01-01\" \"zelkaroo 9.9\" \"Games\"\n") !=
                  std::string::npos,
              true);
    for (const CLI::Option* option : app->get_options()) {
        // get_lnames gives the names without their dashes, so these are put back and each hyphen
        // is escaped: help is looked for as \fB\-\-help\fR. Hidden options are not skipped here,
        // so their long names must be on the page too.
        for (const std::string& name : option->get_lnames()) {
            std::string roff = "\\fB";
            for (char c : "--" + name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_NE(page.find(roff + "\\fR"), std::string::npos) << name;
        }
    }
    // The formatter takes a line that starts with a dot as a request; the zero-width \& keeps the
    // dot from coming first. The tab in the section's text ends the part set in bold.
    EXPECT_NE(page.find("\\fB\\&.hidden\\fR"), std::string::npos) << "a leading dot is text";
    EXPECT_EQ(page.find("\n-"), std::string::npos) << "hyphens are escaped";
    EXPECT_NE(page.find(".SH OPTIONS"), std::string::npos);
}

TEST(ManualPage, GivesEachCommandItsWordsAndOptions) {
    CLI::App app{"Tool: converts.", "tool"};
    std::string in, out;
    bool grid = false;
    CLI::App* draw = app.add_subcommand("to-png", "Draw it");
    draw->add_option("font", in, "The font file")->required();
    draw->add_option("sheet", out, "The PNG to write")->required();
    draw->add_flag("--grid", grid, "Part the cells");
    ManualText text{"tool", "6", "2026-01-01", "tool 1", "Games", "converts", "tool COMMAND", {}};
    const std::string page = ManualPage(app, text);
    EXPECT_NE(page.find(".SH NAME\ntool \\- converts\n"), std::string::npos) << page;
    // Required positional words stand bare in italics, the options are summed up in brackets, and
    // the help text gains its full stop. The .RS starts an indented block for the command's own
    // options.
    EXPECT_NE(page.find(".SH COMMANDS\n.TP\n\\fBto\\-png\\fR [\\fIoptions\\fR] \\fIfont\\fR "
                        "\\fIsheet\\fR\nDraw it.\n.RS\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("\\fB\\-\\-grid\\fR\nPart the cells."), std::string::npos) << page;
}

TEST(ShellCompletion, OffersTheOptionsAndTheValuesTheAppAllows) {
    SmallApp small;
    const std::string bash = BashCompletion(small.app);
    EXPECT_NE(bash.find("complete -F _tool tool"), std::string::npos);
    EXPECT_NE(bash.find("--door)\n            COMPREPLY=($(compgen -W 'open closed'"),
              std::string::npos)
        << bash;
    EXPECT_NE(
        bash.find("--dir)\n            compopt -o filenames\n            COMPREPLY=($(compgen -d"),
        std::string::npos);
    EXPECT_EQ(bash.find("--secret"), std::string::npos);
    const std::string zsh = ZshCompletion(small.app);
    // Searching backwards from position 0 can match only at the very start, and the first line is
    // where zsh's completion system looks for the #compdef tag.
    EXPECT_EQ(zsh.rfind("#compdef tool\n", 0), 0u);
    EXPECT_NE(zsh.find("'--door=[The door]:TEXT:(open closed)'"), std::string::npos) << zsh;
    EXPECT_NE(zsh.find("'--dir=[A folder]:DIR:_files -/'"), std::string::npos) << zsh;
    // The list in parentheses stops zsh from offering either name once one of them is given. The
    // braces stand outside the quotes so that the shell expands them into two specifications, one
    // for each name.
    EXPECT_NE(zsh.find("'(-f --flag)'{-f,--flag}'[A flag]'"), std::string::npos) << zsh;
}

}  // namespace

// The README's table is the option table's: an option added, renamed or
// described anew shows there once the README is brought up to date.
TEST(ReadmeOptions, TheTableInTheReadmeIsTheOptionTable) {
    // Binary mode keeps the line ends as they are on disk. A README that cannot be opened gives an
    // empty string, and the marker checks below then fail.
    std::ifstream in(std::string(ZELKAROO_SOURCE_DIR) + "/README.md", std::ios::binary);
    std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t begin = readme.find(OptionTableBegin);
    size_t end = readme.find(OptionTableEnd);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // Skips the rest of the begin marker's line. The compared text runs up to the end marker, so
    // the table's last newline counts as well.
    begin = readme.find('\n', begin) + 1;
    EXPECT_EQ(readme.substr(begin, end - begin), OptionTableMarkdown())
        << "run: zelkaroo_docgen --update-readme README.md (in the build's tools/docgen/)";
}

// The page is ASCII: a character beyond it (a help's ×) goes to the
// formatter as the escape of its code point, which troff accepts.
TEST(ManualPage, WritesCharactersBeyondAsciiAsEscapes) {
    // In UTF-8 the × is the two bytes C3 97, which have to be joined into one code point: 3 * 64 +
    // 23 = 215, or 00D7. The dash takes three bytes and becomes 2013.
    CLI::App app("Sizes like 1280×960 – and more.", "demo");
    app.add_option("--size", "Size like 320×240");
    const std::string page =
        ManualPage(app, ManualText{"demo", "6", "2026-01-01", "demo 1", "Games", "", "demo", {}});
    EXPECT_NE(page.find("320\\[u00D7]240"), std::string::npos) << page;
    EXPECT_NE(page.find("\\[u2013]"), std::string::npos) << page;
    // Where char is signed, a byte such as C3 would read as -61 and pass; the cast makes it 195.
    for (char c : page) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << page;
}
