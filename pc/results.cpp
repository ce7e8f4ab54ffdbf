// SPDX-License-Identifier: MIT
#include "pc/results.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "pc/output_failure.h"
#include "pc/pc.h"

namespace {

// In the order played: GameScored appends, GameNamed fills in the newest entry, and WriteResults
// leaves the list as it is, so it grows until ResetResults.
std::vector<GameResult> Games;

// Takes lowercase digits only, as FormatResults writes them; -1 for any other character, capitals
// included.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void GameScored(uint8_t speed, uint16_t score) {
    GameResult game;
    game.speed = speed;
    game.score = score;
    Games.push_back(game);
}

void GameNamed(std::string_view name) {
    // A name belongs to the game scored last, so it is dropped when no score came before it.
    if (Games.empty()) return;
    Games.back().named = true;
    Games.back().name = std::string(name);
}

void ResetResults() {
    Games.clear();
}

std::string FormatResults(const std::vector<GameResult>& results) {
    std::string text;
    for (const GameResult& game : results) {
        char line[64];
        std::snprintf(line, sizeof line, "speed=%u score=%u named=%d name=", unsigned{game.speed},
                      unsigned{game.score}, game.named ? 1 : 0);
        text += line;
        // Unsigned, so that a byte from 80h up gives two digits (81h gives "81") and is not
        // sign-extended.
        for (unsigned char c : game.name) {
            std::snprintf(line, sizeof line, "%02x", unsigned{c});
            text += line;
        }
        text += '\n';
    }
    return text;
}

bool ParseResults(const std::string& text, std::vector<GameResult>& results) {
    results.clear();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned speed = 0, score = 0;
        int named = 0, used = 0;
        // %n does not count towards the 3, so `used` still being 0 tells that "name=" did not
        // match. For "speed=3 score=1200 named=1 name=4142" it is 32, and the rest, "4142", gives
        // "AB".
        if (std::sscanf(line.c_str(), "speed=%u score=%u named=%d name=%n", &speed, &score, &named,
                        &used) != 3 ||
            used == 0 || speed > 9 || score > 0xFFFF || (named != 0 && named != 1))
            return false;
        GameResult game;
        game.speed = static_cast<uint8_t>(speed);
        game.score = static_cast<uint16_t>(score);
        game.named = named == 1;
        std::string hex = line.substr(static_cast<size_t>(used));
        // An empty name passes. On a false return, `results` keeps the games of the lines before.
        if (hex.size() % 2 != 0 || hex.size() > 2 * 255) return false;
        for (size_t i = 0; i < hex.size(); i += 2) {
            int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
            if (high < 0 || low < 0) return false;
            game.name += static_cast<char>(high * 16 + low);
        }
        results.push_back(game);
    }
    return true;
}

void WriteResults(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::string text = FormatResults(Games);
    bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Kept before fclose can change errno. Buffered bytes may fail only at the close, so its error
    // counts too, unless an earlier one is already held.
    int error = errno;
    if (file && std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok)
        NoteOutputFailed("zelkaroo: --results: " + path +
                         ": cannot be written: " + std::strerror(error));
}
