// SPDX-License-Identifier: MIT
// A game played in the real window with the config file's [keys] and [pad]:
// W begins it (the Up arrow no longer does), A turns the worm left and the
// pad's Y button turns it right; Esc and N end the run through the farewell.
// The keys are typed into the X server with xdotool; the pad is one of SDL's
// virtual joysticks, as the gamepad test uses. Run under Xvfb by
// e2e/window_play.sh (skipped anywhere else).
#ifdef ZELKAROO_HAVE_WINDOW

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/common/gamepad.h"
#include "host/sdl/gamepad.h"
#include "host/sdl/window.h"
#include "pc/machine.h"
#include "program/game/game.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Output(const std::string& command) {
    std::string text;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
        pclose(p);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

struct TraceCount {
    int frames = 0, left = 0, right = 0;
};

// The trace's frames of play (frame 0 is the game's set-up, before the start
// prompt), and how many of them read each arrow.
TraceCount ReadTrace(const fs::path& path) {
    TraceCount count;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        if (line.size() < 4 || line.find(",0,") == line.find(',')) continue;
        ++count.frames;
        count.left += line[line.size() - 3] == '1';
        count.right += line.back() == '1';
    }
    return count;
}

class Player {
  public:
    explicit Player(std::string window) : window_(std::move(window)) {}
    // A key held for a moment, as a player presses it.
    void Hold(const char* key, std::chrono::milliseconds time) const {
        EXPECT_EQ(
            std::system(("xdotool windowfocus " + window_ + " 2>/dev/null; xdotool keydown " + key)
                            .c_str()),
            0)
            << key;
        std::this_thread::sleep_for(time);
        EXPECT_EQ(std::system((std::string("xdotool keyup ") + key).c_str()), 0) << key;
    }

  private:
    std::string window_;
};

TEST(WindowPlay, ARemappedKeyAndARemappedPadButtonPlayAGame) {
    if (!std::getenv("ZELKAROO_WINDOW_PLAY")) GTEST_SKIP() << "run by e2e/window_play.sh";
    fs::path dir = fs::temp_directory_path() / ("zelkaroo-window-play-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    MachineOptions options;
    options.dataDir = dir.string();
    options.seed = 3;
    options.tracePath = (dir / "trace.csv").string();
    HostOptions settings;
    settings.keyBindings = {{"Up", "W"}, {"Left", "A"}};
    settings.padBindings = {{"Right", "Y"}};
    std::unique_ptr<Host> host = CreateWindowHost(settings);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(PlugVirtualGamepad());

    std::atomic<bool> finished{false}, forced{false};
    TraceCount before, played;
    std::thread player([&] {
        std::string window = Output(
            "xdotool search --sync --onlyvisible --name '^Zelkaroo$' | "
            "head -n 1");
        Player p(window);
        auto deadline = std::chrono::steady_clock::now() + 60s;
        std::this_thread::sleep_for(6s);  // the console, then the title and the start prompt
        // The Up arrow gave its job to W: it begins nothing now.
        p.Hold("Up", 300ms);
        std::this_thread::sleep_for(1500ms);
        before = ReadTrace(options.tracePath);
        while (ReadTrace(options.tracePath).frames == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            p.Hold("w", 300ms);
            std::this_thread::sleep_for(700ms);
        }
        p.Hold("a", 600ms);                           // the Left arrow's job
        SetVirtualGamepadButton(PadButton::Y, true);  // the right arrow's
        std::this_thread::sleep_for(600ms);
        SetVirtualGamepadButton(PadButton::Y, false);
        std::this_thread::sleep_for(300ms);
        played = ReadTrace(options.tracePath);
        p.Hold("Escape", 300ms);
        std::this_thread::sleep_for(2s);
        p.Hold("n", 300ms);
        while (!finished && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
        if (!finished) {
            forced = true;
            CloseWindowFromOutside();
        }
    });
    int code = RunProgram(options, std::move(host), ZelkarooMain);
    finished = true;
    player.join();
    EXPECT_EQ(before.frames, 0) << "the Up arrow began a game";
    EXPECT_GT(played.frames, 0) << "W did not begin the game";
    EXPECT_GT(played.left, 0) << "A did not turn the worm left";
    EXPECT_GT(played.right, 0) << "the pad's Y did not turn the worm right";
    EXPECT_FALSE(forced) << "Esc and N did not end the run";
    EXPECT_EQ(code, 0);
    // The window's SDL is gone, and its joysticks with it, the virtual pad too.
    fs::remove_all(dir);
}

}  // namespace

#endif  // ZELKAROO_HAVE_WINDOW
