// SPDX-License-Identifier: MIT
// zelkaroo_fontconv's command line (see fontconv_app.h).
#include "fontconv_app.h"

// Builds the parser for three commands, each with an input that must exist and an output to write.
// All three store their paths in the same a.in and a.out, which works because exactly one command
// is accepted per run. The options hold references into a, so a must outlive the parsing done with
// the returned App.
std::unique_ptr<CLI::App> MakeFontconvApp(FontconvArguments& a) {
    auto app = std::make_unique<CLI::App>(
        "Converts Zelkaroo's font file (zelkaroo.003: 256 code page 437 glyphs of 8 x 16 pixels,\n"
        "4096 bytes) to and from glyph sheets. A PNG sheet holds 16 x 16 cells, glyph c in column\n"
        "c % 16 and row c / 16; light pixels are set. A text sheet lists each glyph as\n"
        "\"glyph 0xNN\" and 16 rows of '#' (set) and '.' (clear).",
        FontconvProgram);
    app->require_subcommand(1);

    CLI::App* toFont = app->add_subcommand("to-font", "Make a font file from a PNG or text sheet");
    toFont->add_option("sheet", a.in, "The sheet (.png, or a text sheet)")
        ->required()
        ->check(CLI::ExistingFile);
    toFont->add_option("font", a.out, "The font file to write, e.g. zelkaroo.003")->required();

    CLI::App* toPng = app->add_subcommand("to-png", "Draw a font file as a PNG sheet");
    toPng->add_option("font", a.in, "The font file")->required()->check(CLI::ExistingFile);
    toPng->add_option("sheet", a.out, "The PNG to write")->required();
    // The size follows from 16 cells and 17 lines each way, before any scaling: 16 * 8 + 17 = 145
    // across and 16 * 16 + 17 = 273 down.
    toPng->add_flag("--grid", a.grid, "Part the cells with one-pixel lines (145 x 273 pixels)");
    toPng->add_option("--scale", a.scale, "Draw each pixel as N x N")->check(CLI::Range(1, 16));

    CLI::App* toText = app->add_subcommand("to-text", "Write a font file as a text sheet");
    toText->add_option("font", a.in, "The font file")->required()->check(CLI::ExistingFile);
    toText->add_option("sheet", a.out, "The text sheet to write")->required();
    return app;
}
