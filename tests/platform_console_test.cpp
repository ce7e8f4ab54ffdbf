// SPDX-License-Identifier: MIT
// The DOS console on the text screen and its mirror on standard output.
#include <string>

#include "support/platform_machine.h"

namespace {

class Console : public PlatformMachine {
  protected:
    void SetUp() override {
        PlatformMachine::SetUp();
        Start();
    }
    static std::string Row(int row) {
        std::string line;
        const uint8_t* text = MemoryAt(TextScreenSegment, 0);
        for (int column = 0; column < 80; ++column)
            line += static_cast<char>(text[(row * 80 + column) * 2]);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }
    static uint8_t AttributeAt(int column, int row) {
        return MemoryAt(TextScreenSegment, 0)[(row * 80 + column) * 2 + 1];
    }
    static std::pair<int, int> Cursor() {
        int column = 0, row = 0;
        TextCursorPosition(column, row);
        return {column, row};
    }
};

TEST_F(Console, AFullRowWrapsSoTheLineEndAfterItLeavesAnEmptyRow) {
    const std::string banner(80, '=');
    ConsoleSetColors(15, 1);
    ConsoleWrite(banner);
    EXPECT_EQ(Cursor(), (std::pair<int, int>{0, 1}));
    ConsoleSetColors(14, 0);
    ConsoleWriteLine();
    ConsoleWrite("Memory...");
    ConsoleWriteLine("enough");
    EXPECT_EQ(Row(0), banner);
    EXPECT_EQ(Row(1), "");
    EXPECT_EQ(Row(2), "Memory...enough");
    EXPECT_EQ(AttributeAt(0, 0), 0x1F);
    EXPECT_EQ(AttributeAt(0, 2), 0x0E);
    EXPECT_EQ(Cursor(), (std::pair<int, int>{0, 3}));
    // The terminal shows the same rows.
    EXPECT_EQ(mirror_, banner + "\n\nMemory...enough\n");
}

TEST_F(Console, TheBottomRowScrollsTheScreenUp) {
    for (int i = 0; i < 30; ++i) ConsoleWriteLine("line " + std::to_string(i));
    EXPECT_EQ(Row(0), "line 6");
    EXPECT_EQ(Row(23), "line 29");
    EXPECT_EQ(Row(24), "");
    EXPECT_EQ(Cursor(), (std::pair<int, int>{0, 24}));
    // Writing into the last cell wraps and scrolls as well.
    ConsoleWrite(std::string(80, 'x'));
    EXPECT_EQ(Row(23), std::string(80, 'x'));
    EXPECT_EQ(Cursor(), (std::pair<int, int>{0, 24}));
}

TEST_F(Console, CodePage437BecomesUtf8InTheMirror) {
    ConsoleWriteLine("mets\x84 \xFE\xB3\xC4 \x01");
    EXPECT_EQ(mirror_, "mets\xC3\xA4 \xE2\x96\xA0\xE2\x94\x82\xE2\x94\x80 \xE2\x98\xBA\n");
    EXPECT_EQ(Row(0), "mets\x84 \xFE\xB3\xC4 \x01");
    EXPECT_EQ(Cp437ToUtf8(0x7F), "\xE2\x8C\x82");
    EXPECT_EQ(Cp437ToUtf8(0xFF), "\xC2\xA0");
    EXPECT_EQ(Cp437ToUtf8('A'), "A");
}

TEST_F(Console, ColoursReachATerminalAsAnsiAndEndBeforeEachLineBreak) {
    ConsoleMirrorTo(&mirror_, true);
    ConsoleSetColors(15, 1);
    ConsoleWrite("ab");
    ConsoleSetColors(14, 0);
    ConsoleWriteLine("c");
    ConsoleSetColors(7, 0);
    ConsoleWriteLine("d");
    FinishConsole();
    EXPECT_EQ(mirror_, "\x1b[0;97;44mab\x1b[0;93mc\x1b[0m\nd\n");
}

TEST_F(Console, ACarriageReturnAloneGoesBackToTheStartOfTheRow) {
    ConsoleWrite("abc\rX");
    EXPECT_EQ(Row(0), "Xbc");
    EXPECT_EQ(mirror_, "abc\rX");
    ConsoleWrite("\b\bY");
    EXPECT_EQ(Row(0), "Ybc");
}

TEST_F(Console, TextModeSetClearsTheScreenAndTheMirrorStartsANewLine) {
    ConsoleWrite("half a line");
    Registers r;
    r.ax = 0x0003;
    Interrupt(0x10, r);
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Cursor(), (std::pair<int, int>{0, 0}));
    ConsoleWriteLine("banner");
    EXPECT_EQ(mirror_, "half a line\nbanner\n");
}

}  // namespace
