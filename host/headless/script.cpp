// SPDX-License-Identifier: MIT
// Reading and checking the input script of a headless run.
#include "host/headless/script.h"

#include <strings.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "host/common/set1.h"
#include "pc/host_file.h"

namespace {

bool KeyForCharacter(char c, ScriptKey& key) {
    Set1Key k;
    bool found = Set1KeyForCharacter(c, k);
    key = ScriptKey{k.make, k.extended, false};
    return found;
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Milliseconds: a whole number up to a day.
bool ParseMs(std::string_view word, uint64_t& ns) {
    uint64_t ms = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), ms);
    if (ec != std::errc() || end != word.data() + word.size() || ms > 86'400'000) return false;
    ns = ms * 1'000'000;
    return true;
}

// What a script line quotes back in an error, printable: other bytes (binary
// junk, a half character) as \xNN.
std::string Printable(std::string_view text) {
    std::string out;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

class Parser {
  public:
    Parser(const std::string& fileName, Script& script) : fileName_(fileName), script_(script) {}

    bool Line(std::string_view text, int line, std::string& error) {
        line_ = line;
        error_ = &error;
        if (size_t hash = text.find('#'); hash != std::string_view::npos)
            text = text.substr(0, hash);
        text = Trim(text);
        if (text.empty()) return true;
        std::vector<std::string_view> words = Words(text);
        std::string_view command = words[0];
        std::string_view rest = Trim(text.substr(command.size()));
        if (command == "wait") return Wait(words);
        if (command == "press") return Keys(words, ScriptActionKind::Press);
        if (command == "release") return Keys(words, ScriptActionKind::Release);
        if (command == "tap") return Tap(words);
        if (command == "type") return Type(rest);
        if (command == "snap") return Capture(rest, ScriptActionKind::Snap, "snap");
        if (command == "dump") return Capture(rest, ScriptActionKind::Dump, "dump");
        return Fail("unknown command '" + std::string(command) + "'");
    }

  private:
    bool Fail(const std::string& what) {
        *error_ = fileName_ + ":" + std::to_string(line_) + ": " + Printable(what);
        return false;
    }

    void Add(ScriptActionKind kind, std::vector<ScriptKey> keys, std::string path = {}) {
        // The commands between two waits act at one moment, so a key let go
        // and pressed again there would never be seen up (two taps of one key
        // in a row would be one long press): it stays up as long as between
        // two typed characters first.
        if (pendingDelayNs_ != 0) releasedNow_.clear();
        if (kind == ScriptActionKind::Press && ReleasedNow(keys)) {
            pendingDelayNs_ = DefaultHoldNs;
            releasedNow_.clear();
        }
        if (kind == ScriptActionKind::Release)
            releasedNow_.insert(releasedNow_.end(), keys.begin(), keys.end());
        ScriptAction action;
        action.delayNs = pendingDelayNs_;
        action.kind = kind;
        action.keys = std::move(keys);
        action.path = std::move(path);
        action.line = line_;
        script_.actions.push_back(std::move(action));
        pendingDelayNs_ = 0;
    }

    bool Wait(const std::vector<std::string_view>& words) {
        uint64_t ns = 0;
        if (words.size() != 2) return Fail("'wait' takes one time in milliseconds");
        if (!ParseMs(words[1], ns))
            return Fail("'wait': '" + std::string(words[1]) + "' is not a time in milliseconds");
        // Waits in a row add up; a sum past what 64 bits hold (some 584
        // years) stays at the most, never wraps round to a short wait.
        pendingDelayNs_ = ns > UINT64_MAX - pendingDelayNs_ ? UINT64_MAX : pendingDelayNs_ + ns;
        return true;
    }

    bool KeyWord(std::string_view word, ScriptKey& key) {
        if (ScriptKeyByName(word, key)) return true;
        return Fail("unknown key '" + std::string(word) + "'");
    }

    bool Keys(const std::vector<std::string_view>& words, ScriptActionKind kind) {
        // (Built with append: GCC 12 at -O3 wrongly sees an overlapping copy in
        // "'" + std::string(...).)
        if (words.size() < 2)
            return Fail(std::string("'").append(words[0]).append("' needs at least one key"));
        std::vector<ScriptKey> keys;
        for (size_t i = 1; i < words.size(); ++i) {
            ScriptKey key;
            if (!KeyWord(words[i], key)) return false;
            keys.push_back(key);
        }
        Add(kind, std::move(keys));
        return true;
    }

    bool Tap(const std::vector<std::string_view>& words) {
        if (words.size() < 2 || words.size() > 3)
            return Fail("'tap' takes one key and an optional hold time in milliseconds");
        ScriptKey key;
        if (!KeyWord(words[1], key)) return false;
        uint64_t holdNs = DefaultHoldNs;
        if (words.size() == 3 && !ParseMs(words[2], holdNs))
            return Fail("'tap': '" + std::string(words[2]) + "' is not a time in milliseconds");
        Add(ScriptActionKind::Press, {key});
        pendingDelayNs_ = holdNs;
        Add(ScriptActionKind::Release, {key});
        return true;
    }

    bool Type(std::string_view text) {
        if (text.empty()) return Fail("'type' needs the text to type");
        for (char c : text) {
            ScriptKey key;
            if (!KeyForCharacter(c, key))
                return Fail(std::string("'type': no key for '") + c +
                            "' (A-Z, 0-9, space, - / , . only)");
        }
        bool first = true;
        for (char c : text) {
            ScriptKey key;
            KeyForCharacter(c, key);
            // Up as long as down between two characters, so that the game's
            // release wait sees each key let go.
            if (!first) pendingDelayNs_ += DefaultHoldNs;
            first = false;
            Add(ScriptActionKind::Press, {key});
            pendingDelayNs_ = DefaultHoldNs;
            Add(ScriptActionKind::Release, {key});
        }
        return true;
    }

    bool Capture(std::string_view path, ScriptActionKind kind, const char* command) {
        if (path.empty()) return Fail(std::string("'") + command + "' needs a file name");
        Add(kind, {}, std::string(path));
        return true;
    }

    bool ReleasedNow(const std::vector<ScriptKey>& keys) const {
        for (const ScriptKey& key : keys)
            for (const ScriptKey& up : releasedNow_)
                if (key.code == up.code && key.extended == up.extended && key.raw == up.raw)
                    return true;
        return false;
    }

    static constexpr uint64_t DefaultHoldNs = 40'000'000;
    const std::string& fileName_;
    Script& script_;
    std::string* error_ = nullptr;
    int line_ = 0;
    uint64_t pendingDelayNs_ = 0;
    std::vector<ScriptKey> releasedNow_;  // keys let go since the last wait
};

}  // namespace

bool ScriptKeyByName(std::string_view name, ScriptKey& key) {
    key = ScriptKey{};
    if (Set1Key k; Set1KeyByName(name, k)) {
        key.code = k.make;
        key.extended = k.extended;
        return true;
    }
    if (name.size() == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(name.data() + 2, name.data() + 4, value, 16);
        if (ec != std::errc() || end != name.data() + 4) return false;
        key.code = static_cast<uint8_t>(value);
        key.raw = true;
        return true;
    }
    return false;
}

bool ParseScript(std::string_view text, const std::string& fileName, Script& script,
                 std::string& error) {
    script = Script{};
    script.fileName = fileName;
    Parser parser(fileName, script);
    // A byte-order mark, as some editors save UTF-8, is no command.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int line = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view one = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!parser.Line(one, ++line, error)) return false;
    }
    return true;
}

bool LoadScript(const std::string& path, Script& script, std::string& error) {
    // Far more than any script needs; /dev/zero or a runaway generator is
    // refused rather than read until memory runs out.
    constexpr uint64_t MaxScriptBytes = 16 << 20;
    std::string text, why;
    if (!ReadHostFile(path, MaxScriptBytes, text, why)) {
        error = path + ": cannot read the script: " + why.substr(path.size() + 2);
        return false;
    }
    return ParseScript(text, path, script, error);
}
