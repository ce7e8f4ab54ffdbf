// SPDX-License-Identifier: MIT
// Setting keys in the text of an INI file, line by line.
#include "host/common/config_edit.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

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

bool Same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The section a header line opens, or false for any other line; the name is
// what lies between [ and ], as inih reads it.
bool SectionOf(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (!line.starts_with('[')) return false;
    size_t end = line.find(']');
    if (end == std::string_view::npos) return false;
    name = line.substr(1, end - 1);
    return true;
}

// Where the value of a KEY = VALUE line starts and ends (before a " ;"
// comment), or false.
bool ValueSpan(std::string_view line, std::string_view& key, size_t& from, size_t& to) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == '#' || t.front() == ';' || t.front() == '[') return false;
    size_t eq = line.find_first_of("=:");
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(0, eq));
    from = eq + 1;
    while (from < line.size() && Space(line[from])) ++from;
    to = line.size();
    for (size_t i = from; i < to; ++i) {
        if (line[i] == ';' && i > from && Space(line[i - 1])) {
            to = i;
            break;
        }
    }
    while (to > from && Space(line[to - 1])) --to;
    return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

std::string SetValue(const std::string& line, size_t from, size_t to, const std::string& value) {
    std::string rest = line.substr(to);
    // "key =" with nothing after it: a space before the new value.
    std::string head = line.substr(0, from);
    if (!head.empty() && !Space(head.back())) head += ' ';
    if (!rest.empty() && !Space(rest.front())) rest = " " + rest;
    return head + value + rest;
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// A file the window creates starts with where to find the rest.
constexpr const char* NewFileHeader =
    "# Zelkaroo's settings. The window keeps its place here when the game ends;\n"
    "# every other key, with what it does, is in the output of\n"
    "# zelkaroo --print-config.\n";

}  // namespace

std::string SetConfigKeys(std::string_view text, std::string_view section, const ConfigKeys& keys) {
    std::vector<std::string> lines = SplitLines(text);
    std::vector<bool> done(keys.size(), false);
    bool crlf = text.find("\r\n") != std::string_view::npos;
    std::string inSection;
    bool inside = false;
    size_t insertAt = std::string::npos;  // after the section's last non-blank line
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string_view name, line = lines[n];
        if (n == 0 && line.starts_with(ByteOrderMark)) line.remove_prefix(ByteOrderMark.size());
        if (SectionOf(line, name)) {
            inside = Same(name, section);
            if (inside) insertAt = n + 1;
            continue;
        }
        if (!inside) continue;
        if (!Trim(lines[n]).empty()) insertAt = n + 1;
        std::string_view key;
        size_t from = 0, to = 0;
        if (!ValueSpan(lines[n], key, from, to)) continue;
        for (size_t k = 0; k < keys.size(); ++k) {
            if (!Same(key, keys[k].first)) continue;
            lines[n] = SetValue(lines[n], from, to, keys[k].second);
            done[k] = true;
        }
    }
    std::vector<std::string> added;
    for (size_t k = 0; k < keys.size(); ++k)
        if (!done[k]) added.push_back(keys[k].first + " = " + keys[k].second + (crlf ? "\r" : ""));
    if (!added.empty()) {
        if (insertAt == std::string::npos) {
            if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back(crlf ? "\r" : "");
            lines.push_back("[" + std::string(section) + "]" + (crlf ? "\r" : ""));
            insertAt = lines.size();
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(),
                     added.end());
    }
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

bool WriteConfigKeys(const std::string& path, std::string_view section, const ConfigKeys& keys,
                     std::string& why) {
    namespace fs = std::filesystem;
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        } else if (errno != ENOENT) {
            why = std::strerror(errno);
            return false;
        } else {
            text = NewFileHeader;
        }
    }
    std::error_code error;
    fs::path file(path);
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
    std::string temporary = path + ".new";
    std::string updated = SetConfigKeys(text, section, keys);
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(updated.data(), 1, updated.size(), f) == updated.size();
    if (std::fclose(f) != 0) ok = false;
    if (!ok) why = std::strerror(errno);
    if (ok) {
        // Over the old file in one step (std::rename refuses that on Windows).
        fs::rename(temporary, path, error);
        if (error) {
            why = error.message();
            ok = false;
        }
    }
    if (!ok) std::remove(temporary.c_str());
    return ok;
}
