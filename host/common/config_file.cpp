// SPDX-License-Identifier: MIT
// The config file's format (see config_file.h). inih reads through our line
// reader, so that each of its calls of the handler is known to belong to one
// line of the file (inih itself would give only the first bad line's
// number), lines are taken as a person wrote them (an indented line is a
// line of its own, not the continuation of the one above), and an overlong
// line is refused whole instead of being cut into pieces. The write-back
// reads the lines by the same rules: what the reader takes as a key's value
// is what the writer replaces.
#include "host/common/config_file.h"

#include <ini.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "pc/host_file.h"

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

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Where a comment begins in a line: a # or ; at its start or after white
// space ("Left = A, Left  # A turns left too"); the line's end when none.
// One rule for the reader and the writer, so that what one takes as a
// key's value is what the other replaces.
size_t CommentStart(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i)
        if ((line[i] == '#' || line[i] == ';') && (i == 0 || Space(line[i - 1]))) return i;
    return line.size();
}

// A line without its comment and the white space around it.
std::string_view Code(std::string_view line) {
    return Trim(line.substr(0, CommentStart(line)));
}

// --- Reading ------------------------------------------------------------------

struct Reading {
    std::string_view rest;  // the text not yet read
    const std::string* fileName = nullptr;
    ConfigText* out = nullptr;
    int line = 0;
    std::string_view current;  // the line inih has now, without its comment
    bool handled = false;      // inih called the handler for it
    bool refused = false;      // the line was refused before inih saw it
    // The value of a line too long for inih's buffer: inih is given only the
    // key and its =, and the value is taken from here.
    std::optional<std::string_view> longValue;

    void Problem(int at, const std::string& why) {
        out->problems.push_back(*fileName + ":" + std::to_string(at) + ": " + why);
    }

    // After inih has had the current line: was it a comment, a section
    // header or a KEY = VALUE?
    void CheckCurrent() {
        if (line == 0 || handled || refused || current.empty()) return;
        if (current.front() == '[') {
            if (current.find(']') == std::string_view::npos)
                Problem(line, "a section name ends with ]");
            return;
        }
        Problem(line, "expected KEY = VALUE, a [section] or a # comment");
    }

    // What inih is given of the current line, within its buffer of `room`
    // characters.
    std::string_view ForInih(size_t room) {
        std::string_view give = current;
        if (give.size() <= room) return give;
        size_t eq = give.find_first_of("=:");
        if (give.front() != '[' && eq != std::string_view::npos && eq < room) {
            longValue = Trim(give.substr(eq + 1));
            return give.substr(0, eq + 1);
        }
        // A section name or a line that is neither: cut short, it is
        // reported (or unknown) all the same.
        return give.substr(0, room);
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
    r->longValue.reset();
    if (r->line == 1 && line.starts_with(ByteOrderMark)) line.remove_prefix(ByteOrderMark.size());
    r->current = Code(line);
    std::string_view give;
    bool nul = line.find('\0') != std::string_view::npos;
    if (nul || Trim(line).size() > MaxConfigLine) {
        r->Problem(r->line, nul ? "a NUL byte in the line"
                                : "longer than " + std::to_string(MaxConfigLine) + " characters");
        r->refused = true;
    } else {
        give = r->ForInih(static_cast<size_t>(std::max(size, 2) - 2));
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
    std::string_view v = r->longValue ? *r->longValue : Trim(value);
    r->out->lines.push_back(ConfigLine{section, name, std::string(v), r->line});
    return 1;
}

// --- Writing keys back --------------------------------------------------------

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

// Where the value of a KEY = VALUE line starts and ends (before a comment),
// or false.
bool ValueSpan(std::string_view line, std::string_view& key, size_t& from, size_t& to) {
    std::string_view code = line.substr(0, CommentStart(line));
    std::string_view t = Trim(code);
    if (t.empty() || t.front() == '[') return false;
    size_t eq = code.find_first_of("=:");
    if (eq == std::string_view::npos) return false;
    key = Trim(code.substr(0, eq));
    from = eq + 1;
    while (from < code.size() && Space(code[from])) ++from;
    to = code.size();
    while (to > from && Space(code[to - 1])) --to;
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

// A file the window creates starts with where to find the rest.
constexpr const char* NewFileHeader =
    "# Zelkaroo's settings. The window keeps its place here when the game ends;\n"
    "# every other key, with what it does, is in the output of\n"
    "# zelkaroo --print-config.\n";

// "PATH: why" of the host file functions as "why".
std::string Reason(const std::string& path, std::string why) {
    if (why.starts_with(path + ": ")) why.erase(0, path.size() + 2);
    return why;
}

// The file's bytes, looked at before it is opened: a named pipe would wait
// for a writer, a device could give bytes without end. /dev/null is the
// empty file.
ConfigFile ReadConfigBytes(const std::string& path, std::string& text, std::string& why) {
    namespace fs = std::filesystem;
    text.clear();
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        why = std::strerror(ENOENT);
        return ConfigFile::Missing;
    }
    if (status.type() == fs::file_type::regular) {
        if (ReadHostFile(path, MaxConfigFile, text, why)) return ConfigFile::Read;
        why = Reason(path, why);
        return ConfigFile::Unreadable;
    }
    if (error) {
        why = error.message();
        return ConfigFile::Unreadable;
    }
    if (fs::canonical(path, error) == "/dev/null") return ConfigFile::Read;
    why = "not a regular file";
    return ConfigFile::NotAFile;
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

ConfigFile ReadConfigFile(const std::string& path, ConfigText& out, std::string& why) {
    std::string text;
    ConfigFile state = ReadConfigBytes(path, text, why);
    out = state == ConfigFile::Read ? ParseConfigText(text, path) : ConfigText{};
    return state;
}

std::string SetConfigKeys(std::string_view text, std::string_view section, const ConfigKeys& keys) {
    std::string_view bom;
    if (text.starts_with(ByteOrderMark)) {
        bom = ByteOrderMark;
        text.remove_prefix(ByteOrderMark.size());
    }
    std::vector<std::string> lines = SplitLines(text);
    std::vector<bool> done(keys.size(), false);
    bool crlf = text.find("\r\n") != std::string_view::npos;
    std::string inSection;
    bool inside = false;
    size_t insertAt = std::string::npos;  // after the section's last non-blank line
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string_view name;
        if (SectionOf(lines[n], name)) {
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
    std::string out(bom);
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

bool WriteConfigKeys(const std::string& path, std::string_view section, const ConfigKeys& keys,
                     std::string& why) {
    namespace fs = std::filesystem;
    std::string text;
    switch (ReadConfigBytes(path, text, why)) {
        case ConfigFile::Read:
            break;
        case ConfigFile::Missing:
            text = NewFileHeader;
            break;
        default:
            return false;
    }
    std::error_code error;
    fs::path file(path);
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
    std::string updated = SetConfigKeys(text, section, keys);
    // Replaced whole, through a link to the file the player keeps elsewhere,
    // with the old file's permissions; the temporary file beside it is made
    // new and never written through a link planted under its name.
    const auto* bytes = reinterpret_cast<const uint8_t*>(updated.data());
    if (WriteHostFile(path, {bytes, updated.size()}, why)) return true;
    why = Reason(path, why);
    return false;
}
