// SPDX-License-Identifier: MIT
// Where the game keeps the player's files when no --dir is given, its config
// file, and where the window's screenshots go: the XDG base and user folders
// of the desktop, and on Windows the folders Windows names for them (the
// roaming application data and the Pictures folder), never the XDG
// variables, which wine passes through from the Unix side.
//
// The lookups are pure functions of a FolderEnvironment, so that every case
// (variables set, unset, relative, no home at all) can be tried in a test;
// CurrentFolderEnvironment reads the real one.
#pragma once

#include <optional>
#include <string>

struct FolderEnvironment {
    std::string xdgDataHome;    // $XDG_DATA_HOME ("" when unset)
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME ("" when unset)
    std::string picturesDir;    // $XDG_PICTURES_DIR ("" when unset)
    std::string home;           // $HOME, else the password database's; "" when neither
                                // (Windows: the user's profile folder)
    // Windows' known folders (SHGetKnownFolderPath), UTF-8; "" elsewhere.
    std::string appData;          // the roaming application data, %APPDATA%
    std::string windowsPictures;  // the user's Pictures folder
};

FolderEnvironment CurrentFolderEnvironment();

// Tests point the player's folders into a scratch folder: from here on
// CurrentFolderEnvironment returns `env` (nullopt: the real one again). The
// override it replaces comes back.
std::optional<FolderEnvironment> OverrideFolderEnvironment(std::optional<FolderEnvironment> env);

// A path from the root (on Windows also from a drive's root, C:\ or C:/);
// the XDG variables count only when they hold one.
bool IsAbsolutePath(const std::string& path);

// The data folder: "." for a headless run (tests and tools stay reproducible
// and read nothing of the player's), else $XDG_DATA_HOME/zelkaroo, or
// ~/.local/share/zelkaroo when XDG_DATA_HOME is unset, empty or relative
// (relative values are to be ignored); on Windows %APPDATA%\Zelkaroo. ""
// when there is no home to put it in.
std::string DefaultDataFolder(const FolderEnvironment& env, bool headless);

// The config file: $XDG_CONFIG_HOME/zelkaroo/zelkaroo.conf, or
// ~/.config/zelkaroo/zelkaroo.conf; on Windows %APPDATA%\Zelkaroo\zelkaroo.conf,
// beside the high scores. "" when there is no home for it.
std::string DefaultConfigFile(const FolderEnvironment& env);

// The config file to read when none is named: DefaultConfigFile of the
// player's folders.
std::string DefaultConfigPath();

// The screenshots' folder: $XDG_PICTURES_DIR/zelkaroo, where the variable
// comes from the environment or from the desktop's user-dirs.dirs file
// (`userDirs`, its text, "" when there is none); the data folder when the
// desktop names no pictures folder. On Windows Pictures\Zelkaroo.
std::string PicturesFolder(const FolderEnvironment& env, const std::string& userDirs,
                           const std::string& dataFolder);

// The text of $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/...), "" when none.
std::string ReadUserDirsFile(const FolderEnvironment& env);

// Makes `path` and any missing parents (new ones private to the player, as
// the XDG folders are). False with `error` set when that fails.
bool MakeFolders(const std::string& path, std::string& error);
