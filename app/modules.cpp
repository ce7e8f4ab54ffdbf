// SPDX-License-Identifier: MIT
#include "app/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The folder of the running program, through /proc (the name it was started
// by may be anything).
fs::path ProgramFolder() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    self[length] = '\0';
    return fs::path(self).parent_path();
}

}  // namespace

void* GameModuleEntry(const char* file, const char* entry, std::string& why) {
    const fs::path folder = ProgramFolder();
    // Beside the program in a build folder; installed, in the game's own
    // library folder (ZELKAROO_MODULE_DIR, relative to the program's).
    fs::path path = folder / file;
    std::error_code error;
    if (!fs::exists(path, error)) path = (folder / ZELKAROO_MODULE_DIR / file).lexically_normal();
    // (A module stays loaded: its code runs until the end.)
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* said = dlerror();
        why = said ? said : path.string() + ": cannot be loaded";
        return nullptr;
    }
    void* found = dlsym(module, entry);
    if (!found) why = path.string() + ": not a module of this game";
    return found;
}
