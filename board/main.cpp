// SPDX-License-Identifier: MIT
// zelkaroo-board: a hall of fame that lists only what the game itself
// scored. Each submitted demo is replayed by the game before its games are
// listed.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "board/server.h"
#include "board/store.h"

namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset, so the search goes on to the next choice. With neither
// variable usable the result is a relative path, which depends on the folder the program is
// started from. Nothing is created here.
std::string DefaultDataDir() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/zelkaroo-board";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/zelkaroo-board";
    return "zelkaroo-board";
}

// The game beside this program (a build folder, an installed /usr/games).
std::string DefaultGame() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    for (const char* name : {"zelkaroo"}) {
        fs::path beside = self.parent_path() / name;
        // If the link cannot be read, self is empty and beside shrinks to the bare name, which
        // would match a file in the current folder; testing error first rules that out.
        if (!error && fs::exists(beside)) return beside.string();
    }
    return "/usr/games/zelkaroo";
}

// Splits at the last colon, so an IPv6 address keeps its own: "[::1]:8090" splits at index 5 into
// "[::1]" and 8090, and the brackets then come off to give "::1". On false, host is untouched but
// port may already hold a rejected number.
bool SplitListen(const std::string& text, std::string& host, int& port) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    try {
        size_t used = 0;
        port = std::stoi(text.substr(colon + 1), &used);
        // stoi stops quietly at the first character that is no digit, so the count it used must
        // cover all the text after the colon: "80x" uses 2 of 3 and is refused. Port 0 passes.
        if (used != text.size() - colon - 1 || port < 0 || port > 65535) return false;
    } catch (...) {
        return false;
    }
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"zelkaroo-board: a hall of fame of replayed, proven Zelkaroo scores"};
    BoardSettings settings;
    std::string listen = "127.0.0.1:8090", database, dataDir = DefaultDataDir();
    // Set before parsing, because an option that is not given leaves its bound variable as it was.
    settings.limits.game = DefaultGame();
    app.add_option("--listen", listen, "Address and port to serve on (127.0.0.1:8090)")
        ->type_name("ADDRESS:PORT");
    app.add_option("--data", dataDir, "Folder of the SQLite database")->type_name("DIR");
    app.add_option("--database", database,
                   "postgresql://... for PostgreSQL, or the SQLite file (DIR/board.sqlite)")
        ->type_name("URL|FILE");
    app.add_option("--game", settings.limits.game, "The game that replays the demos")
        ->type_name("PROGRAM");
    app.add_option("--page", settings.pageDir, "Folder of the table page")->type_name("DIR");
    app.add_option("--web", settings.webDir, "The browser build, served under /play/")
        ->type_name("DIR");
    app.add_option("--max-demo", settings.maxDemoBytes, "Largest demo taken, in bytes")
        ->check(CLI::Range(size_t{64}, size_t{64} << 20));
    app.add_option("--replays", settings.replaysAtOnce, "Replays at once")
        ->check(CLI::Range(1u, 64u));
    app.add_option("--submits-per-minute", settings.submitsPerMinute,
                   "Submissions a client address may send a minute")
        ->check(CLI::Range(1.0, 100000.0));
    app.add_option("--replay-seconds", settings.limits.wallSeconds,
                   "Wall-clock time a replay may take")
        ->check(CLI::Range(1u, 3600u));
    CLI11_PARSE(app, argc, argv);
    if (!SplitListen(listen, settings.host, settings.port)) {
        std::fprintf(stderr, "zelkaroo-board: --listen takes ADDRESS:PORT, not %s\n",
                     listen.c_str());
        return 64;
    }
    if (settings.pageDir.empty()) settings.pageDir = ZELKAROO_BOARD_PAGE;
    // The data folder matters only here: with --database given, --data is not used and no folder
    // is made.
    if (database.empty()) {
        std::error_code error;
        fs::create_directories(dataDir, error);
        database = (fs::path(dataDir) / "board.sqlite").string();
    }
    std::string error;
    std::unique_ptr<BoardStore> store = OpenBoardStore(database, error);
    if (!store || !store->Migrate(error)) {
        std::fprintf(stderr, "zelkaroo-board: %s\n", error.c_str());
        return 69;
    }
    // SIGINT and SIGTERM end the server: a thread of its own waits for them
    // (the server's threads never see them).
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // New threads inherit the signal mask of their creator, so the block has to be in place before
    // ServeBoard runs.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    return ServeBoard(settings, *store, stop) ? 0 : 69;
}
