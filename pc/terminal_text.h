// SPDX-License-Identifier: MIT
// Text for the player's terminal: names that came from outside (file names,
// words of the command line, a demo's fields) are echoed with their control
// bytes shown as escapes, so that a name cannot move the cursor, retitle the
// terminal or hide the rest of the line; and the terminal's wish for no
// colours (NO_COLOR, TERM=dumb) is heard.
#pragma once

#include <string>
#include <string_view>

// `text` with every control byte written as \xNN: the C0 controls (ESC,
// BEL, CR, ... also the line feed: a message is one line), DEL, the C1
// controls in UTF-8 (U+0080..U+009F, among them the 8-bit CSI and OSC) as
// \u00NN, and bytes that are not UTF-8 as \xNN. A backslash stays as it is
// (Windows paths).
std::string TerminalSafe(std::string_view text);

// True when output to file descriptor `fd` may carry ANSI colours: a
// terminal, NO_COLOR unset or empty, and TERM not "dumb".
bool TerminalTakesColours(int fd);
