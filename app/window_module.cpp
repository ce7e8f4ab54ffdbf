// SPDX-License-Identifier: MIT
// The window from its module, zelkaroo-window.so.
#include <chrono>

#include "app/modules.h"
#include "host/sdl/window.h"

namespace {

// The game's start, for the window's start-up timing: taken with the
// program's static data, as the window would have taken it linked in.
const WindowProgramStart ProgramStart = [] {
    using namespace std::chrono;
    WindowProgramStart start;
    start.steadyNs = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    start.systemNs = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    start.wallClockNs = WallClockNs();
    return start;
}();

}  // namespace

std::unique_ptr<Host> LoadWindowHost(const HostOptions& options, std::string& why) {
    auto entry = reinterpret_cast<WindowModuleEntry>(
        GameModuleEntry("zelkaroo-window.so", ZELKAROO_WINDOW_MODULE_ENTRY, why));
    if (!entry) return nullptr;
    char refused[200] = "";
    const std::string build = WindowModuleBuild();
    Host* host = entry(build.c_str(), &options, &ProgramStart, refused);
    if (!host && *refused) why = std::string("zelkaroo-window.so: ") + refused;
    // cppcheck-suppress returnDanglingLifetime ; the window keeps nothing of the build's name
    return std::unique_ptr<Host>(host);
}
