// SPDX-License-Identifier: MIT
// No test reads or writes the config file, the high scores or the pictures
// of the user who runs them. On POSIX CTest points the XDG variables into
// the build (tests/CMakeLists.txt); Windows takes its folders from Windows,
// so there the whole test program gets folders in the build instead, before
// the first test (a test that needs a fresh one makes a ScratchXdg).
#ifdef _WIN32
#include "app/folders.h"

namespace {

[[maybe_unused]] const bool InTheBuild = [] {
    FolderEnvironment env;
    env.home = ZELKAROO_BINARY_DIR "/test-home";
    env.appData = ZELKAROO_BINARY_DIR "/test-appdata";
    env.windowsPictures = ZELKAROO_BINARY_DIR "/test-pictures";
    OverrideFolderEnvironment(env);
    return true;
}();

}  // namespace
#endif
