// SPDX-License-Identifier: MIT
#include "app/run.h"

#include <cstdio>
#include <string>
#include <thread>

#include "app/options.h"
#include "app/outputs.h"
#include "app/submit.h"
#include "demo/demo_run.h"
#include "host/headless/headless.h"
#include "pc/exit_codes.h"
#include "pc/terminal_text.h"

namespace {

std::unique_ptr<Host> ChooseHost(const HostOptions& options, WindowHostFactory window, int& code) {
    if (options.headless) {
        std::string error;
        std::unique_ptr<Host> host = CreateHeadlessHost(options, error);
        if (!host) {
            std::fprintf(stderr, "%s\n", TerminalSafe(error).c_str());
            code = ExitBadUsage;
        }
        return host;
    }
    std::string why;
    std::unique_ptr<Host> host = window ? window(options, why) : nullptr;
    if (!host) {
        if (!why.empty()) why = ": " + TerminalSafe(why);
        std::fprintf(stderr, "zelkaroo: no window could be opened%s (--headless runs without)\n",
                     why.c_str());
        code = ExitNoWindow;
    }
    return host;
}

}  // namespace

int RunMachine(int argc, char** argv, ProgramEntry program, WindowHostFactory window) {
    OpenStandardStreams();
    IgnoreFileSizeSignal();
    Settings settings;
    if (std::optional<int> code = ParseSettings(argc, argv, settings)) return *code;
    MachineOptions& options = settings.machine;
    DemoOptions& demo = settings.demo;
    // Before anything is made: no output may be one of the game's files.
    if (std::string problem = CheckOutputs(settings, GameOwnFiles(options)); !problem.empty()) {
        std::fprintf(stderr, "zelkaroo: %s\n", TerminalSafe(problem).c_str());
        return ExitBadUsage;
    }
    int code = 0;
    // A run sent to a hall of fame is recorded, to a file of its own when the
    // player keeps no demo of it.
    std::string submitDemo;
    if (!settings.submitUrl.empty() && demo.recordPath.empty()) {
        submitDemo = demo.recordPath = MakeSubmitDemoPath();
        if (submitDemo.empty()) {
            std::fprintf(stderr, "zelkaroo: --submit: no temporary file for the run's demo\n");
            return ExitDemoNotWritten;
        }
    }
    struct RemoveAfter {
        const std::string& path;
        ~RemoveAfter() {
            if (!path.empty()) std::remove(path.c_str());
        }
    } removeAfter{submitDemo};
    // Only a run that records or replays goes through demo code at all.
    std::string demoError;
    if (demo.Any() && !PrepareDemoRun(options, demo, demoError, code)) {
        std::fprintf(stderr, "%s\n", TerminalSafe(demoError).c_str());
        return code;
    }
    std::unique_ptr<Host> host = ChooseHost(settings.host, window, code);
    if (!host) {
        PlugMachineTap(nullptr);  // the demo plugged for this run goes again
        return code;
    }
    // After the window backend has started, so that its own handlers (if it
    // set any) do not take these signals over.
    CatchSignals();
    std::unique_ptr<Host> kept;
    code = RunProgram(options, std::move(host), program, &kept);
    if (!kept) {
        ReleaseSignals();
        if (!settings.submitUrl.empty())
            code = SubmitRun(settings.submitUrl, demo.recordPath, code);
        return code;
    }
    // The window shows the farewell until the player has read it; a run for
    // the hall of fame is sent meanwhile, so that its answer is on the
    // terminal while the farewell is, and the player's reading never holds
    // it back. Once the window has gone the send is waited for, as it was
    // without the hold.
    std::thread sender;
    if (!settings.submitUrl.empty())
        sender = std::thread([&settings, &demo, &code] {
            code = SubmitRun(settings.submitUrl, demo.recordPath, code);
        });
    kept->HoldLastScreen();
    kept.reset();
    ReleaseSignals();
    if (sender.joinable()) sender.join();
    return code;
}
