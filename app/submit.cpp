// SPDX-License-Identifier: MIT
// --submit over libcurl (Debian's libcurl4-openssl-dev: https to a server
// behind a TLS proxy, with the system's certificates). On Linux this is a
// module of its own (zelkaroo-submit.so), loaded only when a run is sent,
// so that no other run loads libcurl and the libraries it stands on.
#include "app/submit.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "pc/terminal_text.h"
#include "pc/video/cp437.h"

namespace {

// Posts a run's recorded demo over HTTP and tells the player on the terminal what came of it.
// SubmitRun drives the rest: it turns the given address into the route to post to, loads the demo
// into memory, performs one blocking libcurl request and picks values out of the JSON answer. The
// answer gathers in one string through the write callback. The small readers walk it by a position
// that only moves forward, so keys must be asked for in the order they appear.
constexpr size_t MaxAnswerBytes = 64 * 1024;

// The submission route of the server at `url` (its page, or the route itself).
std::string RunsEndpoint(std::string url) {
    // Query and fragment go first, so that slashes before them are trimmed too: "/board/?x=1"
    // becomes "/board", then "/board/api/runs".
    if (size_t query = url.find_first_of("?#"); query != std::string::npos) url.resize(query);
    while (!url.empty() && url.back() == '/') url.pop_back();
    // The size test must come first: size() - 9 would wrap around for a shorter string.
    if (url.size() >= 9 && url.compare(url.size() - 9, 9, "/api/runs") == 0) return url;
    return url + "/api/runs";
}

std::string PageOf(const std::string& endpoint) {
    // Relies on RunsEndpoint's result, which ends in the nine characters cut here:
    // "/board/api/runs" gives "/board/".
    return endpoint.substr(0, endpoint.size() - 9) + "/";
}

// The server answers in JSON of a known shape; these read one value after
// its key, from `at` on, and move `at` past it.
std::optional<long long> NumberAfter(const std::string& json, const std::string& key, size_t& at) {
    size_t found = json.find("\"" + key + "\":", at);
    if (found == std::string::npos) return std::nullopt;
    // The 3 covers the key's two quotes and the colon, so a value must follow its colon without a
    // space.
    size_t p = found + key.size() + 3;
    size_t end = p;
    // A minus counts only as the first character: "-12," reads as -12.
    while (end < json.size() &&
           (isdigit(static_cast<unsigned char>(json[end])) || (end == p && json[end] == '-')))
        ++end;
    // A value that is no number, such as null, leaves `at` unmoved.
    if (end == p) return std::nullopt;
    at = end;
    return std::stoll(json.substr(p, end - p));
}

std::optional<std::string> StringAfter(const std::string& json, const std::string& key,
                                       size_t& at) {
    size_t found = json.find("\"" + key + "\":\"", at);
    if (found == std::string::npos) return std::nullopt;
    std::string out;
    // The 4 is the key's two quotes, the colon and the value's opening quote.
    for (size_t p = found + key.size() + 4; p < json.size(); ++p) {
        char c = json[p];
        if (c == '"') {
            at = p + 1;
            return out;
        }
        if (c != '\\' || p + 1 >= json.size()) {
            out += c;
            continue;
        }
        char e = json[++p];
        if (e == 'u' && p + 4 < json.size()) {
            unsigned code = 0;
            try {
                code = static_cast<unsigned>(std::stoul(json.substr(p + 1, 4), nullptr, 16));
            } catch (...) {
                return std::nullopt;
            }
            out += Utf8(code);
            p += 4;
        } else {
            // Escaped quotes, backslashes and slashes stand for themselves.
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
    }
    // The answer ended before the closing quote; `at` has not moved.
    return std::nullopt;
}

// "speed 3: 45 DISC; speed 5: 12 (no name)", from the answer's entries.
std::string DescribeEntries(const std::string& json) {
    std::string text;
    size_t at = json.find("\"entries\":");
    if (at == std::string::npos) return text;
    for (;;) {
        // The rank is not shown; finding one only tells that another entry follows. The fields are
        // then read in the order name, score, speed.
        size_t rank = at;
        if (!NumberAfter(json, "rank", rank)) break;
        at = rank;
        std::optional<std::string> name = StringAfter(json, "name", at);
        std::optional<long long> score = NumberAfter(json, "score", at);
        std::optional<long long> speed = NumberAfter(json, "speed", at);
        // An incomplete entry ends the list but keeps those already described.
        if (!name || !score || !speed) break;
        if (!text.empty()) text += "; ";
        text += "speed " + std::to_string(*speed) + ": " + std::to_string(*score) + " " +
                (name->empty() ? "(no name)" : *name);
    }
    return text;
}

// libcurl may call this several times for one answer, a piece each time. Returning fewer bytes
// than it offered makes the transfer fail, so an oversized answer ends in SubmitRun's "could not
// be sent" branch.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* answer = static_cast<std::string*>(user);
    size_t bytes = size * count;
    if (answer->size() + bytes > MaxAnswerBytes) return 0;  // not a board's answer
    answer->append(data, bytes);
    return bytes;
}

bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that did not open fails here; an empty one passes, which is why SubmitRun tests for
    // that itself.
    return in.good() || in.eof();
}

}  // namespace

int SubmitRun(const std::string& url, const std::string& demoPath, int gameCode) {
    const std::string endpoint = RunsEndpoint(url);
    const std::string shown = TerminalSafe(PageOf(endpoint));
    if (gameCode != 0) {
        std::fprintf(stderr,
                     "zelkaroo: the run was not sent to %s: it did not end at the farewell\n",
                     shown.c_str());
        return gameCode;
    }
    std::string demo;
    if (!ReadFile(demoPath, demo) || demo.empty()) {
        std::fprintf(stderr, "zelkaroo: the run was not sent to %s: its demo cannot be read\n",
                     shown.c_str());
        return ExitNotSubmitted;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        std::fprintf(stderr, "zelkaroo: the run was not sent: libcurl did not start\n");
        return ExitNotSubmitted;
    }
    std::string answer;
    char why[CURL_ERROR_SIZE] = "";
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
    headers = curl_slist_append(headers, "Accept: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, endpoint.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so `demo` must stay unchanged until the transfer
    // is over. The explicit size lets the binary data hold zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, demo.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(demo.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "zelkaroo/" ZELKAROO_VERSION);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // RunMachine may call this from a second thread, where libcurl must not use signals for its
    // timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // The server replays the run before it answers: a minute at most.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 90L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, why);
    CURLcode sent = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The list is not copied by libcurl either, so it is freed only after the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Only a failed transfer lands here; an HTTP error status still gives CURLE_OK and is handled
    // below.
    if (sent != CURLE_OK) {
        std::fprintf(stderr, "zelkaroo: the run could not be sent to %s: %s\n", shown.c_str(),
                     TerminalSafe(*why ? why : curl_easy_strerror(sent)).c_str());
        return ExitNotSubmitted;
    }
    size_t at = 0;
    std::optional<long long> run = NumberAfter(answer, "run", at);
    // A success status alone is not enough: a page without a run number counts as a refusal.
    if ((status == 200 || status == 201) && run) {
        std::string entries = DescribeEntries(answer);
        const bool challenge = answer.find("\"challenge\":true") != std::string::npos;
        std::printf("zelkaroo: %s %s (run %lld)%s\n", shown.c_str(),
                    status == 200 ? "already had this run" : "took the run", *run,
                    challenge ? ", in today's challenge too" : "");
        std::printf("zelkaroo: %s\n", entries.empty() ? "no game of it scored, so none is listed"
                                                      : TerminalSafe("listed: " + entries).c_str());
        return gameCode;
    }
    // Back to the start, since finding "run" may have moved the position past "error".
    at = 0;
    std::optional<std::string> error = StringAfter(answer, "error", at);
    std::string reason = error ? *error
                         : status == 413
                             ? "the demo is larger than the server takes"
                             : "it answered " + std::to_string(status) + " without a reason";
    std::fprintf(stderr, "zelkaroo: %s refused the run: %s\n", shown.c_str(),
                 TerminalSafe(reason).c_str());
    return ExitNotSubmitted;
}

#ifdef ZELKAROO_SUBMIT_MODULE_ENTRY
extern "C" __attribute__((visibility("default"))) int ZelkarooSubmitModuleRun(const char* build,
                                                                              const char* url,
                                                                              const char* demoPath,
                                                                              int gameCode) {
    // The negative value tells the loading side that nothing was sent.
    if (std::string(build) != ZELKAROO_MODULE_BUILD) return -1;  // of another build: not run
    return SubmitRun(url, demoPath, gameCode);
}
#endif
