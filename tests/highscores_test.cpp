// SPDX-License-Identifier: MIT
// The high-score table: the place a score earns, the insertion, the file
// "zelkaroo.001" with its faults, and the new-game screen.
#include "program/game/highscores.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/file.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/headless/headless.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "program/game/game.h"
#include "program/game/startup.h"
#include "program/text/text.h"
#include "program/vga/vga.h"
#include "support/size_limit.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the high-score table in three ways: place search and insertion in memory, loading and
// saving as programs on a headless machine, and the new-game screen compared byte by byte with a
// reference picture. All of them share the global HighScoreTable, which keeps its contents from
// one test to the next unless a test clears or fills it. The table is ten ranks of ten speeds with
// 15 bytes an entry: a length byte, twelve name characters and a two-byte score, 1500 bytes in
// all. Tests that index raw bytes find an entry at 15 * (10 * rank + speed).
Bytes TableBytes() {
    Bytes b(1500);
    std::memcpy(b.data(), HighScoreTable, b.size());
    return b;
}

void ClearTable() {
    std::memset(HighScoreTable, 0, sizeof(HighScoreTable));
}

// Fills one speed's column from rank 0 down, at most ten scores; ranks past the end of the list
// keep what they had.
void SetScores(uint8_t speed, std::initializer_list<uint16_t> scores) {
    int r = 0;
    for (uint16_t s : scores) HighScoreTable[r++][speed].score = s;
}

// Copies just the characters given, so bytes of a longer earlier name stay behind the new length.
// The name must fit the twelve characters of an entry.
void SetName(int rank, uint8_t speed, std::string_view name) {
    HighScoreEntry& e = HighScoreTable[rank][speed];
    e.nameLength = static_cast<uint8_t>(name.size());
    std::memcpy(e.name, name.data(), name.size());
}

// A copy: the packed score cannot be bound to a reference.
uint16_t Score(int rank, uint8_t speed) {
    return HighScoreTable[rank][speed].score;
}

std::string Name(int rank, uint8_t speed) {
    const HighScoreEntry& e = HighScoreTable[rank][speed];
    return {reinterpret_cast<const char*>(e.name), e.nameLength};
}

// A file that cannot be opened reads as an empty vector, which then fails the comparison with the
// expected bytes.
Bytes ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const Bytes& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A recognisable table: every byte its index's low bits, lengths kept in 0..12.
Bytes PatternTable() {
    Bytes b(1500);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
    // Every 15th byte is a name length. Kept at 12 or less it passes through HighScoresFromBytes
    // unchanged, so a loaded table can be compared with this pattern byte for byte. Entry 14, for
    // example, starts at byte 210 and gets length 1.
    for (size_t e = 0; e < 100; ++e) b[e * 15] = static_cast<uint8_t>(e % 13);
    return b;
}

// ---------------------------------------------------------------------------
// Place search and insertion work on the table alone.

TEST(HighScorePlace, IsTheBestRankStrictlyBelowTheScore) {
    struct Case {
        const char* label;
        std::initializer_list<uint16_t> scores;
        uint16_t finalScore;
        uint16_t place;
    };
    const Case cases[] = {
        {"all zero, score 1", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
        {"equal scores go below all of them", {50, 40, 40, 30, 0, 0, 0, 0, 0, 0}, 40, 3},
        {"above the best", {50, 40, 40, 30, 0, 0, 0, 0, 0, 0}, 51, 0},
        {"equal to the tenth earns nothing", {90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, 5, NoPlace},
        {"below the tenth earns nothing", {90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, 4, NoPlace},
        {"just above the tenth", {90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, 6, 9},
        {"zero never earns a place", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, NoPlace},
        {"unsigned comparison", {65535, 40000, 32768, 0, 0, 0, 0, 0, 0, 0}, 40001, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ClearTable();
        SetScores(4, c.scores);
        // The neighbouring columns would give other answers: column 3 has no place for any of
        // these scores, and column 5, all zero, would give place 0 to any score above zero. A
        // search in the wrong column therefore shows up. Score 40 against 50, 40, 40, 30 gives 3,
        // the first rank that is strictly lower.
        SetScores(3, {60000, 60000, 60000, 60000, 60000, 60000, 60000, 60000, 60000, 60000});
        SetScores(5, {});
        EXPECT_EQ(FindHighScorePlace(c.finalScore, 4), c.place);
    }
}

TEST(HighScoreInsert, MovesTheRanksBelowDownAndLosesTheTenth) {
    struct Case {
        const char* label;
        uint16_t place;
        std::vector<uint16_t> before, after;
    };
    const Case cases[] = {
        {"place 0", 0, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {99, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"place 3 below two equal scores",
         3,
         {50, 40, 40, 30, 0, 0, 0, 0, 0, 0},
         {50, 40, 40, 99, 30, 0, 0, 0, 0, 0}},
        {"place 9 only replaces the tenth",
         9,
         {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
         {9, 8, 7, 6, 5, 4, 3, 2, 1, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The pattern fills all columns with recognisable bytes and undoes the previous case;
        // column 7 then gets its own scores and the names "A" to "J".
        HighScoresFromBytes(PatternTable());
        for (int r = 0; r < 10; ++r) {
            HighScoreTable[r][7].score = c.before[r];
            SetName(r, 7, std::string(1, static_cast<char>('A' + r)));
        }
        const Bytes before = TableBytes();

        InsertHighScore(c.place, 7, "NEW", 99);

        for (int r = 0; r < 10; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(Score(r, 7), c.after[r]);
            // Ranks above the place keep their letter, and ranks below it take the letter of the
            // rank before. With place 3 the names read A, B, C, NEW, D and so on to I, and J is
            // lost.
            const std::string expected = r < c.place    ? std::string(1, char('A' + r))
                                         : r == c.place ? std::string("NEW")
                                                        : std::string(1, char('A' + r - 1));
            EXPECT_EQ(Name(r, 7), expected);
        }
        // The other nine columns keep every byte.
        const Bytes after = TableBytes();
        // The remainder by 150 drops the rank and the division by 15 leaves the speed. Byte 262
        // gives 112, then 7, so it belongs to the changed column and is passed over.
        for (size_t i = 0; i < after.size(); ++i)
            if ((i % 150) / 15 != 7) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i;
            }
    }
}

TEST(HighScoreInsert, StoresOnlyTheUsedCharactersOfAName) {
    ClearTable();
    // Both names use all twelve characters, so any byte that the insertion leaves or moves can be
    // recognised.
    SetName(0, 2, "LONGERNAME12");
    SetName(1, 2, "ABCDEFGHIJKL");
    HighScoreTable[0][2].score = 10;
    HighScoreTable[1][2].score = 5;

    InsertHighScore(0, 2, "XY", 20);

    // Rank 0 keeps the old name's tail behind the new length, rank 1 took
    // rank 0's whole name over rank 1's old one, and rank 2 took rank 1's.
    EXPECT_EQ(HighScoreTable[0][2].nameLength, 2);
    // Reads all twelve stored bytes directly, because Name would stop at the new length of 2.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(HighScoreTable[0][2].name), 12),
              "XYNGERNAME12");
    EXPECT_EQ(Name(1, 2), "LONGERNAME12");
    EXPECT_EQ(Name(2, 2), "ABCDEFGHIJKL");
    EXPECT_EQ(Score(2, 2), 5);
}

TEST(HighScoreInsert, KeepsAtMostTwelveCharactersOfTheName) {
    ClearTable();
    InsertHighScore(0, 0, "ABCDEFGHIJKLMNOP", 1);
    EXPECT_EQ(Name(0, 0), "ABCDEFGHIJKL");
}

TEST(HighScoresFromBytes, TakesTheFirst1500BytesAndReadsLongNamesAsTwelve) {
    Bytes file = PatternTable();
    file[0] = 13;
    // The lengths changed are those of the first entry, of rank 0 at speed 9 (byte 135) and of the
    // last entry (byte 1485). They include 13, the smallest value that is too long, and 255, the
    // largest a byte holds.
    file[15 * 9] = 255;
    file[150 * 9 + 15 * 9] = 200;
    file.resize(1600, 0xAB);
    ClearTable();

    HighScoresFromBytes(file);

    Bytes expected(file.begin(), file.begin() + 1500);
    expected[0] = expected[15 * 9] = expected[150 * 9 + 15 * 9] = 12;
    EXPECT_EQ(TableBytes(), expected);
}

TEST(HighScoresFromBytes, AShortSpanLeavesTheRestOfTheTable) {
    ClearTable();
    HighScoreTable[9][9].score = 1234;
    // Fifteen bytes are exactly one entry, so the score in the table's last two bytes must
    // survive.
    const Bytes head(15, 3);
    HighScoresFromBytes(head);
    EXPECT_EQ(HighScoreTable[0][0].nameLength, 3);
    EXPECT_EQ(Score(9, 9), 1234);
}

// ---------------------------------------------------------------------------
// The file, on a headless machine whose data folder is a fresh directory.

class HighScoreFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ConsoleMirrorTo(&console_, false);  // the console's copy, kept off the test log
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/zelkaroo-hs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The mirror points into this fixture, so it is switched off before console_ goes away.
        ConsoleMirrorTo(nullptr, false);
        if (MachineRunning()) MachineStop();
        std::error_code ec;
        // A test may have made the folder read-only, and its entries cannot be deleted until the
        // owner may write again. The error codes keep a failed cleanup from throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    MachineOptions Options() const {
        MachineOptions o;
        o.frameCostMs = 0;
        o.dataDir = dir_.string();
        return o;
    }

    // Runs one file operation as a program and answers its exit code
    // (0 when it returned), with the console's report in `console_`.
    int Run(ProgramEntry program) {
        console_.clear();
        std::string error;
        auto host = CreateHeadlessHost(HostOptions{}, error);
        EXPECT_TRUE(host) << error;
        return RunProgram(Options(), std::move(host), program);
    }

    static void Load() { LoadHighScores(); }
    static void Save() { SaveHighScores(); }

    bool Reported(int code) const {
        // The " at " after the number closes it off, so a search for 10 would not match a report
        // of 100.
        return console_.find("Runtime error " + std::to_string(code) + " at ") != std::string::npos;
    }

    fs::path File() const { return dir_ / "zelkaroo.001"; }
    // What the folder holds besides the table (a temporary file left behind).
    std::vector<std::string> Others() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            // (Windows locks the folder through a hidden file of its own.)
            if (name != "zelkaroo.001" && name != ".zelkaroo.lock") names.push_back(name);
        }
        return names;
    }
    static bool Root() { return geteuid() == 0; }

    std::string console_;
    fs::path dir_;
};

TEST_F(HighScoreFile, SaveWritesTheTableByteForByteAndLeavesNoTemporaryFile) {
    // Set inside the run: every start loads the program's variables afresh.
    EXPECT_EQ(Run([] {
                  HighScoresFromBytes(PatternTable());
                  SaveHighScores();
              }),
              0);
    EXPECT_EQ(ReadFile(File()), PatternTable());
    EXPECT_TRUE(Others().empty());
}

// The name the save went through once, zelkaroo.tmp, is the player's: a
// folder of that name no longer stops every save, and a file of that name
// is left as it was.
TEST_F(HighScoreFile, APlayersFilesBesideTheTableAreLeftAlone) {
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder zelkaroo.tmp" : "a file zelkaroo.tmp");
        fs::remove_all(dir_ / "zelkaroo.tmp");
        if (folder)
            fs::create_directory(dir_ / "zelkaroo.tmp");
        else
            WriteFile(dir_ / "zelkaroo.tmp", Bytes(7, 'p'));
        EXPECT_EQ(Run([] {
                      HighScoresFromBytes(PatternTable());
                      SaveHighScores();
                  }),
                  0);
        EXPECT_EQ(ReadFile(File()), PatternTable());
        EXPECT_EQ(Others(), std::vector<std::string>{"zelkaroo.tmp"});
        if (!folder) {
            EXPECT_EQ(ReadFile(dir_ / "zelkaroo.tmp"), Bytes(7, 'p'));
        }
    }
}

TEST_F(HighScoreFile, LoadReadsTheFileIntoTheTable) {
    WriteFile(File(), PatternTable());
    ClearTable();
    EXPECT_EQ(Run(Load), 0);
    EXPECT_EQ(TableBytes(), PatternTable());
}

TEST_F(HighScoreFile, CreateWrites1500ZeroBytes) {
    ClearTable();
    GameSpeed = 2;
    EXPECT_EQ(Run([] { CreateHighScoreFile(); }), 0);
    EXPECT_EQ(ReadFile(File()), Bytes(1500, 0));
}

TEST_F(HighScoreFile, ALongerFileIsAcceptedAndCutByTheNextSave) {
    Bytes file = PatternTable();
    file.resize(2000, 0x5A);
    WriteFile(File(), file);
    ClearTable();
    // Load and save run in one program: the load takes the first 1500 of the 2000 bytes, and the
    // save writes only those, so the 500 bytes of 5Ah are gone.
    EXPECT_EQ(Run([] {
                  LoadHighScores();
                  SaveHighScores();
              }),
              0);
    EXPECT_EQ(ReadFile(File()), PatternTable());
}

TEST_F(HighScoreFile, LoadFailuresStopWithTheirDosErrorNumber) {
    struct Case {
        const char* label;
        void (*make)(const fs::path& file);
        int exitCode;
    };
    const Case cases[] = {
        {"missing file", [](const fs::path&) {}, 2},
        {"shorter than 1500 bytes", [](const fs::path& f) { WriteFile(f, Bytes(1499, 1)); }, 100},
        {"empty file", [](const fs::path& f) { WriteFile(f, {}); }, 100},
        {"a folder of that name", [](const fs::path& f) { fs::create_directory(f); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears away what the previous case made, be it a file or a folder, so that each case
        // starts with the name free.
        fs::remove_all(File());
        c.make(File());
        EXPECT_EQ(Run(Load), c.exitCode);
        EXPECT_TRUE(Reported(c.exitCode)) << console_;
    }
}

// Every failing save keeps the old file as it was and reports the error.
TEST_F(HighScoreFile, AFailedSaveLeavesTheOldFileIntact) {
    struct Case {
        const char* label;
        bool needsNonRoot;
        void (*make)(const fs::path& dir);
        int exitCode;
        bool fullDisk = false;  // the save runs under a file-size limit
    };
    const Case cases[] = {
#ifndef _WIN32  // the full disk is a file-size limit, which only POSIX has
        {"a full disk", false, [](const fs::path&) {}, 101, true},
#endif
#ifndef _WIN32  // a read-only folder on Windows still takes new files
        {"a read-only folder", true,
         [](const fs::path& d) {
             fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
         },
         5},
#endif
        {"a read-only file", true,
         [](const fs::path& d) { fs::permissions(d / "zelkaroo.001", fs::perms::owner_read); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.needsNonRoot && Root()) continue;  // root writes through both
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove(File(), ec);
        WriteFile(File(), PatternTable());
        c.make(dir_);
        ClearTable();

        {
#ifndef _WIN32
            std::optional<SizeLimit> limit;
            if (c.fullDisk) limit.emplace(1000);
#endif
            EXPECT_EQ(Run(Save), c.exitCode);
        }
        EXPECT_TRUE(Reported(c.exitCode)) << console_;

        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write, ec);
        EXPECT_EQ(ReadFile(File()), PatternTable());
        EXPECT_TRUE(Others().empty()) << "the half-written temporary file is gone";
    }
}

TEST_F(HighScoreFile, ASaveOverAFolderOfTheFilesNameIsRefused) {
    fs::create_directory(File());
    EXPECT_EQ(Run(Save), 5);
    EXPECT_TRUE(fs::is_directory(File()));
    EXPECT_TRUE(Others().empty());
}

// Games that share a folder. The score check read the table; until this
// game saves, another may save its own score (here written straight to the
// file, as that game would have left it). The save reads the table again
// and puts this game's entry where it belongs now; alone on its folder it
// writes exactly what inserting into the table it had read gives.
namespace shared {
Bytes before, meanwhile;  // the file at the score check; what another game left (empty: none)
fs::path file;
void ScoreCheckThenSave() {
    GameSpeed = 2;
    LoadHighScores();
    FinalScore = 40;
    HighScorePlace = FindHighScorePlace(FinalScore, GameSpeed);
    if (!meanwhile.empty()) WriteFile(file, meanwhile);
    SaveNewHighScore("DAN");
}
}  // namespace shared

// The pattern's stale name bytes with the scores of speed 2 in order.
Bytes TableWithScores(std::initializer_list<uint16_t> scores) {
    HighScoresFromBytes(PatternTable());
    SetScores(2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    SetScores(2, scores);
    return TableBytes();
}

TEST_F(HighScoreFile, TheSaveKeepsWhatAnotherGameSavedSinceTheScoreCheck) {
    struct Case {
        const char* label;
        Bytes meanwhile;  // empty: no other game
        uint16_t place;   // where DAN's 40 goes at the end (NoPlace: nowhere)
    };
    const Bytes alone = TableWithScores({50, 30});
    HighScoresFromBytes(alone);
    InsertHighScore(1, 2, "CARL", 45);
    const Bytes above = TableBytes();  // 50, 45 CARL, 30
    const Bytes full = TableWithScores({90, 90, 90, 90, 90, 90, 90, 90, 90, 90});
    const Case cases[] = {
        {"alone on the folder", {}, 1},
        {"another game saved a better score", above, 2},
        {"other games filled the column", full, NoPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(File(), alone);
        shared::file = File();
        shared::meanwhile = c.meanwhile;
        EXPECT_EQ(Run(shared::ScoreCheckThenSave), 0) << console_;
        Bytes expected = c.meanwhile.empty() ? alone : c.meanwhile;
        if (c.place != NoPlace) {
            HighScoresFromBytes(expected);
            InsertHighScore(c.place, 2, "DAN", 40);
            expected = TableBytes();
        }
        EXPECT_EQ(ReadFile(File()), expected);
        EXPECT_EQ(HighScorePlace, c.place);
        EXPECT_TRUE(Others().empty());
    }
}

// The start-up makes the table only when no other game has made it since
// the start-up looked (that game may have saved a score in it already).
TEST_F(HighScoreFile, TheStartUpCreatesNoTableOverOneAnotherGameMade) {
    shared::file = File();
    EXPECT_EQ(Run([] {
                  ClearTable();
                  WriteFile(shared::file, PatternTable());
                  CreateHighScoreFile();
              }),
              0);
    EXPECT_EQ(ReadFile(File()), PatternTable());
}

#ifndef _WIN32  // the folder's lock on POSIX: flock on the folder itself
// Another game holds the folder's lock while it saves: this game's save
// waits for it, and then reads what that game wrote.
TEST_F(HighScoreFile, TheSaveWaitsForTheLockOfAnotherGame) {
    const Bytes alone = TableWithScores({50, 30});
    HighScoresFromBytes(alone);
    InsertHighScore(1, 2, "CARL", 45);
    const Bytes other = TableBytes();
    WriteFile(File(), alone);
    const int folder = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    std::thread otherGame([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        WriteFile(File(), other);
        flock(folder, LOCK_UN);
    });
    shared::file = File();
    shared::meanwhile.clear();
    EXPECT_EQ(Run(shared::ScoreCheckThenSave), 0);
    otherGame.join();
    close(folder);
    HighScoresFromBytes(other);
    InsertHighScore(2, 2, "DAN", 40);
    EXPECT_EQ(ReadFile(File()), TableBytes());
}
#endif

// ---------------------------------------------------------------------------
// The new-game screen, drawn on a headless machine.

class NewGameScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        MachineOptions o;
        o.frameCostMs = 0;
        std::string error;
        auto host = CreateHeadlessHost(HostOptions{}, error);
        ASSERT_TRUE(host) << error;
        MachineStart(o, std::move(host));
        InitGraphics();
        InitText();
        DrawBuffer = 0;
        AllocDrawBuffer();
        BackdropBuffer = HeapAllocate(PictureBytes);
        ReferenceBuffer = HeapAllocate(PictureBytes);
        SetGraphicsMode();
        ClearBuffer(BackdropBuffer, 5);
        UseFontFile = false;
        ClearTable();
    }
    void TearDown() override {
        SetTextStyle(Slant, 0);
        BackdropBuffer = 0;
        DrawBuffer = 0;
        MachineStop();
    }

    // The screen as it must look, drawn with the text primitives at the
    // places the table's rows take.
    void DrawReference(const std::vector<std::pair<std::string, std::string>>& rows) {
        CopyBuffer(BackdropBuffer, ReferenceBuffer);
        SetTextPos(1, 2);
        SetColorRamp(0);
        DrawText("NEW GAME? (Y/N) - Press 0-9 to set speed", 2, ReferenceBuffer);
        SetTextPos(5, 183);
        DrawText("Game speed:" + std::to_string(GameSpeed + 1), 2, ReferenceBuffer);
        MakeColorRamp(31, 63);
        for (size_t r = 0; r < rows.size(); ++r) {
            const auto y = static_cast<uint16_t>(40 + 12 * r);
            SetTextPos(30, y);
            DrawText(rows[r].first, 2, ReferenceBuffer);
            // Scores end at x = 280 with 6 pixels a character, so "1234" starts at 256 and "7" at
            // 274.
            SetTextPos(static_cast<uint16_t>(280 - 6 * rows[r].second.size()), y);
            // The slant is on for the score alone; left on, it would also tilt the next row's
            // name.
            SetTextStyle(Slant, 1);
            DrawText(rows[r].second, 2, ReferenceBuffer);
            SetTextStyle(Slant, 0);
        }
    }

    static Bytes Picture(BufferSegment b) {
        return Bytes(BufferBytes(b), BufferBytes(b) + PictureBytes);
    }

    BufferSegment ReferenceBuffer = 0;
};

TEST_F(NewGameScreen, ShowsTheColumnOfTheCurrentSpeedWithSlantedScores) {
    GameSpeed = 9;
    SetName(0, 9, "WORMKING");
    HighScoreTable[0][9].score = 12345;  // five digits show as four
    HighScoreTable[1][9].score = 7;      // one digit from x = 274
    SetName(1, 9, "ABCDEFGHIJKL");
    HighScoreTable[2][9].score = 1000;
    SetName(0, 8, "OTHERSPEED");  // another column: not shown
    HighScoreTable[0][8].score = 999;

    DrawNewGameScreen();

    std::vector<std::pair<std::string, std::string>> rows = {
        {"WORMKING", "1234"}, {"ABCDEFGHIJKL", "7"}, {"", "1000"}};
    while (rows.size() < 10) rows.push_back({"", "0"});
    DrawReference(rows);
    EXPECT_EQ(Picture(VgaScreen), Picture(ReferenceBuffer));
    // The draw buffer must hold the same finished picture as the screen.
    EXPECT_EQ(Picture(DrawBuffer), Picture(ReferenceBuffer));
}

TEST_F(NewGameScreen, AStoredNameLengthAboveTwelveDrawsTwelveCharacters) {
    GameSpeed = 0;
    Bytes file(1500, 'W');
    for (int e = 0; e < 100; ++e) {
        file[e * 15] = 255;
        // The score bytes are set to zero so that the row shows "0"; left as two 'W' characters
        // they would read as 22359.
        file[e * 15 + 13] = 0;
        file[e * 15 + 14] = 0;
    }
    HighScoresFromBytes(file);

    DrawNewGameScreen();

    DrawReference(std::vector<std::pair<std::string, std::string>>(10, {"WWWWWWWWWWWW", "0"}));
    EXPECT_EQ(Picture(VgaScreen), Picture(ReferenceBuffer));
}

}  // namespace
