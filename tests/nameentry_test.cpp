// SPDX-License-Identifier: MIT
// The name entry: its key table, the rules of one pass, and whole entries
// typed through the headless keyboard.
#include "program/game/nameentry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "program/game/game.h"
#include "program/game/startup.h"
#include "program/keyboard/keyboard.h"
#include "program/text/text.h"
#include "program/vga/vga.h"

namespace fs = std::filesystem;

namespace {

// The keys in the order of the tests, built from the keyboard's rows.
std::vector<NameKey> ExpectedKeyMap() {
    std::vector<NameKey> keys;
    // Gives consecutive scan codes to the characters of one row, so Q is 16, W is 17 and P is 25.
    // The casts are needed because an int sum in braces does not narrow to uint8_t by itself.
    auto row = [&](uint8_t firstScan, const char* chars) {
        for (int i = 0; chars[i]; ++i)
            keys.push_back({static_cast<uint8_t>(firstScan + i), static_cast<uint8_t>(chars[i])});
    };
    row(16, "QWERTYUIOP");
    row(30, "ASDFGHJKL");
    row(44, "ZXCVBNM");
    row(57, " ");
    row(12, "-");
    row(53, "/");
    row(11, "0");
    // Zero stands before this row although its scan code 11 follows the 10 of 9: the order of the
    // table decides which of two held keys is read. Backspace, added last, wins over every other
    // key.
    row(2, "123456789");
    row(51, ",.");
    keys.push_back({14, NameBackspace});
    return keys;
}

TEST(NameKeyMap, HoldsTheLettersDigitsAndPunctuationInTestOrder) {
    const std::vector<NameKey> expected = ExpectedKeyMap();
    // The rows add up to 42 entries. Another size ends the test here, before the loop could index
    // past the end of expected.
    ASSERT_EQ(expected.size(), size_t{NameKeyCount});
    for (int i = 0; i < NameKeyCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(NameKeyMap[i].scanCode, expected[i].scanCode);
        EXPECT_EQ(NameKeyMap[i].code, expected[i].code);
    }
}

TEST(ApplyNameKey, AppendsUpToElevenAndThenOverwritesTheLast) {
    struct Case {
        const char* label;
        std::string start;
        std::vector<uint8_t> codes;
        std::string result;
    };
    const std::vector<uint8_t> aToL = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'};
    // The twelfth letter replaces the eleventh: after A to K, L takes the place of K. Backspace
    // followed by Z would give the same name if Backspace did nothing, since Z would then
    // overwrite K; the case with Backspace alone tells the two apart.
    const Case cases[] = {
        {"twelve letters", "", aToL, "ABCDEFGHIJL"},
        {"Backspace on empty", "", {NameBackspace}, ""},
        {"Backspace after eleven, then a letter",
         "ABCDEFGHIJK",
         {NameBackspace, 'Z'},
         "ABCDEFGHIJZ"},
        {"Backspace after eleven", "ABCDEFGHIJK", {NameBackspace}, "ABCDEFGHIJ"},
        {"no key changes nothing", "AB", {NoNameKey}, "AB"},
        {"space and punctuation", "", {' ', '-', '/', ',', '.', '0'}, " -/,.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TypedName = c.start;
        for (uint8_t code : c.codes) ApplyNameKey(code);
        EXPECT_EQ(TypedName, c.result);
    }
}

// ---------------------------------------------------------------------------
// On a running machine: held keys through the key test.

class NameKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        MachineOptions o;
        o.frameCostMs = 0;
        std::string error;
        auto host = CreateHeadlessHost(HostOptions{}, error);
        ASSERT_TRUE(host) << error;
        MachineStart(o, std::move(host));
        // KeyState is global, so a key left held by one test must not reach the next.
        for (auto& k : KeyState) k = 0;
    }
    void TearDown() override {
        for (auto& k : KeyState) k = 0;
        MachineStop();
    }
};

TEST_F(NameKeys, TheLastHeldKeyInTableOrderWins) {
    struct Case {
        const char* label;
        std::vector<uint8_t> held;
        uint8_t scan, code;
    };
    // The place in the key table decides, not the order of pressing or the scan code: counted from
    // 0, A is entry 10 and 1 is entry 30, so 1 wins although its scan code is the lower one.
    const Case cases[] = {
        {"nothing held", {}, 0, NoNameKey},
        {"Q with Backspace gives Backspace", {16, 14}, 14, NameBackspace},
        {"1 with A gives 1", {30, 2}, 2, '1'},
        {"0 with 9 gives 9", {11, 10}, 10, '9'},
        {"Space with Period gives Period", {57, 52}, 52, '.'},
        {"X alone", {45}, 45, 'X'},
        {"Shift and Enter add nothing", {42, 28}, 0, NoNameKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (auto& k : KeyState) k = 0;
        for (uint8_t s : c.held) KeyState[s] = 1;
        const NameKey key = ReadNameKey();
        EXPECT_EQ(key.code, c.code);
        if (c.code != NoNameKey) {
            EXPECT_EQ(key.scanCode, c.scan);
        }
    }
}

// ---------------------------------------------------------------------------
// Whole entries, typed by a script on the headless keyboard.

std::string Result;
bool Finished = false;

// The program body handed to RunProgram. The backdrop has to be allocated before ClearBuffer fills
// it, and Finished is raised last, so it is true only when NameEntry has returned and its name is
// copied.
void RunNameEntry() {
    InitGraphics();
    InitText();
    InstallKeyHandler();
    AllocDrawBuffer();
    BackdropBuffer = HeapAllocate(PictureBytes);
    SetGraphicsMode();
    ClearBuffer(BackdropBuffer, 3);
    UseFontFile = false;
    NameEntry();
    Result = TypedName;
    Finished = true;
}

class TypedNames : public ::testing::Test {
  protected:
    void SetUp() override {
        ConsoleMirrorTo(&console_, false);  // the console's copy, kept off the test log
        // mkdtemp writes the chosen name over the X's in place, so this has to be a writable
        // array.
        char pattern[] = "/tmp/zelkaroo-ne-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        Result.clear();
        Finished = false;
    }
    void TearDown() override {
        // The mirror was given a pointer to console_, so it is detached before the fixture is
        // destroyed.
        ConsoleMirrorTo(nullptr, false);
        if (MachineRunning()) MachineStop();
        fs::remove_all(dir_);
    }

    // Runs the name entry with the script's keys; answers the exit code.
    int Type(const std::string& script) {
        const fs::path path = dir_ / "keys.txt";
        // The temporary stream closes at the end of the statement, so the script is written out
        // before the host is created. Each call replaces the script of the one before.
        std::ofstream(path) << "wait 1500\n" << script << "\n";
        MachineOptions o;
        o.frameCostMs = 0;
        o.dataDir = dir_.string();
        HostOptions h;
        h.scriptPath = path.string();
        o.timeoutMs = 60000;
        std::string error;
        auto host = CreateHeadlessHost(h, error);
        EXPECT_TRUE(host) << error;
        if (!host) return -1;
        return RunProgram(o, std::move(host), RunNameEntry);
    }

    std::string console_;
    fs::path dir_;
};

TEST_F(TypedNames, EachPressAddsOneCharacterAndEnterEnds) {
    struct Case {
        const char* label;
        std::string script;
        std::string name;
    };
    // WORMS loses S and M, then X makes it WORX. ReadNameKey reports W for as long as it is down,
    // so the entry has to tell a new press from a key still held.
    const Case cases[] = {
        {"Enter at once", "tap Enter", ""},
        {"twelve letters", "type ABCDEFGHIJKL\ntap Enter", "ABCDEFGHIJL"},
        {"a held key adds once", "press W\nwait 500\nrelease W\ntap Enter", "W"},
        {"Backspace", "type WORMS\ntap Backspace\ntap Backspace\ntype X\ntap Enter", "WORX"},
        {"digits and punctuation", "type 1-2/3, 4.0\ntap Enter", "1-2/3, 4.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The question mark is not in the key table, so the empty name of the first case can only
        // come from RunNameEntry.
        Result.assign(1, '?');  // (not = "?": GCC 12 at -O3 sees a false overlap there)
        Finished = false;
        Type(c.script);
        EXPECT_TRUE(Finished);
        EXPECT_EQ(Result, c.name);
    }
}

TEST_F(TypedNames, AltXLeavesThroughTheFarewell) {
    const char* scripts[] = {
        "type AB\npress Alt\ntap X",
        // Alt+X while the name key X is still held from the pass that read it.
        "press X\nwait 200\npress Alt",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        Finished = false;
        // Neither script presses Enter. Exit code 0 with Finished still false shows that the
        // program ended inside NameEntry, without returning to RunNameEntry.
        EXPECT_EQ(Type(script), 0);
        EXPECT_FALSE(Finished);
    }
}

}  // namespace
