// SPDX-License-Identifier: MIT
#include "board/replay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// Where the replays' scratch folders go: TMPDIR when it is set; otherwise a
// folder in memory (the user's runtime folder, or /dev/shm) when there is
// one, since a folder on a disk is made and removed through the file
// system's journal, and every replay then waits behind each fsync of the
// database (or of anything else on that disk); /tmp at last.
fs::path ScratchBase() {
    auto writable = [](const char* dir) {
        std::error_code error;
        return dir && *dir && fs::is_directory(dir, error) && access(dir, W_OK | X_OK) == 0;
    };
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
    const char* const memory[] = {std::getenv("XDG_RUNTIME_DIR"), "/dev/shm"};
    for (const char* dir : memory)
        if (writable(dir)) return dir;
    return "/tmp";
}

// A scratch folder for one replay, gone with it.
class Scratch {
  public:
    Scratch() {
        static const fs::path base = ScratchBase();
        std::string name = (base / "zelkaroo-board-XXXXXX").string();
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

// Waits for the child to end, at most `seconds`: true with its status, or
// false once it was killed for taking longer. The wait wakes when the child
// ends (its pidfd becomes readable), not on a timer; a kernel without
// pidfds (before 5.3) is asked every 2 ms.
bool WaitFor(pid_t child, unsigned seconds, int& status) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    bool ended = false;
    for (;;) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            ended = true;
            break;
        }
        if (done < 0 && errno != EINTR) {  // not ours to wait for: never taken as a clean end
            status = 127 << 8;
            ended = true;
            break;
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) break;
        if (pidfd >= 0) {
            pollfd ready{pidfd, POLLIN, 0};
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            poll(&ready, 1, static_cast<int>(std::min<decltype(ms)>(ms, 1000)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (pidfd >= 0) close(pidfd);
    if (ended) return true;
    kill(-child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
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
    int status = 0;
    const bool timedOut = !WaitFor(child, limits.wallSeconds, status);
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
