// SPDX-License-Identifier: MIT
// The checks of the port's options (see option_checks.h).
#include "app/option_checks.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/option_table.h"
#include "pc/machine.h"

namespace {

// Empty text fails too, and so do signs, spaces and dots. std::from_chars would take a minus, and
// it stops quietly at the first strange character, so the checks below ask this as well.
bool Digits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// stat follows symbolic links, so a link to a folder passes. A path that cannot be looked up at
// all counts as no folder.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Why `path` is no folder, for the one line: a name the system cannot take
// at all is not "not a folder" (the name is cut short: it may be thousands
// of characters).
std::string NotAFolder(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && errno == ENAMETOOLONG) {
        std::string shown = path.size() > 60 ? path.substr(0, 60) + "..." : path;
        return "'" + shown + "' (" + std::to_string(path.size()) +
               " characters): the name is too long for a path on this system";
    }
    return "'" + path + "' is not a folder";
}

// Six characters hold the widest place with its sign, -65535, and keep the value far inside an
// int. The whole text must be used up: `12a` stops at the a and fails, though `value` has been
// written by then.
bool ParseInt(std::string_view text, int& value) {
    if (text.empty() || text.size() > 6) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

ValueCheck Whole(uint64_t low, uint64_t high) {
    std::string range = std::to_string(low) + ".." + std::to_string(high);
    return ValueCheck{[low, high](const std::string& text) {
                          uint64_t value = 0;
                          // The largest 64-bit number, 18446744073709551615, has 20 digits; a
                          // 20-digit number above it is caught by `ec`. Digits keeps out `12a`,
                          // where from_chars would stop after 12 without an error.
                          bool digits = Digits(text) && text.size() <= 20;
                          auto [end, ec] =
                              std::from_chars(text.data(), text.data() + text.size(), value);
                          if (digits && ec == std::errc() && value >= low && value <= high)
                              return std::string();
                          return "'" + text + "' is not a whole number from " +
                                 std::to_string(low) + " to " + std::to_string(high);
                      },
                      range};
}

ValueCheck Milliseconds(double low, double high) {
    char range[64];
    std::snprintf(range, sizeof range, "%g..%g", low, high);
    return ValueCheck{
        [low, high](const std::string& text) {
            // Cut at the first dot, both parts must be digits: `2.5` passes; `.5`, `5.`, `1e3` and
            // `1.2.3` do not. Without a dot the fraction is `0` just to pass that test.
            size_t dot = text.find('.');
            std::string whole = text.substr(0, dot);
            std::string fraction = dot == std::string::npos ? "0" : text.substr(dot + 1);
            // This goes before std::stod, which throws on text without a number and would also
            // take `inf`, hex and exponents.
            if (Digits(whole) && Digits(fraction) && whole.size() <= 9) {
                double value = std::stod(text);
                if (std::isfinite(value) && value >= low && value <= high) return std::string();
            }
            char why[96];
            std::snprintf(why, sizeof why, "' is not milliseconds from %g to %g", low, high);
            return "'" + text + why;
        },
        range};
}

// The words are copied into strings because the check outlives the list it was given. The match is
// exact, case included. The range stays empty: the options that use this list their words in their
// value text.
ValueCheck OneOf(std::initializer_list<const char*> words) {
    std::vector<std::string> allowed(words.begin(), words.end());
    std::string list;
    for (const std::string& w : allowed) list += (list.empty() ? "" : " or ") + w;
    return ValueCheck{[allowed, list](const std::string& text) {
                          for (const std::string& w : allowed)
                              if (text == w) return std::string();
                          return "'" + text + "' is none of " + list;
                      },
                      ""};
}

// Digits refuses the minus that ParseInt would take, and the second part of `640x480x2`. On false
// `width` may already be written (`640x9999999` sets it to 640), so the pair counts only when the
// answer is true.
bool ParseSize(const std::string& text, int& width, int& height) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    std::string_view all = text;
    return Digits(text.substr(0, x)) && Digits(text.substr(x + 1)) &&
           ParseInt(all.substr(0, x), width) && ParseInt(all.substr(x + 1), height);
}

// Unlike ParseSize this takes a minus on either side: `-1280,0` is a place. The limits are tested
// after parsing, so on false `x` and `y` may hold refused numbers.
bool ParsePosition(const std::string& text, int& x, int& y) {
    size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    std::string_view all = text;
    return ParseInt(all.substr(0, comma), x) && ParseInt(all.substr(comma + 1), y) &&
           std::abs(x) <= 65535 && std::abs(y) <= 65535;
}

// Writes `ms` only on success. `2.5` gives 2500, `2.05` gives 2050, and `0` gives the same as
// `off`.
bool ParseFarewell(const std::string& text, int& ms) {
    if (text == "key") {
        ms = FarewellUntilKey;
        return true;
    }
    if (text == "off") {
        ms = 0;
        return true;
    }
    size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (!Digits(whole) || whole.size() > 4 || fraction.size() > 3) return false;
    if (dot != std::string::npos && !Digits(fraction)) return false;
    int seconds = 0, thousandths = 0;
    if (!ParseInt(whole, seconds)) return false;
    // Zeros on the right turn the digits into thousandths: `5` becomes `500`, `05` becomes `050`.
    // The length was held to 3 above, so nothing is cut off here.
    fraction.resize(3, '0');
    if (!ParseInt(fraction, thousandths)) return false;
    int value = seconds * 1000 + thousandths;
    if (value > MaxFarewellMs) return false;
    ms = value;
    return true;
}

// The option's setter calls the same ParseFarewell, so what passes here can be read there.
ValueCheck FarewellTime() {
    return ValueCheck{[](const std::string& text) {
                          int ms = 0;
                          if (ParseFarewell(text, ms)) return std::string();
                          return "'" + text + "' is none of key, off or seconds from 0 to " +
                                 std::to_string(MaxFarewellMs / 1000);
                      },
                      ""};
}

ValueCheck Size(int minWidth, int minHeight, int maxWidth, int maxHeight) {
    std::string bounds = std::to_string(minWidth) + "x" + std::to_string(minHeight) + ".." +
                         std::to_string(maxWidth) + "x" + std::to_string(maxHeight);
    return ValueCheck{[=](const std::string& text) {
                          int w = 0, h = 0;
                          if (ParseSize(text, w, h) && w >= minWidth && h >= minHeight &&
                              w <= maxWidth && h <= maxHeight)
                              return std::string();
                          return "'" + text + "' is not a size WxH from " + bounds;
                      },
                      bounds};
}

ValueCheck Position() {
    return ValueCheck{[](const std::string& text) {
                          int x = 0, y = 0;
                          if (ParsePosition(text, x, y)) return std::string();
                          return "'" + text + "' is not a place X,Y on the desktop";
                      },
                      ""};
}

ValueCheck MemoryKiB() {
    return ValueCheck{[](const std::string& text) {
                          uint64_t value = 0;
                          auto [end, ec] =
                              std::from_chars(text.data(), text.data() + text.size(), value);
                          // `640k` makes from_chars stop after 640 with no error, so Digits must
                          // refuse it. A number too large for 64 bits ends here as well, before
                          // `value` is compared.
                          if (!Digits(text) || ec != std::errc())
                              return "'" + text + "' is not a whole number of KiB";
                          if (value > MaxFreeMemoryKiB)
                              return "'" + text + "': at most " + std::to_string(MaxFreeMemoryKiB) +
                                     " KiB fit below the display memory at A000h";
                          return std::string();
                      },
                      "0.." + std::to_string(MaxFreeMemoryKiB)};
}

ValueCheck Folder() {
    return ValueCheck{[](const std::string& text) {
                          if (IsFolder(text)) return std::string();
                          return NotAFolder(text);
                      },
                      ""};
}

ValueCheck FolderToMake() {
    return ValueCheck{[](const std::string& text) {
                          struct stat st;
                          // The name that is too long comes first: the next test takes any failed
                          // stat for a name where nothing is yet and would let it pass.
                          if (stat(text.c_str(), &st) != 0 && errno == ENAMETOOLONG)
                              return NotAFolder(text);
                          if (stat(text.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
                              return std::string();
                          return "'" + text + "' is not a folder";
                      },
                      ""};
}

namespace {

// A demo brings the seed, the memory, the game's words, the pace, the keys and
// the CD drive of its recording; options that would change them contradict it.
std::string CheckDemoOptions(const GivenOption& given, const Settings& s) {
    const DemoOptions& d = s.demo;
    int demos = !d.recordPath.empty() + !d.playDemoPath.empty() + !d.timeDemoPath.empty();
    if (demos > 1) return "--record, --playdemo, --timedemo: one at a time";
    if (!d.Replay()) return {};
    // `given` asks about the command line alone, so a URL from the settings file does not stop a
    // replay.
    if (!s.submitUrl.empty() && given("--submit"))
        return "--submit: sends the demo of a run played here, not a replay";
    // The table says which options a demo replaces (`--seed` and `--mem`, say); marking a new
    // entry `fromDemo` is enough to have it refused here.
    for (const OptionEntry& e : OptionTable())
        if (e.fromDemo && given(OptionName(e)))
            return OptionName(e) + ": a replay takes this from the demo";
    if (!s.machine.gameArguments.empty())
        return "'" + s.machine.gameArguments[0] +
               "': a replay takes the game's words from the demo";
    return {};
}

}  // namespace

// Stops at the first contradiction, in the order of the table, and looks at demos after the
// scopes. `host.headless` is read as it stands, so it must be settled before the call.
std::string CheckCommandLine(const GivenOption& given, const Settings& s) {
    for (const OptionEntry& e : OptionTable()) {
        if (!given(OptionName(e))) continue;
        if (e.scope == OptionScope::HeadlessOnly && !s.host.headless)
            return OptionName(e) + ": works only with --headless";
        if (e.scope == OptionScope::WindowOnly && s.host.headless)
            return OptionName(e) + ": works only in the window, not with --headless";
    }
    return CheckDemoOptions(given, s);
}

std::string CheckSettings(const Settings& s) {
    // A warning, not a refusal: the word `empty` wins over a folder of that name in the current
    // folder, and the run goes on.
    if (s.machine.cdPath == "empty" && !s.demo.Replay() && IsFolder("empty"))
        std::fprintf(stderr,
                     "zelkaroo: --cd empty: a drive without a disc; the folder of that name is "
                     "./empty\n");
    return {};
}
