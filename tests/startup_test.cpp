// SPDX-License-Identifier: MIT
// The start-up report on the console, its memory and file checks, the
// hidden word, and the farewell.
#include "program/game/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "pc/dos/folder.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "program/game/game.h"
#include "program/game/highscores.h"
#include "program/keyboard/keyboard.h"
#include "program/text/text.h"
#include "program/vga/vga.h"

namespace fs = std::filesystem;

namespace {

// The banner is written out in full, so a change in wording, spacing or width shows here before
// the screen tests that search for it.
TEST(Banner, IsTheEightyCharactersOfTheConsoleRow) {
    const std::string expected =
        "  \xFE Zelkaroo v.1.30 C++ port, 2026        \xB3   see the README                 \xFE  ";
    // Checks the literal itself: a hex escape counts as one character, so a miscounted run of
    // spaces fails here and not as a puzzling mismatch below.
    ASSERT_EQ(expected.size(), 80u);
    EXPECT_EQ(Banner(), expected);
    // --version names the game's version as the banner shows it.
    EXPECT_NE(Banner().find(std::string("Zelkaroo ") + ZELKAROO_GAME_VERSION + " "),
              std::string::npos);
}

// ---------------------------------------------------------------------------
// Runs on a headless machine in a fresh data folder. What the program saw
// is kept in these globals, since a program ends through DosExit.

struct Seen {
    std::vector<std::string> rows;    // the text screen, trailing spaces cut
    std::vector<uint8_t> attributes;  // attribute of column 0 of each row
    uint64_t startupNs = 0;           // machine time StartupChecks took
    bool returned = false;            // StartupChecks came back
    // All but skipTitleImage are copied as the program ends; that one is copied only when
    // StartupChecks returns.
    bool waveMode = false, useFontFile = false, skipTitleImage = false;
    uint32_t freeMemory = 0;
    // This and mode start at the values the tests do not want, so a run whose exit procedure never
    // ran cannot pass by default.
    bool keyHandlerInstalled = true;
    VideoMode mode = VideoMode::Graphics;
};
Seen seen;

// Each text cell is two bytes, the character and then its attribute, so a row takes 160 bytes. Row
// 2, column 3 has its character at (2 * 80 + 3) * 2 = 326, and the attribute of the row's first
// cell is at 2 * 160 + 1 = 321.
void ReadScreen() {
    seen.rows.clear();
    seen.attributes.clear();
    const uint8_t* screen = MemoryAt(TextScreenSegment, 0);
    for (int row = 0; row < 25; ++row) {
        std::string line;
        for (int col = 0; col < 80; ++col) line += static_cast<char>(screen[(row * 80 + col) * 2]);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
        // is erased and comes out empty.
        line.erase(line.find_last_not_of(' ') + 1);
        seen.rows.push_back(line);
        seen.attributes.push_back(screen[row * 160 + 1]);
    }
}

// Takes the record at the program's end, the only place that can see a run which stops inside
// StartupChecks. It replaces rows read earlier in the run.
void AtExit() {
    ReadScreen();
    seen.freeMemory = DosFreeMemory();
    seen.keyHandlerInstalled = KeyHandlerInstalled();
    seen.mode = CurrentVideoMode();
    seen.waveMode = WaveMode;
    seen.useFontFile = UseFontFile;
}

// A fresh program: nothing left from an earlier run in this process.
void StartModules() {
    std::memset(HighScoreTable, 0, sizeof(HighScoreTable));
    // The block variables are globals that outlive a machine, so they are zeroed and not freed:
    // what they held belonged to an earlier run's heap.
    FontBlock = 0;
    DrawBuffer = BackdropBuffer = WaveBuffer = 0;
    InitGraphics();
    InitText();
    InstallKeyHandler();
    AddExitProcedure(AtExit);
    WaveMode = false;
    GameSpeed = 2;
}

// Time is the machine's clock, not the host's. When StartupChecks ends the program, the lines
// after it do not run, so returned stays false and startupNs stays 0.
void RunStartupChecks() {
    StartModules();
    const uint64_t start = MachineTimeNs();
    StartupChecks();
    seen.startupNs = MachineTimeNs() - start;
    seen.returned = true;
    seen.skipTitleImage = SkipTitleImage;
}

// Gives each test a data folder of its own and runs programs in it. The folder lasts for the whole
// test, so files made by one Run are there for the next unless the test clears them.
class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        ConsoleMirrorTo(&console_, false);  // the console's copy, kept off the test log
        // A writable array and not a pointer to a literal, because mkdtemp puts the chosen name
        // over the X's in place.
        char pattern[] = "/tmp/zelkaroo-st-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        seen = Seen{};
    }
    // The mirror is detached first because it points into console_, which dies with the fixture. A
    // machine still running is stopped before its data folder is removed.
    void TearDown() override {
        ConsoleMirrorTo(nullptr, false);
        if (MachineRunning()) MachineStop();
        fs::remove_all(dir_);
    }

    // Starts from a blank record, so loops over cases do not see the previous case's results.
    // Returns the program's exit code, or -1 when there is no host. The program must be a
    // captureless function, which is why tests pass values through statics and globals.
    int Run(ProgramEntry program, uint32_t memKiB = 512, std::vector<std::string> args = {}) {
        seen = Seen{};
        MachineOptions o;
        o.frameCostMs = 0;
        o.dataDir = dir_.string();
        o.memKiB = memKiB;
        o.seed = 1;
        o.gameArguments = std::move(args);
        std::string error;
        auto host = CreateHeadlessHost(HostOptions{}, error);
        EXPECT_TRUE(host) << error;
        if (!host) return -1;
        return RunProgram(o, std::move(host), program);
    }

    // Only the name and size matter to the callers, so the content is zeros; a size of 0 makes an
    // empty file.
    void Put(const char* name, size_t bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << std::string(bytes, '\0');
    }

    // The console's lines from the banner on.
    static std::vector<std::string> Report() {
        // Rows are stored without trailing spaces and the banner ends in two, so 78 of its 80
        // characters are what a row can match.
        auto banner = std::find(seen.rows.begin(), seen.rows.end(), Banner().substr(0, 78));
        if (banner == seen.rows.end()) return {};
        // Blank rows below the report are dropped, but blank ones inside it stay: the empty row
        // after the banner is part of what the tests expect.
        std::vector<std::string> lines(banner, seen.rows.end());
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }

    std::string console_;
    fs::path dir_;
};

TEST_F(Startup, ReportsEveryCombinationOfPresentAndMissingFiles) {
    const std::string banner = Banner().substr(0, 78);
    // The three low bits choose the files: present = 5 is binary 101, so scores and font exist and
    // the picture is missing.
    for (int present = 0; present < 8; ++present) {
        const bool scores = present & 1, picture = present & 2, font = present & 4;
        SCOPED_TRACE(std::string("scores ") + (scores ? "yes" : "no") + ", picture " +
                     (picture ? "yes" : "no") + ", font " + (font ? "yes" : "no"));
        // Emptied each round, because a round without scores creates zelkaroo.001 and the next one
        // would find it.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        if (scores) Put("zelkaroo.001", 1500);
        if (picture) Put("zelkaroo.002", 900);
        if (font) Put("zelkaroo.003", 4096);

        Run([] {
            RunStartupChecks();
            ReadScreen();
        });

        ASSERT_TRUE(seen.returned);
        const std::vector<std::string> expected = {
            banner,
            "",
            "Memory...enough",
            scores ? "Top 10 data...found." : "Top 10 data...not found. New created.",
            picture ? "Images...found." : "Images...Image(s) not found. Will be skipped.",
            font ? "Font...found." : "Font...Font not found. Using system font.",
        };
        EXPECT_EQ(Report(), expected);
        // The banner white on blue, the report yellow on black.
        ASSERT_GE(seen.rows.size(), 3u);
        EXPECT_EQ(seen.skipTitleImage, !picture);
        EXPECT_EQ(seen.useFontFile, font);
        // Holds in every round: the file was either put there at this size or created by the
        // checks.
        EXPECT_EQ(fs::file_size(dir_ / "zelkaroo.001"), 1500u);
        const int missing = !scores + !picture + !font;
        // Each missing file costs one second of machine time. With only the font present, missing
        // is 2 and the start must take from 2.0 up to, but not including, 2.1 seconds.
        EXPECT_GE(seen.startupNs, missing * 1000'000'000ull);
        EXPECT_LT(seen.startupNs, missing * 1000'000'000ull + 100'000'000ull);
    }
}

TEST_F(Startup, ColoursTheBannerWhiteOnBlueAndTheReportYellowOnBlack) {
    Run([] {
        RunStartupChecks();
        ReadScreen();
    });
    const auto banner = std::find(seen.rows.begin(), seen.rows.end(), Banner().substr(0, 78));
    ASSERT_NE(banner, seen.rows.end());
    const size_t row = static_cast<size_t>(banner - seen.rows.begin());
    // The high digit is the background and the low one the text: 1F is white on blue, 0E yellow on
    // black. Rows +2 and +5 are the memory and font lines, the first and last of the report.
    EXPECT_EQ(seen.attributes[row], 0x1F);
    EXPECT_EQ(seen.attributes[row + 2], 0x0E);
    EXPECT_EQ(seen.attributes[row + 5], 0x0E);
}

TEST_F(Startup, ANewHighScoreFileIsFifteenHundredZeroBytes) {
    Run(RunStartupChecks);
    std::ifstream in(dir_ / "zelkaroo.001", std::ios::binary);
    const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(bytes, std::vector<char>(1500, 0));
}

TEST_F(Startup, NeedsTwoHundredKiBOfFreeMemory) {
    struct Case {
        const char* label;
        uint32_t memKiB;
        uint32_t takeBefore;  // bytes taken from the heap before the check
        bool passes;
    };
    // The limit is met from both sides: 200 KiB is 204800 bytes and passes, while the same machine
    // with 16 bytes taken has 204784 and fails.
    const Case cases[] = {
        {"199 KiB", 199, 0, false},
        {"200 KiB less a paragraph", 200, 16, false},
        {"exactly 200 KiB", 200, 0, true},
        {"201 KiB", 201, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Static so that the captureless lambda can read it, and assigned on a line of its own
        // because a static's initializer would run only for the first case.
        static uint32_t take;
        take = c.takeBefore;
        const int code = Run(
            [] {
                if (take) DosAllocate(take);
                RunStartupChecks();
                // A code of its own for a run that got past the checks, distinct from the 1 of the
                // early stop.
                DosExit(42);
            },
            c.memKiB);
        EXPECT_EQ(code, c.passes ? 42 : 1);
        EXPECT_EQ(seen.returned, c.passes);
        // The early stop gives the keyboard back before it ends.
        if (!c.passes) {
            EXPECT_FALSE(seen.keyHandlerInstalled);
        }
        const std::vector<std::string> report = Report();
        ASSERT_GE(report.size(), 3u);
        EXPECT_EQ(report[2], c.passes ? "Memory...enough"
                                      : "Memory...not enough. This game needs least 300 KB free "
                                        "conventional memory.");
        if (!c.passes) {
            EXPECT_EQ(report.size(), 3u);  // nothing after the message
        }
    }
}

TEST_F(Startup, TheHiddenWordTurnsOnWaveModeInAnyLetterCase) {
    struct Case {
        std::vector<std::string> args;
        bool wave;
    };
    // The first argument alone counts and must match in full apart from letter case: a missing
    // mark, an extra letter or a trailing space fails, and so does the word in second place.
    const Case cases[] = {
        {{"ZWIRL!"}, true}, {{"zwirl!"}, true},           {{"ZwIrL!"}, true},
        {{"ZWIRL"}, false}, {{"ZWIRL!x"}, false},         {{"ZWIRL! "}, false},
        {{}, false},        {{"other", "ZWIRL!"}, false}, {{"zwirl!", "x"}, true},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += "[" + a + "]";
        SCOPED_TRACE(label);
        Run(
            [] {
                RunStartupChecks();
                seen.waveMode = WaveMode;
            },
            512, c.args);
        EXPECT_EQ(seen.waveMode, c.wave);
    }
}

TEST_F(Startup, FileExistsOnlyForAFileThatOpensForReading) {
    Put("present.dat", 3);
    Put("empty.dat", 0);
    fs::create_directory(dir_ / "folder.dat");
    static bool results[5];
    Run([] {
        results[0] = FileExists("present.dat");
        results[1] = FileExists("empty.dat");
        results[2] = FileExists("missing.dat");
        results[3] = FileExists("folder.dat");
        results[4] = FileExists("");
    });
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_FALSE(results[2]);
    EXPECT_FALSE(results[3]);
    EXPECT_FALSE(results[4]);
    // Asking after a missing file must not create it.
    EXPECT_FALSE(fs::exists(dir_ / "missing.dat"));
}

// A table that is there but cannot be read is the player's scores all the
// same: the start stops with access denied (5) and never creates a new
// table over it. Told apart from a missing one by what the open answers.
class UnreadableTable final : public DosFolder {
  public:
    // Static so that the test can read it after handing the object over to MountFolder; the test
    // resets it first.
    static inline int changes = 0;  // creates, replaces and deletes asked for
    uint16_t Open(std::string_view name, DosAccess, std::unique_ptr<DosFile>&) override {
        return name == "zelkaroo.001" ? FileAccessDenied : FileNotFound;
    }
    uint16_t Create(std::string_view, std::unique_ptr<DosFile>&) override {
        ++changes;
        return FileAccessDenied;
    }
    uint16_t CreateUnique(std::string_view, std::string&, std::unique_ptr<DosFile>&) override {
        ++changes;
        return FileAccessDenied;
    }
    // Reports success, unlike the creates, but is counted all the same, so a table replaced or
    // deleted cannot go unnoticed.
    uint16_t Replace(std::string_view, std::string_view) override { return ++changes, 0; }
    uint16_t Delete(std::string_view) override { return ++changes, 0; }
};

TEST_F(Startup, ATableThatCannotBeReadStopsTheStartAndIsLeftAlone) {
    UnreadableTable::changes = 0;
    const int code = Run([] {
        // Mounted before the checks run, so their opens are answered by this folder.
        MountFolder(std::make_unique<UnreadableTable>());
        RunStartupChecks();
    });
    EXPECT_EQ(code, 5);
    EXPECT_FALSE(seen.returned);
    EXPECT_EQ(UnreadableTable::changes, 0);
    const std::vector<std::string> report = Report();
    ASSERT_EQ(report.size(), 4u);
    // The screen copy ends at the label with no verdict after it; the error text is looked for in
    // the mirrored console.
    EXPECT_EQ(report[3], "Top 10 data...");
    EXPECT_NE(console_.find("Top 10 data...Runtime error 5 at "), std::string::npos) << console_;
}

#ifndef _WIN32  // a file that can be written but not read is POSIX's; Windows has none
TEST_F(Startup, ATableWithoutReadPermissionIsNotWiped) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser reads it all the same (the case above)";
    // Filled with a byte other than zero, so that a newly created table of the same size could not
    // pass for it.
    std::ofstream(dir_ / "zelkaroo.001", std::ios::binary) << std::string(1500, '\x07');
    fs::permissions(dir_ / "zelkaroo.001", fs::perms::owner_write);
    EXPECT_EQ(Run(RunStartupChecks), 5);
    // Reading is allowed again so that the test itself can compare the content.
    fs::permissions(dir_ / "zelkaroo.001", fs::perms::owner_read | fs::perms::owner_write);
    std::ifstream in(dir_ / "zelkaroo.001", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(1500, '\x07'));
}
#endif

// ---------------------------------------------------------------------------
// The farewell.

constexpr const char* PartingMessages[] = {
    "Winners don't use drugs. Or even hex-editors.",
    "Is there life outside Zelkaroo?",
    "Cool way to get confused. And cheap.",
    "Zelkaroo, made in mets\x84",
    "VAHVASTI SUOMALAINEN! KOSKENKORVA!",
    "Ooopps.. that was a wrong key. Type ZELKAROO and press enter!",
    "Just a bored player?",
    "Where do you want to go today? TO ZELKAROO!",
    "Too hard to get score over 2000? Slam your keyboard, and it's even more harder.",
    "Aaahh... Old good Disk Operating System again.. %)",
};

uint32_t freeAtStart = 0;

void RunToFarewell() {
    StartModules();
    // Measured before the buffers and font are taken, as the level Farewell must bring free memory
    // back to.
    freeAtStart = DosFreeMemory();
    WaveMode = true;
    WaveBuffer = HeapAllocate(PictureBytes);
    UseFontFile = LoadFont("zelkaroo.003");
    AllocDrawBuffer();
    BackdropBuffer = HeapAllocate(PictureBytes);
    // Entered so that text mode at the end shows Farewell switched back.
    SetGraphicsMode();
    Farewell();
}

TEST_F(Startup, FarewellReturnsEverythingAndShowsTheBannerWithAPartingLine) {
    Put("zelkaroo.003", 4096);
    {
        EXPECT_EQ(Run(RunToFarewell), 0);
        // Without a loaded font the memory comparison below would say nothing about the font's
        // block.
        ASSERT_TRUE(seen.useFontFile);
        EXPECT_EQ(seen.freeMemory, freeAtStart);
        EXPECT_FALSE(seen.keyHandlerInstalled);
        EXPECT_EQ(seen.mode, VideoMode::Text);
        ASSERT_GE(seen.rows.size(), 2u);
        // Text mode starts at the top left: the banner fills row 0 and wraps.
        EXPECT_EQ(seen.rows[0], Banner().substr(0, 78));
        EXPECT_EQ(seen.attributes[0], 0x1F);
        EXPECT_EQ(seen.attributes[1], 0x07);
        const std::string& line = seen.rows[1];
        // Any of the messages will do, but it must fit one row: the longest is 79 characters.
        EXPECT_TRUE(std::any_of(std::begin(PartingMessages), std::end(PartingMessages),
                                [&](const char* m) { return line == m; }))
            << line;
    }
}

}  // namespace
