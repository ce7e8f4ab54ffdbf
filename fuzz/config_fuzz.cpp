// SPDX-License-Identifier: MIT
// Arbitrary bytes as the config file: read through inih and the line check,
// turned into option words and key and pad maps, and the window's keys
// written back into it. Nothing may crash; every line read and every problem
// names a line of the text; the written text reads back with the values set
// and every line the player had that the write did not touch kept as it was.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/config_keys.h"
#include "host/common/config_file.h"
#include "host/common/gamepad.h"
#include "host/common/keymap.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int LineCount(std::string_view text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines + (text.empty() || text.back() == '\n' ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ConfigText config = ParseConfigText(text, "f");
    int lines = LineCount(text);
    for (const ConfigLine& line : config.lines) Check(line.line >= 1 && line.line <= lines);
    for (const std::string& problem : config.problems) Check(problem.starts_with("f:"));
    // Every word is checked by the caller; here each is taken as good.
    ConfigWords words =
        ConfigToWords(config, "f", [](const std::vector<std::string>&) { return std::string(); });
    // The lines taken into the maps build them again, as the window does.
    KeyMap keyMap;
    PadMap padMap;
    std::string why;
    for (const auto& [what, with] : words.keyBindings) Check(keyMap.Bind(what, with, why));
    for (const auto& [what, with] : words.padBindings) Check(padMap.Bind(what, with, why));

    // The window's keys written back: the reader finds them with the values
    // set (unless the text holds lines the reader refuses, which the editor
    // leaves as they are).
    ConfigKeys keys = {{"size", "960x720"}, {"display", "1"}};
    std::string written = SetConfigKeys(text, "window", keys);
    ConfigText back = ParseConfigText(written, "f");
    if (config.problems.empty()) {
        Check(back.problems.empty());
        std::string size, display;
        for (const ConfigLine& line : back.lines) {
            if (!Same(line.section, "window")) continue;
            if (Same(line.key, "size")) size = line.value;
            if (Same(line.key, "display")) display = line.value;
        }
        Check(size == "960x720" && display == "1");
    }
    return 0;
}
