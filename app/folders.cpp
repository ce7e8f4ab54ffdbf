// SPDX-License-Identifier: MIT
// The XDG folders of the player's desktop, or Windows' own (see folders.h).
#include "app/folders.h"

#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
// clang-format off
#include <windows.h>  // before the shell's headers, which need its macros
#include <direct.h>
#include <shlobj.h>
// clang-format on
#else
#include <pwd.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// Works out where the player's data, config file and screenshots belong, and makes those folders
// on request. CurrentFolderEnvironment gathers the inputs into a FolderEnvironment, the lookups
// choose a path from it, and MakeFolders creates what is missing. PicturesFolder also needs the
// text that ReadUserDirsFile returns. This variable is the one piece of shared state: while it
// holds a value, that value replaces the real environment entirely. No lock guards it, so it must
// not be swapped while another thread reads it.
std::optional<FolderEnvironment> Overridden;

#ifndef _WIN32
std::string Variable(const char* name) {
    // getenv gives null for an unset variable, which a std::string must not be built from; unset
    // and empty thus look the same to the lookups.
    const char* value = std::getenv(name);
    return value ? value : "";
}
#endif

// Windows takes either slash between folders (and gives a backslash in
// %USERPROFILE% and in its own paths).
bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// A drive on Windows: "C:", the start of C:\Users\ann.
bool IsDrive(const std::string& part) {
#ifdef _WIN32
    return part.size() == 2 && std::isalpha(static_cast<unsigned char>(part[0])) && part[1] == ':';
#else
    (void)part;
    return false;
#endif
}

std::string Join(const std::string& folder, const char* name) {
    // A root such as / already ends in a separator, and adding another would give //name. An empty
    // folder would give /name, a path at the root, so the callers test for a usable folder first.
    if (!folder.empty() && IsSeparator(folder.back())) return folder + name;
#ifdef _WIN32
    return folder + "\\" + name;
#else
    return folder + "/" + name;
#endif
}

#ifdef _WIN32
// A known folder of the user's, in UTF-8 (as every path of the program is);
// "" when Windows has none.
std::string KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR wide = nullptr;
    std::string path;
    if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &wide) == S_OK) {
        // The length of -1 makes the size count the terminating zero: C:\Users\ann has 12
        // characters and gives 13. A size of 1 is an empty path and 0 a failure, and both leave
        // path empty.
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        if (size > 1) {
            path.resize(static_cast<size_t>(size));
            WideCharToMultiByte(CP_UTF8, 0, wide, -1, path.data(), size, nullptr, nullptr);
            path.pop_back();  // the terminating zero
        }
    }
    // The shell's buffer is to be freed whether or not the call succeeded; a null pointer is
    // allowed here.
    CoTaskMemFree(wide);
    return path;
}
#endif

#ifndef _WIN32
// XDG_PICTURES_DIR from user-dirs.dirs: a line XDG_PICTURES_DIR="$HOME/Pictures"
// or XDG_PICTURES_DIR="/abs/path"; "" when it is missing or malformed.
std::string PicturesFromUserDirs(const std::string& text, const std::string& home) {
    std::istringstream lines(text);
    std::string line, found;
    constexpr std::string_view key = "XDG_PICTURES_DIR=\"";
    while (std::getline(lines, line)) {
        // The key includes the opening quote, so a line needs at least one character more;
        // otherwise that quote would also pass for the closing one.
        if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.starts_with("$HOME")) {
            // Without a home, $HOME/Pictures would shrink to /Pictures and pass the test for an
            // absolute path.
            if (home.empty()) continue;
            value = home + value.substr(5);
        }
        // A later valid line replaces an earlier one, while a relative value leaves the earlier
        // one standing.
        if (IsAbsolutePath(value)) found = value;
    }
    return found;
}

std::string TrimSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}
#endif

}  // namespace

bool IsAbsolutePath(const std::string& path) {
    // The drive must be followed by a separator: C:\games passes, but C:games depends on that
    // drive's current folder and does not.
    if (path.size() >= 3 && IsDrive(path.substr(0, 2)) && IsSeparator(path[2])) return true;
    return !path.empty() && IsSeparator(path[0]);
}

FolderEnvironment CurrentFolderEnvironment() {
    if (Overridden) return *Overridden;
    FolderEnvironment env;
#ifdef _WIN32
    env.home = KnownFolder(FOLDERID_Profile);
    env.appData = KnownFolder(FOLDERID_RoamingAppData);
    env.windowsPictures = KnownFolder(FOLDERID_Pictures);
#else
    env.xdgDataHome = Variable("XDG_DATA_HOME");
    env.xdgConfigHome = Variable("XDG_CONFIG_HOME");
    env.picturesDir = Variable("XDG_PICTURES_DIR");
    env.home = Variable("HOME");
    if (env.home.empty()) {
        // The entry belongs to the C library and a later call may overwrite it, so the folder is
        // copied out at once.
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
            env.home = entry->pw_dir;
    }
#endif
    return env;
}

std::optional<FolderEnvironment> OverrideFolderEnvironment(std::optional<FolderEnvironment> env) {
    // After the swap env holds the previous override; passing the returned value back in restores
    // it.
    std::swap(Overridden, env);
    return env;
}

std::string DefaultDataFolder(const FolderEnvironment& env, bool headless) {
    if (headless) return ".";
#ifdef _WIN32
    return IsAbsolutePath(env.appData) ? Join(env.appData, "Zelkaroo") : "";
#else
    if (IsAbsolutePath(env.xdgDataHome)) return Join(env.xdgDataHome, "zelkaroo");
    if (IsAbsolutePath(env.home)) return Join(env.home, ".local/share/zelkaroo");
    return "";
#endif
}

std::string DefaultConfigFile(const FolderEnvironment& env) {
#ifdef _WIN32
    return IsAbsolutePath(env.appData) ? Join(Join(env.appData, "Zelkaroo"), "zelkaroo.conf") : "";
#else
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory
    // rules say.
    if (IsAbsolutePath(env.xdgConfigHome)) return Join(env.xdgConfigHome, "zelkaroo/zelkaroo.conf");
    if (!env.home.empty()) return Join(env.home, ".config/zelkaroo/zelkaroo.conf");
    return "";
#endif
}

std::string DefaultConfigPath() {
    return DefaultConfigFile(CurrentFolderEnvironment());
}

std::string PicturesFolder(const FolderEnvironment& env, const std::string& userDirs,
                           const std::string& dataFolder) {
#ifdef _WIN32
    (void)userDirs;
    return IsAbsolutePath(env.windowsPictures) ? Join(env.windowsPictures, "Zelkaroo") : dataFolder;
#else
    std::string pictures = env.picturesDir;
    // A relative variable counts as unset, and the file is tried next. With home /home/ann, a file
    // value of $HOME/ becomes /home/ann/, which equals the home folder once trimmed, so the data
    // folder is used.
    if (!IsAbsolutePath(pictures)) pictures = PicturesFromUserDirs(userDirs, env.home);
    // xdg-user-dirs disables a folder by pointing it at the home folder itself.
    if (!IsAbsolutePath(pictures) || TrimSlashes(pictures) == TrimSlashes(env.home))
        return dataFolder;
    return Join(pictures, "zelkaroo");
#endif
}

std::string ReadUserDirsFile(const FolderEnvironment& env) {
    std::string config = env.xdgConfigHome;
    if (!IsAbsolutePath(config)) {
        if (!IsAbsolutePath(env.home)) return "";
        config = Join(env.home, ".config");
    }
    std::ifstream in(Join(config, "user-dirs.dirs"));
    if (!in) return "";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool MakeFolders(const std::string& path, std::string& error) {
    struct stat st;
    // Each pass that reaches a separator or the end handles one longer prefix: /a/b gives /a, then
    // /a/b. Starting at 1 keeps a leading slash from yielding an empty part, and an empty path
    // succeeds with nothing made.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && !IsSeparator(path[at])) continue;
        std::string part = path.substr(0, at);
        if (IsDrive(part)) continue;
        if (stat(part.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            error = part + ": not a folder";
            return false;
        }
#ifdef _WIN32
        const int made = _mkdir(part.c_str());
#else
        const int made = mkdir(part.c_str(), 0700);
#endif
        // Another process may make the folder between stat and this call, so EEXIST is no failure.
        // On a real one, the parents already made stay.
        if (made != 0 && errno != EEXIST) {
            error = part + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}
