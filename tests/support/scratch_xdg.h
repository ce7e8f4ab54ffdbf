// SPDX-License-Identifier: MIT
// The player's folders (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_PICTURES_DIR)
// pointed into a scratch folder for as long as this lives: a test that parses
// a player's command line makes the data folder, and may read or write the
// config file, and none of that may touch the home folder of whoever runs the
// tests (their high scores live there).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ScratchXdg {
  public:
    ScratchXdg() {
        std::string name =
            (std::filesystem::temp_directory_path() / "zelkaroo-xdg-XXXXXX").string();
        if (mkdtemp(name.data())) dir_ = name;
        Keep("XDG_CONFIG_HOME", Config());
        Keep("XDG_DATA_HOME", dir_ + "/data");
        Keep("XDG_PICTURES_DIR", dir_ + "/pictures");
    }
    ~ScratchXdg() {
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::filesystem::remove_all(dir_);
    }
    ScratchXdg(const ScratchXdg&) = delete;
    ScratchXdg& operator=(const ScratchXdg&) = delete;

    const std::string& Dir() const { return dir_; }
    std::string Config() const { return dir_ + "/config"; }

  private:
    void Keep(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::string dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
