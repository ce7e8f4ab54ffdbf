// SPDX-License-Identifier: MIT
// The DOS console on the text screen and its mirror on standard output.
#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/terminal_text.h"
#include "pc/video/console.h"
#include "pc/video/cp437.h"
#include "pc/video/terminal_colours.h"
#include "support/platform_machine.h"

namespace {

// Starts a machine for a test and reads results straight from text screen memory, so the screen is
// checked independently of mirror_, the copy of the same output.
class Console : public PlatformMachine {
  protected:
    void SetUp() override {
        PlatformMachine::SetUp();
        Start();
    }
    // Trailing blanks are cut, so a blank row gives "": find_last_not_of then returns npos, and
    // npos + 1 wraps to 0, which erases the whole line.
    static std::string Row(int row) {
        std::string line;
        const uint8_t* text = MemoryAt(TextScreenSegment, 0);
        // A cell is two bytes, the character and then its attribute, so row 1 begins at byte 160.
        for (int column = 0; column < 80; ++column)
            line += static_cast<char>(text[(row * 80 + column) * 2]);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }
    // The background is in the high four bits and the foreground in the low four: 15 on 1 reads
    // back as 0x1F.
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
    // The 80th character moves the cursor to row 1 at once, not when the next character arrives.
    ConsoleWrite(banner);
    EXPECT_EQ(Cursor(), (std::pair<int, int>{0, 1}));
    ConsoleSetColors(14, 0);
    // This ends the empty row 1. The mirror therefore has two line feeds after the banner, one for
    // the wrap and one for this call.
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
    // Screen memory keeps the code page bytes unchanged; only the mirror is converted. Byte 0x01
    // comes out as its glyph, a smiling face, not as a control character.
    ConsoleWriteLine("mets\x84 \xFE\xB3\xC4 \x01");
    EXPECT_EQ(mirror_, "mets\xC3\xA4 \xE2\x96\xA0\xE2\x94\x82\xE2\x94\x80 \xE2\x98\xBA\n");
    EXPECT_EQ(Row(0), "mets\x84 \xFE\xB3\xC4 \x01");
    // In this code page 0x7F has a glyph too, a house, so it must not reach the terminal as DEL.
    EXPECT_EQ(Cp437ToUtf8(0x7F), "\xE2\x8C\x82");
    EXPECT_EQ(Cp437ToUtf8(0xFF), "\xC2\xA0");
    EXPECT_EQ(Cp437ToUtf8('A'), "A");
}

TEST_F(Console, ColoursReachATerminalAsAnsiAndEndBeforeEachLineBreak) {
    // Attaches the mirror with colours on; the plain-text tests of this fixture expect no escape
    // sequences.
    ConsoleMirrorTo(&mirror_, true);
    ConsoleSetColors(15, 1);
    ConsoleWrite("ab");
    ConsoleSetColors(14, 0);
    ConsoleWriteLine("c");
    ConsoleSetColors(7, 0);
    ConsoleWriteLine("d");
    FinishConsole();
    // The 0 that begins a colour sequence clears the one before it; without it "c" would keep the
    // blue background (44). The reset comes before the line feed, and grey on black (7, 0) needs
    // no sequence, so "d" is bare.
    EXPECT_EQ(mirror_, "\x1b[0;97;44mab\x1b[0;93mc\x1b[0m\nd\n");
}

TEST_F(Console, ACarriageReturnAloneGoesBackToTheStartOfTheRow) {
    // The carriage return erases nothing: X replaces only the "a".
    ConsoleWrite("abc\rX");
    EXPECT_EQ(Row(0), "Xbc");
    EXPECT_EQ(mirror_, "abc\rX");
    // The cursor is in column 1, so the second backspace finds it already in column 0 and must
    // leave it there.
    ConsoleWrite("\b\bY");
    EXPECT_EQ(Row(0), "Ybc");
}

TEST_F(Console, TextModeSetClearsTheScreenAndTheMirrorStartsANewLine) {
    ConsoleWrite("half a line");
    Registers r;
    // Function 0 of interrupt 10h sets the video mode; mode 3 is 80-column colour text.
    r.ax = 0x0003;
    Interrupt(0x10, r);
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Cursor(), (std::pair<int, int>{0, 0}));
    // Output already sent to a terminal cannot be taken back, so the unfinished line is ended
    // there while the banner starts on the cleared screen's top row.
    ConsoleWriteLine("banner");
    EXPECT_EQ(mirror_, "half a line\nbanner\n");
}

// ---------------------------------------------------------------------------
// The mirror on the real standard output, put on a pipe or a full disk.

class ConsoleOnStandardOutput : public ::testing::Test {
  protected:
    // The order matters: the machine stops and the buffer is flushed while output is still
    // redirected, so leftovers stay out of the real output. clearerr drops the error mark a failed
    // write leaves on stdout.
    void TearDown() override {
        if (MachineRunning()) MachineStop();
        std::fflush(stdout);
        std::clearerr(stdout);
        if (saved_ >= 0) dup2(saved_, STDOUT_FILENO);
        if (saved_ >= 0) close(saved_);
        if (pipe_[0] >= 0) close(pipe_[0]);
    }
    // Standard output goes to `fd` from now on; the console's colours are on.
    void Redirect(int fd) {
        // Text buffered earlier belongs to the real output and must leave before the descriptor
        // changes.
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(fd, STDOUT_FILENO);
        // Redirect takes over `fd`; from here standard output is the copy that stays open.
        close(fd);
        MachineOptions options;
        MachineStart(options, nullptr);
        ResetConsole(true);
    }
    // A pipe, binary on Windows (as the game's own standard output is there).
    static int MakePipe(int ends[2]) {
#ifdef _WIN32
        return _pipe(ends, 65536, _O_BINARY);
#else
        return pipe(ends);
#endif
    }
    void RedirectToPipe() {
        ASSERT_EQ(MakePipe(pipe_), 0);
#ifndef _WIN32
        // With nothing left to read, read() then fails instead of waiting, which is what ends the
        // loop in Written().
        fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
#endif
        Redirect(pipe_[1]);
    }
    // How much the pipe holds now: a read takes no more, so it never waits.
    size_t Waiting() const {
#ifdef _WIN32
        DWORD bytes = 0;
        HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(pipe_[0]));
        // Peeking leaves the bytes in the pipe, and a failed peek counts as empty.
        return PeekNamedPipe(h, nullptr, 0, nullptr, &bytes, nullptr) ? bytes : 0;
#else
        return 256;  // the pipe does not block
#endif
    }
    // Takes the text out of the pipe, so a call returns only what was written since the previous
    // one. The flush first pushes out what stdio still holds.
    std::string Written() {
        std::fflush(stdout);
        std::string text;
        char buffer[256];
        for (size_t want; (want = std::min(sizeof buffer, Waiting())) > 0;) {
            const auto n = read(pipe_[0], buffer, unsigned(want));
            if (n <= 0) break;
            text.append(buffer, size_t(n));
        }
        return text;
    }
    int saved_ = -1;
    // Only the read end is closed in TearDown, because Redirect has already closed the write end.
    int pipe_[2] = {-1, -1};
};

TEST_F(ConsoleOnStandardOutput, ASignalEndsTheColoursOnlyWhenALineLeftThemOn) {
    RedirectToPipe();
    ConsoleSetColors(14, 0);
    ConsoleWrite("Top 10 data...");
    EXPECT_EQ(Written(), "\x1b[0;93mTop 10 data...");
    RestoreTerminalFromSignal();
    EXPECT_EQ(Written(), "\x1b[0m\n");
    ConsoleWriteLine("found.");
    // Empties the pipe so that the last check sees only what the signal routine writes.
    Written();
    RestoreTerminalFromSignal();
    EXPECT_EQ(Written(), "");  // the line end gave the terminal its colours back
}

TEST_F(ConsoleOnStandardOutput, AFailingOutputStopsTheCopyWithOneLineOnStandardError) {
#ifdef _WIN32
    const char* outputs[] = {"pipe"};  // Windows has no full device
#else
    const char* outputs[] = {"pipe", "/dev/full"};
#endif
    for (const char* output : outputs) {
        SCOPED_TRACE(output);
#ifdef SIGPIPE
        // Otherwise writing to the broken pipe would kill the test process instead of returning an
        // error.
        std::signal(SIGPIPE, SIG_IGN);  // as the machine has it
#endif
        if (std::string(output) == "pipe") {
            int ends[2];
            ASSERT_EQ(MakePipe(ends), 0);
            close(ends[0]);  // nobody reads: a broken pipe
            Redirect(ends[1]);
        } else {
            int fd = open(output, O_WRONLY);
            ASSERT_GE(fd, 0);
            Redirect(fd);
        }
        testing::internal::CaptureStderr();
        ConsoleWriteLine("Memory...enough");
        ConsoleWriteLine("Top 10 data...found.");
        // Finishes before the capture is read, so that an error appearing only at the last flush
        // is included.
        FinishConsole();
        const std::string said = testing::internal::GetCapturedStderr();
        // The screen itself goes on.
        const std::string row(reinterpret_cast<const char*>(MemoryAt(TextScreenSegment, 160)), 12);
        TearDown();  // the test's own report goes to the real output again
        // TearDown runs again after the test; -1 keeps it from restoring a descriptor that is
        // already closed.
        saved_ = -1;
        EXPECT_EQ(said.rfind("zelkaroo: standard output: ", 0), 0u) << said;
        // Two lines were written but the failure is reported once.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        // Characters alternate with attribute 7. The literal is split because a hex escape would
        // otherwise swallow the digits after it.
        EXPECT_EQ(row, std::string("T\x07o\x07p\x07 \x07"
                                   "1\x07"
                                   "0\x07"));
#ifdef SIGPIPE
        std::signal(SIGPIPE, SIG_DFL);
#endif
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Text for the player's terminal.

TEST(TerminalText, ControlBytesOfNamesFromOutsideAreShownAsEscapes) {
    const struct {
        const char* label;
        std::string text, shown;
    } cases[] = {
        {"plain", "zelkaroo.001", "zelkaroo.001"},
        {"a Windows path", "C:\\Rips\\disc.cue", "C:\\Rips\\disc.cue"},
        {"UTF-8 letters", "M\xc3\xbcsik \xe2\x99\xab \xf0\x9f\x8e\xb5",
         "M\xc3\xbcsik \xe2\x99\xab \xf0\x9f\x8e\xb5"},
        {"OSC retitling the terminal", "\x1b]0;pwned\a", "\\x1b]0;pwned\\x07"},
        {"CSI clearing the screen", "\x1b[2J", "\\x1b[2J"},
        {"a line feed and a carriage return", "a\nb\rc", "a\\x0ab\\x0dc"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"8-bit OSC in UTF-8",
         "\xc2\x9d"
         "0;x",
         "\\u009d0;x"},
        {"8-bit CSI as a bare byte",
         "\x9b"
         "2J",
         "\\x9b2J"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"a cut sequence", "ab\xe2\x99", "ab\\xe2\\x99"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"no-break space stays",
         "a\xc2\xa0"
         "b",
         "a\xc2\xa0"
         "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.text), c.shown) << c.label;
}

#ifndef _WIN32
// On a terminal (a pseudo-terminal here) colours are for a terminal that
// wants them: NO_COLOR set to anything, or TERM=dumb, asks for none.
TEST(TerminalText, ColoursOnlyForATerminalThatWantsThem) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    // Its other side can be opened only after grantpt and unlockpt.
    int pty = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    ASSERT_EQ(grantpt(pty), 0);
    ASSERT_EQ(unlockpt(pty), 0);
    int tty = open(ptsname(pty), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    const char* savedTerm = std::getenv("TERM");
    const char* savedNoColour = std::getenv("NO_COLOR");
    // The values are copied because setenv may invalidate what getenv returned; later the old
    // pointers only tell whether a variable was set.
    std::string term = savedTerm ? savedTerm : "", noColour = savedNoColour ? savedNoColour : "";
    // A missing TERM does not turn colours off, and an empty NO_COLOR counts as unset.
    const struct {
        const char* term;      // nullptr: unset
        const char* noColour;  // nullptr: unset
        bool colours;
    } cases[] = {
        {"xterm-256color", nullptr, true},
        {nullptr, nullptr, true},
        {"dumb", nullptr, false},
        {"xterm", "1", false},
        {"xterm", "", true},
    };
    for (const auto& c : cases) {
        c.term ? setenv("TERM", c.term, 1) : unsetenv("TERM");
        c.noColour ? setenv("NO_COLOR", c.noColour, 1) : unsetenv("NO_COLOR");
        EXPECT_EQ(TerminalTakesColours(tty), c.colours)
            << "TERM=" << (c.term ? c.term : "(unset)")
            << " NO_COLOR=" << (c.noColour ? c.noColour : "(unset)");
    }
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    EXPECT_FALSE(TerminalTakesColours(pipeEnds[1]));  // a pipe is no terminal
    savedTerm ? setenv("TERM", term.c_str(), 1) : unsetenv("TERM");
    savedNoColour ? setenv("NO_COLOR", noColour.c_str(), 1) : unsetenv("NO_COLOR");
    for (int fd : {pty, tty, pipeEnds[0], pipeEnds[1]}) close(fd);
}
#endif
