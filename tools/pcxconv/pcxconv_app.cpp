// SPDX-License-Identifier: MIT
// zelkaroo_pcxconv's command line (see pcxconv_app.h).
#include "pcxconv_app.h"

// Builds the parser for two commands and binds their options to a, which must therefore outlive
// the parse. The paths are shared: a.in is the PNG for to-pcx but the PCX for to-png, which is
// unambiguous because exactly one command is accepted per run. Inputs must exist when the line is
// parsed; outputs are not checked here.
std::unique_ptr<CLI::App> MakePcxconvApp(PcxconvArguments& a) {
    auto app = std::make_unique<CLI::App>(
        "Converts between PNG and the PCX picture Zelkaroo shows at start (zelkaroo.002):\n"
        "320 x 200 pixels, 256 colours with a palette, PCX version 5, run-length encoded.\n"
        "The PNG must be paletted (indexed, at most 256 colours) unless --quantise is given.",
        PcxconvProgram);
    app->require_subcommand(1);

    CLI::App* toPcx = app->add_subcommand("to-pcx", "Make a PCX from a paletted PNG");
    toPcx->add_option("png", a.in, "The PNG (paletted, 320 x 200)")
        ->required()
        ->check(CLI::ExistingFile);
    toPcx->add_option("pcx", a.out, "The PCX to write, e.g. zelkaroo.002")->required();
    // Both spellings set the same flag.
    toPcx->add_flag("--quantise,--quantize", a.quantise,
                    "Accept a true-colour or grey PNG and reduce it to 256 colours");
    toPcx->add_flag("--any-size", a.anySize, "Accept sizes other than 320 x 200");

    CLI::App* toPng = app->add_subcommand("to-png", "Make a paletted PNG from a 256-colour PCX");
    toPng->add_option("pcx", a.in, "The PCX")->required()->check(CLI::ExistingFile);
    toPng->add_option("png", a.out, "The PNG to write")->required();
    return app;
}
