// SPDX-License-Identifier: MIT
#include "board/server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <semaphore>
#include <thread>

#include "board/json.h"
#include "board/rate_limit.h"

namespace {

double NowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Answer(httplib::Response& res, int status, const std::string& json) {
    res.status = status;
    res.set_content(json, "application/json; charset=utf-8");
}

void Refuse(httplib::Response& res, int status, const std::string& reason) {
    Answer(res, status, "{\"error\":" + JsonString(reason) + "}\n");
}

std::string EntriesJson(const std::vector<BoardEntry>& entries) {
    std::string out = "[";
    for (size_t i = 0; i < entries.size(); ++i) {
        const BoardEntry& e = entries[i];
        if (i) out += ",";
        out += "{\"rank\":" + std::to_string(i + 1) + ",\"name\":" + JsonString(Cp437Name(e.name)) +
               ",\"score\":" + std::to_string(e.score) +
               ",\"speed\":" + std::to_string(e.speed + 1) + ",\"date\":" + JsonString(e.date) +
               ",\"run\":" + std::to_string(e.runId) + ",\"game\":" + std::to_string(e.game) +
               ",\"demo\":" + JsonString("/api/runs/" + std::to_string(e.runId) + "/demo") + "}";
    }
    return out + "]";
}

// A name sent with a run, for its games that typed none: what the game's
// name entry takes (at most 11 printable code page 437 characters), ASCII.
std::string SubmittedName(const std::string& text) {
    std::string name;
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e) continue;
        if (name.size() == 11) break;
        name += static_cast<char>(c);
    }
    return name;
}

bool Digits(const std::string& text, size_t maxLength) {
    if (text.empty() || text.size() > maxLength) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsDay(const std::string& day) {
    return day.size() == 10 && Digits(day.substr(0, 4), 4) && day[4] == '-' &&
           Digits(day.substr(5, 2), 2) && day[7] == '-' && Digits(day.substr(8, 2), 2);
}

// The address the limits count: the peer's, or behind a reverse proxy
// (which connects from its own address) the last one the proxy added to
// X-Forwarded-For; what a client put before it is its own word, not trusted.
std::string ClientOf(const httplib::Request& req, bool behindProxy) {
    if (!behindProxy) return req.remote_addr;
    std::string forwarded = req.get_header_value("X-Forwarded-For");
    size_t comma = forwarded.rfind(',');
    std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
    size_t first = last.find_first_not_of(" \t");
    if (first == std::string::npos) return req.remote_addr;
    last = last.substr(first, last.find_last_not_of(" \t") - first + 1);
    return last.size() <= 64 ? last : req.remote_addr;
}

// The address the player's game sends runs to: this server as the client
// reached it (its Host header, and behind a proxy the scheme the proxy says
// it was reached by), or the address it listens on when the Host header is
// missing or is not a plain host name or address with a port.
std::string PublicUrl(const httplib::Request& req, bool behindProxy, const std::string& listenHost,
                      int listenPort) {
    std::string host = req.get_header_value("Host");
    bool plain = !host.empty() && host.size() <= 255;
    for (char c : host)
        plain =
            plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == ':' || c == '[' || c == ']');
    if (!plain) {
        const bool v6 = listenHost.find(':') != std::string::npos;
        host = (v6 ? "[" + listenHost + "]" : listenHost) + ":" + std::to_string(listenPort);
    }
    const bool https = behindProxy && req.get_header_value("X-Forwarded-Proto") == "https";
    return (https ? "https://" : "http://") + host + "/";
}

}  // namespace

std::string Today() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &utc);
    return day;
}

Challenge ChallengeOf(const std::string& day) {
    uint32_t h = 2166136261u;
    for (char c : "zelkaroo challenge " + day) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return {day, h};
}

bool ServeBoard(const BoardSettings& settings, BoardStore& store, const sigset_t& stop) {
    httplib::Server server;
    RateLimit submits(settings.submitsPerMinute / 60.0, settings.submitsPerMinute);
    RateLimit reads(settings.readsPerMinute / 60.0, settings.readsPerMinute);
    std::counting_semaphore<64> replays(static_cast<std::ptrdiff_t>(settings.replaysAtOnce));
    server.set_payload_max_length(settings.maxDemoBytes);
    // An answer goes out in two writes (its head, then its body): with
    // Nagle's algorithm the second waits for the client's delayed ack of the
    // first, 40 ms on every answer after the first on a kept-alive
    // connection (a browser's, a proxy's).
    server.set_tcp_nodelay(true);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);

    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Content-Type-Options", "nosniff");
        // The API answers a page of any origin (a copy of the browser build
        // on another host sends runs here): it takes no cookies and tells
        // nothing that is not public.
        const bool api = req.path.rfind("/api/", 0) == 0;
        if (api) res.set_header("Access-Control-Allow-Origin", "*");
        bool submit = req.method == "POST";
        if (!(submit ? submits : reads).Allow(ClientOf(req, settings.behindProxy), NowSeconds())) {
            res.set_header("Retry-After", submit ? "6" : "1");
            Refuse(res, 429, "too many requests from this address; try again shortly");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (api && req.method == "OPTIONS") {
            res.status = 204;
            res.set_header("Access-Control-Allow-Methods", "GET, POST");
            res.set_header("Access-Control-Allow-Headers", "Content-Type");
            res.set_header("Access-Control-Max-Age", "86400");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The browser build served here sends its runs here, whatever
        // hall of fame (or none) it was built with.
        if (!settings.webDir.empty() && req.path == "/play/zelkaroo-board.js" &&
            (req.method == "GET" || req.method == "HEAD")) {
            res.set_content(
                "// SPDX-License-Identifier: MIT\n"
                "// The hall of fame that serves this page: zelkaroo-board.\n"
                "'use strict';\n"
                "var Zelkaroo = window.Zelkaroo || (window.Zelkaroo = {});\n"
                "Zelkaroo.boardUrl = new URL('/', location.href).href;\n",
                "text/javascript; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Post("/api/runs", [&](const httplib::Request& req, httplib::Response& res) {
        std::vector<uint8_t> demo(req.body.begin(), req.body.end());
        ReplayOutcome outcome;
        {
            replays.acquire();
            outcome = ReplayDemo(demo, settings.limits);
            replays.release();
        }
        if (!outcome.accepted) return Refuse(res, 422, outcome.reason);
        BoardRun run;
        run.demo = std::move(demo);
        run.seed = outcome.seed;
        run.date = Today();
        Challenge today = ChallengeOf(run.date);
        if (outcome.seed == today.seed) run.challengeDay = today.day;
        const std::string given = SubmittedName(req.get_param_value("name"));
        for (size_t i = 0; i < outcome.games.size(); ++i) {
            const GameResult& game = outcome.games[i];
            if (game.score == 0) continue;
            BoardEntry e;
            e.game = static_cast<int>(i + 1);
            e.speed = game.speed;
            e.score = game.score;
            e.name = game.named ? game.name : given;
            run.entries.push_back(e);
        }
        bool existing = false;
        std::string error;
        std::optional<int64_t> id = store.AddRun(run, existing, error);
        if (!id) {
            std::fprintf(stderr, "zelkaroo-board: %s\n", error.c_str());
            return Refuse(res, 503, "the run could not be stored; try again later");
        }
        std::string body =
            "{\"run\":" + std::to_string(*id) + ",\"existing\":" + (existing ? "true" : "false") +
            ",\"challenge\":" + (run.challengeDay.empty() ? "false" : "true") + ",\"entries\":";
        for (BoardEntry& e : run.entries) e.runId = *id, e.date = run.date;
        body += EntriesJson(run.entries) + "}\n";
        Answer(res, existing ? 200 : 201, body);
    });

    server.Get("/api/tables", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string speedText = req.get_param_value("speed");
        if (!Digits(speedText, 2) || std::stoi(speedText) < 1 || std::stoi(speedText) > 10)
            return Refuse(res, 400, "speed is a level from 1 to 10");
        std::string day = req.get_param_value("day");
        if (!day.empty() && !IsDay(day)) return Refuse(res, 400, "day is YYYY-MM-DD");
        std::string error;
        auto entries = store.Table(std::stoi(speedText) - 1, day, 10, error);
        if (!entries) {
            std::fprintf(stderr, "zelkaroo-board: %s\n", error.c_str());
            return Refuse(res, 503, "the tables cannot be read now; try again later");
        }
        Answer(res, 200,
               "{\"speed\":" + speedText + ",\"day\":" + JsonString(day) +
                   ",\"entries\":" + EntriesJson(*entries) + "}\n");
    });

    server.Get(
        R"(/api/runs/(\d{1,18})/demo)", [&](const httplib::Request& req, httplib::Response& res) {
            std::string error;
            auto demo = store.Demo(std::stoll(req.matches[1].str()), error);
            if (!demo) return Refuse(res, 503, "the demo cannot be read now");
            if (demo->empty()) return Refuse(res, 404, "no such run");
            res.set_header("Content-Disposition",
                           "attachment; filename=\"run-" + req.matches[1].str() + ".zdm\"");
            res.set_content(std::string(demo->begin(), demo->end()), "application/octet-stream");
        });

    // The command plays the day's seed and sends the run here after the
    // farewell, which is what puts it in the table of the day.
    int port = settings.port;
    server.Get("/api/challenge", [&](const httplib::Request& req, httplib::Response& res) {
        Challenge today = ChallengeOf(Today());
        const std::string url = PublicUrl(req, settings.behindProxy, settings.host, port);
        Answer(
            res, 200,
            "{\"day\":" + JsonString(today.day) + ",\"seed\":" + std::to_string(today.seed) +
                ",\"submit\":" + JsonString(url) + ",\"command\":" +
                JsonString("zelkaroo --seed " + std::to_string(today.seed) + " --submit " + url) +
                "}\n");
    });

    if (!settings.pageDir.empty()) server.set_mount_point("/", settings.pageDir);
    if (!settings.webDir.empty()) server.set_mount_point("/play", settings.webDir);

    // Port 0 takes any free port (the line below names it).
    bool bound = port == 0 ? (port = server.bind_to_any_port(settings.host)) > 0
                           : server.bind_to_port(settings.host, port);
    if (!bound) {
        std::fprintf(stderr, "zelkaroo-board: cannot listen on %s:%d\n", settings.host.c_str(),
                     settings.port);
        return false;
    }
    const bool v6 = settings.host.find(':') != std::string::npos;
    std::printf("zelkaroo-board: serving http://%s%s%s:%d/\n", v6 ? "[" : "", settings.host.c_str(),
                v6 ? "]" : "", port);
    std::fflush(stdout);
    std::atomic<bool> stopped{false};
    std::thread stopper([&server, &stopped, stop] {
        int number = 0;
        sigwait(&stop, &number);
        stopped = true;
        server.stop();
    });
    bool ok = server.listen_after_bind();
    // Listening ended on its own: the waiting thread is let go with a signal.
    if (!stopped) pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return ok;
}
