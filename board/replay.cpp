// SPDX-License-Identifier: MIT
#include "board/replay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "demo/demo.h"
#include "pc/host_file.h"

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
#define ZELKAROO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELKAROO_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZELKAROO_ADDRESS_SANITIZER
#define ZELKAROO_ADDRESS_SANITIZER 0
#endif

namespace {

// A scratch folder for one replay, gone with it.
class Scratch {
  public:
    Scratch() {
        std::string name = (fs::temp_directory_path() / "zelkaroo-board-XXXXXX").string();
        if (mkdtemp(name.data())) dir_ = name;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& Dir() const { return dir_; }

  private:
    std::string dir_;
};

// What the replay wrote, or nothing when it wrote no such file.
std::string ReadAll(const std::string& path) {
    std::string bytes, error;
    return ReadHostFile(path, 1u << 20, bytes, error) ? bytes : std::string();
}

// The game's last line on stderr, as its one-line reason (without the
// server's own name for the file).
std::string LastLine(std::string text, const std::string& demoPath) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t at = text.rfind('\n');
    std::string line = at == std::string::npos ? text : text.substr(at + 1);
    if (line.rfind("zelkaroo: ", 0) == 0) line = line.substr(10);
    if (line.rfind(demoPath + ": ", 0) == 0) line = "the demo: " + line.substr(demoPath.size() + 2);
    return line.empty() ? "the replay ended without a word" : line;
}

void LimitChild(const ReplayLimits& limits) {
    auto set = [](int resource, rlim_t value) {
        rlimit limit{value, value};
        setrlimit(resource, &limit);
    };
    set(RLIMIT_CPU, limits.cpuSeconds);
#if !ZELKAROO_ADDRESS_SANITIZER
    // (A game built with AddressSanitizer maps terabytes of shadow memory
    // at start: that build replays without this limit.)
    set(RLIMIT_AS, limits.memoryBytes);
#endif
    set(RLIMIT_FSIZE, 64u << 20);
    set(RLIMIT_NOFILE, 64);
    set(RLIMIT_CORE, 0);
}

}  // namespace

ReplayOutcome ReplayDemo(const std::vector<uint8_t>& demo, const ReplayLimits& limits) {
    ReplayOutcome out;
    std::string error;
    std::optional<Demo> parsed = DecodeDemo(demo, error);
    if (!parsed) {
        out.reason = "not a demo this server can replay: " + error;
        return out;
    }
    if (parsed->finalTimeUs > limits.maxMachineTimeUs || parsed->finalPoll > limits.maxPolls) {
        out.reason = "the run is longer than this server replays";
        return out;
    }
    out.seed = parsed->seed;
    Scratch scratch;
    if (scratch.Dir().empty()) {
        out.reason = "the server has no scratch folder";
        return out;
    }
    const std::string demoPath = scratch.Dir() + "/run.zdm";
    const std::string resultsPath = scratch.Dir() + "/results.txt";
    const std::string errPath = scratch.Dir() + "/stderr.txt";
    const std::string dataDir = scratch.Dir() + "/data";
    fs::create_directory(dataDir);
    {
        std::ofstream file(demoPath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(demo.data()),
                   static_cast<std::streamsize>(demo.size()));
        if (!file) {
            out.reason = "the server could not keep the demo for its replay";
            return out;
        }
    }
    pid_t child = fork();
    if (child < 0) {
        out.reason = "the server could not start a replay";
        return out;
    }
    if (child == 0) {
        setpgid(0, 0);
        LimitChild(limits);
        int null = open("/dev/null", O_RDWR);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
        }
        if (err >= 0) dup2(err, STDERR_FILENO);
        // The game's environment alone: no display, no player's folders.
        const char* env[] = {"PATH=/usr/bin:/bin", "LC_ALL=C", "NO_COLOR=1", nullptr};
        execle(limits.game.c_str(), "zelkaroo", "--headless", "--no-config", "--dir",
               dataDir.c_str(), "--playdemo", demoPath.c_str(), "--results", resultsPath.c_str(),
               static_cast<char*>(nullptr), env);
        _exit(127);
    }
    setpgid(child, child);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(limits.wallSeconds);
    int status = 0;
    bool timedOut = false;
    for (;;) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (timedOut) {
        out.reason = "the replay took longer than this server allows";
        return out;
    }
    if (WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        out.reason = sig == SIGXCPU || sig == SIGKILL ? "the replay went over its budget"
                                                      : "the replay was stopped by a signal";
        return out;
    }
    const int code = WEXITSTATUS(status);
    if (code == 127) {
        out.reason = "the server cannot start the game";
        return out;
    }
    if (code != parsed->exitCode) {
        out.reason = LastLine(ReadAll(errPath), demoPath);
        return out;
    }
    if (!ParseResults(ReadAll(resultsPath), out.games)) {
        out.reason = "the replay did not say what its games scored";
        return out;
    }
    out.accepted = true;
    return out;
}
