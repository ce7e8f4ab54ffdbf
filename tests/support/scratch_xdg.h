// SPDX-License-Identifier: MIT
// The player's folders pointed into a scratch folder for as long as this
// lives: a test that parses a player's command line makes the data folder,
// and may read or write the config file, and none of that may touch the home
// folder of whoever runs the tests (their high scores live there). On POSIX
// through the XDG variables (XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_PICTURES_DIR), as a player sets them; on Windows, whose folders come
// from Windows and not from variables, the lookups are overridden.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/folders.h"

class ScratchXdg {
  public:
    ScratchXdg() {
        std::string name =
            (std::filesystem::temp_directory_path() / "zelkaroo-xdg-XXXXXX").string();
        if (mkdtemp(name.data())) dir_ = name;
#ifdef _WIN32
        FolderEnvironment env;
        env.home = dir_;
        env.appData = dir_ + "\\appdata";
        env.windowsPictures = dir_ + "\\pictures";
        saved_ = OverrideFolderEnvironment(env);
#else
        Keep("XDG_CONFIG_HOME", Config());
        Keep("XDG_DATA_HOME", dir_ + "/data");
        Keep("XDG_PICTURES_DIR", dir_ + "/pictures");
#endif
    }
    ~ScratchXdg() {
#ifdef _WIN32
        OverrideFolderEnvironment(saved_);
#endif
        for (auto& [name, value] : savedVariables_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::filesystem::remove_all(dir_);
    }
    ScratchXdg(const ScratchXdg&) = delete;
    ScratchXdg& operator=(const ScratchXdg&) = delete;

    const std::string& Dir() const {
        return dir_;
    }
    std::string Config() const {
        return dir_ + "/config";
    }

    // Where the game puts each, named as the game names them.
#ifdef _WIN32
    std::string DataFolder() const {
        return dir_ + "\\appdata\\Zelkaroo";
    }
    std::string ConfigFile() const {
        return DataFolder() + "\\zelkaroo.conf";
    }
    std::string PicturesFolder() const {
        return dir_ + "\\pictures\\Zelkaroo";
    }
#else
    std::string DataFolder() const {
        return dir_ + "/data/zelkaroo";
    }
    std::string ConfigFile() const {
        return Config() + "/zelkaroo/zelkaroo.conf";
    }
    std::string PicturesFolder() const {
        return dir_ + "/pictures/zelkaroo";
    }
#endif

  private:
    void Keep(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        savedVariables_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::string dir_;
    std::optional<FolderEnvironment> saved_;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedVariables_;
};
