// SPDX-License-Identifier: MIT
// --submit's sending from its module, zelkaroo-submit.so (libcurl).
#include <cstdio>
#include <string>

#include "app/modules.h"
#include "app/submit.h"
#include "pc/terminal_text.h"

// Hands the run to a sender loaded at run time, passing plain C strings and this build's name. A
// missing entry or a negative result becomes a message and a failure code.
int SubmitRun(const std::string& url, const std::string& demoPath, int gameCode) {
    using Entry = int (*)(const char* build, const char* url, const char* demoPath, int gameCode);
    std::string why;
    auto entry = reinterpret_cast<Entry>(
        GameModuleEntry("zelkaroo-submit.so", "ZelkarooSubmitModuleRun", why));
    int code = entry ? entry(ZELKAROO_MODULE_BUILD, url.c_str(), demoPath.c_str(), gameCode) : -1;
    if (code >= 0) return code;
    if (why.empty()) why = "zelkaroo-submit.so is of another build than the game";
    std::fprintf(stderr, "zelkaroo: the run was not sent: %s\n", TerminalSafe(why).c_str());
    // The game's own failure code takes precedence over the failed sending.
    return gameCode != 0 ? gameCode : ExitNotSubmitted;
}
