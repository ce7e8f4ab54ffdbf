// SPDX-License-Identifier: MIT
#include "app/run.h"

#include <cstdio>
#include <string>

#include "app/options.h"
#include "app/outputs.h"
#include "demo/demo_run.h"
#include "host/headless/headless.h"
#include "pc/exit_codes.h"
#include "pc/terminal_text.h"

namespace {

std::unique_ptr<Host> ChooseHost(const MachineOptions& options, WindowHostFactory window,
                                 int& code) {
    if (options.headless) {
        std::string error;
        std::unique_ptr<Host> host = CreateHeadlessHost(options, error);
        if (!host) {
            std::fprintf(stderr, "%s\n", TerminalSafe(error).c_str());
            code = ExitBadUsage;
        }
        return host;
    }
    std::unique_ptr<Host> host = window ? window(options) : nullptr;
    if (!host) {
        std::fprintf(stderr, "zelkaroo: no window could be opened (--headless runs without)\n");
        code = ExitNoWindow;
    }
    return host;
}

}  // namespace

int RunMachine(int argc, char** argv, ProgramEntry program, WindowHostFactory window) {
    OpenStandardStreams();
    IgnoreFileSizeSignal();
    MachineOptions options;
    if (std::optional<int> code = ParseMachineOptions(argc, argv, options)) return *code;
    // Before anything is made: no output may be one of the game's files.
    if (std::string problem = CheckOutputs(options, GameOwnFiles(options)); !problem.empty()) {
        std::fprintf(stderr, "zelkaroo: %s\n", TerminalSafe(problem).c_str());
        return ExitBadUsage;
    }
    int code = 0;
    // Only a run that records or replays goes through demo code at all.
    bool demo = !options.recordPath.empty() || !options.playDemoPath.empty() ||
                !options.timeDemoPath.empty();
    std::string demoError;
    if (demo && !PrepareDemoRun(options, demoError, code)) {
        std::fprintf(stderr, "%s\n", TerminalSafe(demoError).c_str());
        return code;
    }
    std::unique_ptr<Host> host = ChooseHost(options, window, code);
    if (!host) {
        PlugMachineTap(nullptr);  // the demo plugged for this run goes again
        return code;
    }
    // After the window backend has started, so that its own handlers (if it
    // set any) do not take these signals over.
    CatchSignals();
    code = RunProgram(options, std::move(host), program);
    ReleaseSignals();
    return code;
}
