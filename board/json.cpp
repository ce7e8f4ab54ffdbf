// SPDX-License-Identifier: MIT
#include "board/json.h"

#include <cstdio>

#include "pc/video/cp437.h"

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            // Control characters, and what markup would read, as escapes: a
            // page that pastes the answer into HTML still shows text.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned{c});
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Cp437Name(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) out += Cp437ToUtf8(c);
    return out;
}
