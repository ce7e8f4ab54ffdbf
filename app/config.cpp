// SPDX-License-Identifier: MIT
// Reading the config file with inih. inih reads through our line reader, so
// that each of its calls of the handler is known to belong to one line of
// the file (inih itself would give only the first bad line's number), lines
// are taken as a person wrote them (an indented line is a line of its own,
// not the continuation of the one above), and an overlong line is refused
// whole instead of being cut into pieces.
#include "app/config.h"

#include <ini.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/folders.h"

namespace {

// White space as inih sees it (isspace in the C locale): a line that began
// with any of it would be taken as the continuation of the one before.
bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && Space(s.front())) s.remove_prefix(1);
    while (!s.empty() && Space(s.back())) s.remove_suffix(1);
    return s;
}

struct Reading {
    std::string_view rest;  // the text not yet read
    const std::string* fileName = nullptr;
    ConfigText* out = nullptr;
    int line = 0;
    std::string_view current;  // the line inih has now, trimmed
    bool handled = false;      // inih called the handler for it
    bool refused = false;      // the line was refused before inih saw it

    void Problem(int at, const std::string& why) {
        out->problems.push_back(*fileName + ":" + std::to_string(at) + ": " + why);
    }

    // After inih has had the current line: was it a comment, a section
    // header or a KEY = VALUE?
    void CheckCurrent() {
        if (line == 0 || handled || refused) return;
        std::string_view t = current;
        if (line == 1 && t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);
        if (t.empty() || t.front() == '#' || t.front() == ';') return;
        if (t.front() == '[') {
            if (t.find(']') == std::string_view::npos) Problem(line, "a section name ends with ]");
            return;
        }
        Problem(line, "expected KEY = VALUE, a [section] or a # comment");
    }
};

extern "C" char* ReadLine(char* buffer, int size, void* stream) {
    auto* r = static_cast<Reading*>(stream);
    r->CheckCurrent();
    if (r->rest.empty()) return nullptr;
    size_t end = r->rest.find('\n');
    std::string_view line = r->rest.substr(0, end);
    r->rest = end == std::string_view::npos ? std::string_view{} : r->rest.substr(end + 1);
    ++r->line;
    r->handled = false;
    r->refused = false;
    r->current = Trim(line);
    std::string_view give = r->current;
    size_t longest = std::min(MaxConfigLine, static_cast<size_t>(std::max(size, 2) - 2));
    bool nul = give.find('\0') != std::string_view::npos;
    if (give.size() > longest || nul) {
        r->Problem(r->line, nul ? "a NUL byte in the line"
                                : "longer than " + std::to_string(longest) + " characters");
        r->refused = true;
        give = {};
    }
    if (!give.empty()) std::memcpy(buffer, give.data(), give.size());
    buffer[give.size()] = '\n';
    buffer[give.size() + 1] = '\0';
    return buffer;
}

extern "C" int OnPair(void* user, const char* section, const char* name, const char* value) {
    auto* r = static_cast<Reading*>(user);
    r->handled = true;
    if (*name == '\0') {
        r->Problem(r->line, "a value without a key");
        return 1;
    }
    r->out->lines.push_back(ConfigLine{section, name, std::string(Trim(value)), r->line});
    return 1;
}

}  // namespace

ConfigText ParseConfigText(std::string_view text, const std::string& fileName) {
    ConfigText out;
    Reading r;
    r.rest = text;
    r.fileName = &fileName;
    r.out = &out;
    int first = ini_parse_stream(ReadLine, &r, OnPair, &r);
    // inih's own verdict, should it see a fault the line check does not.
    if (first > 0) {
        std::string prefix = fileName + ":" + std::to_string(first) + ": ";
        bool known = false;
        for (const std::string& p : out.problems) known |= p.starts_with(prefix);
        if (!known) r.Problem(first, "not understood");
    }
    return out;
}

bool ReadConfigFile(const std::string& path, ConfigText& out, bool& missing, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    missing = false;
    if (!in) {
        missing = errno == ENOENT;
        why = std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = ParseConfigText(text.str(), path);
    return true;
}

std::string DefaultConfigPath() {
    return DefaultConfigFile(CurrentFolderEnvironment());
}
