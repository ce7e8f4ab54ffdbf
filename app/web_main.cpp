// SPDX-License-Identifier: MIT
// The page's program: the PC on the browser's backend (or headless for a
// timedemo) runs the game's main sequence. The page calls main with the
// command line it made from its address and learns the exit code here.
#include <emscripten.h>

#include "app/run.h"
#include "app/zelkaroo.h"
#include "host/web/web_host.h"
#include "program/game/game.h"

namespace {

EM_JS(void, WebProgramEnded, (int code), { Module.zelkaroo.ended(code); });

}  // namespace

int main(int argc, char** argv) {
    SetProgramFacts(ZelkarooFacts());
    int code = RunMachine(argc, argv, ZelkarooMain, [](const HostOptions& options, std::string&) {
        return CreateWebHost(options);
    });
    WebProgramEnded(code);
    return code;
}
