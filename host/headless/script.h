// SPDX-License-Identifier: MIT
// The input script of a headless run: keys, waits and captures on machine
// time. One command a line, '#' starts a comment:
//
//   wait MS              let MS milliseconds of machine time pass
//   press KEY...         keys go down, as a keyboard sends them
//   release KEY...       keys go up
//   tap KEY [MS]         press, hold MS (default 40), release
//   type TEXT            tap each character's key in turn, 40 ms down and
//                        40 ms up (A-Z, 0-9, space, - / , .)
//   snap FILE            PNG of what the screen shows now
//   dump FILE            display memory (64000 bytes in graphics mode, the
//                        4000 bytes of the text screen in text mode), then
//                        the 768 bytes of the DAC
//
// Key names: Esc, 0-9, Minus, Backspace, Enter, Space, Comma, Period, Slash,
// A-Z, Alt, RightAlt, Ctrl, RightCtrl, Shift, Up, Down, Left, Right (the
// cursor block), KP2, KP4, KP6, KP8, KPEnter, KPSlash (the keypad), every
// other key by its name in host/common/pc_keys.h, in any letter case, and
// 0xNN for one raw byte: press sends NN itself, release
// sends NN with bit 7 set.
//
// The script is checked whole before the game starts. Its commands run at
// the game's poll points: each one once machine time has reached it, each
// wait counted from the moment the command before it ran. The commands
// between two waits all run at the same poll point, before the program sees
// the keys of that poll; a key let go and pressed again there is pressed
// 40 ms later, so that the program sees it up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ScriptKey {
    uint8_t code = 0;
    bool extended = false;  // E0h first
    bool raw = false;       // a 0xNN byte
};

enum class ScriptActionKind : uint8_t { Press, Release, Snap, Dump };

struct ScriptAction {
    uint64_t delayNs = 0;  // after the action before it ran
    ScriptActionKind kind = ScriptActionKind::Press;
    std::vector<ScriptKey> keys;
    std::string path;
    int line = 0;
};

struct Script {
    std::string fileName;
    std::vector<ScriptAction> actions;
};

// On an error, `error` is "FILE:LINE: what is wrong".
bool ParseScript(std::string_view text, const std::string& fileName, Script& script,
                 std::string& error);
bool LoadScript(const std::string& path, Script& script, std::string& error);
// The set-1 key of a script key name.
bool ScriptKeyByName(std::string_view name, ScriptKey& key);
