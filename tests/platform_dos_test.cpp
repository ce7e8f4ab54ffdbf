// SPDX-License-Identifier: MIT
// DOS files in the data folder and their error numbers, the command line and
// the random seed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/dos/folder.h"
#include "pc/dos/host_folder.h"
#include "support/platform_machine.h"
#include "support/size_limit.h"

namespace fs = std::filesystem;

namespace {

class DosFiles : public PlatformMachine {
  protected:
    void SetUp() override {
        PlatformMachine::SetUp();
        char pattern[] = "/tmp/zelkaroo-dos-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        MachineOptions o;
        o.dataDir = dir_.string();
        Start(o);
    }
    void TearDown() override {
        PlatformMachine::TearDown();
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

TEST_F(DosFiles, OpenAnswersTheDosErrorOfEachKindOfBadName) {
    fs::create_directory(dir_ / "folder");
    Put("plain.dat", "x");
    struct Case {
        const char* name;
        uint16_t error;
    };
    const Case cases[] = {
        {"missing.dat", 2},
        {"", 2},
        {"folder", 5},
        {"../plain.dat", 3},
        {"sub/plain.dat", 3},
        {"C:plain.dat", 3},
        {"..", 3},
        {"a\\plain.dat", 3},
        {"plain.dat", 0},
        {"PLAIN.DAT", 0},  // DOS names know no letter case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DosHandle h = 0;
        EXPECT_EQ(DosOpen(c.name, DosAccess::Read, h), c.error);
        if (c.error == 0) {
            EXPECT_EQ(DosClose(h), 0);
        }
    }
    DosHandle h = 0;
    EXPECT_EQ(DosCreate("folder", h), 5);
    EXPECT_EQ(DosCreate("../escape.dat", h), 3);
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "escape.dat"));
}

TEST_F(DosFiles, ReadWriteSeekSizeAndAShortReadIsNotAnError) {
    DosHandle h = 0;
    ASSERT_EQ(DosCreate("zelkaroo.001", h), 0);
    uint32_t n = 0;
    EXPECT_EQ(DosWrite(h, "abcdefgh", 8, n), 0);
    EXPECT_EQ(n, 8u);
    uint32_t size = 0;
    EXPECT_EQ(DosFileSize(h, size), 0);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(DosSeek(h, 6), 0);
    char buffer[8] = {};
    EXPECT_EQ(DosRead(h, buffer, 8, n), 0);
    EXPECT_EQ(n, 2u);  // the caller decides whether a short count is an error
    EXPECT_EQ(std::string(buffer, 2), "gh");
    EXPECT_EQ(DosCommit(h), 0);
    EXPECT_EQ(DosClose(h), 0);
    EXPECT_EQ(Get("zelkaroo.001"), "abcdefgh");
    // Create empties an existing file.
    ASSERT_EQ(DosCreate("ZELKAROO.001", h), 0);
    EXPECT_EQ(DosClose(h), 0);
    EXPECT_EQ(Get("zelkaroo.001"), "");
    // The file kept its name (on Windows too, where any case finds it).
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"zelkaroo.001"});
}

TEST_F(DosFiles, ClosedAndUnknownHandlesAreInvalid) {
    DosHandle h = 0;
    Put("a", "1");
    ASSERT_EQ(DosOpen("a", DosAccess::Read, h), 0);
    EXPECT_EQ(DosClose(h), 0);
    uint32_t n = 0;
    char c;
    EXPECT_EQ(DosRead(h, &c, 1, n), 6);
    EXPECT_EQ(DosWrite(h, &c, 1, n), 6);
    EXPECT_EQ(DosSeek(h, 0), 6);
    EXPECT_EQ(DosClose(h), 6);
    EXPECT_EQ(DosClose(0), 6);  // standard input is not the program's to close
    EXPECT_EQ(DosClose(999), 6);
}

TEST_F(DosFiles, TooManyOpenFilesIsError4) {
    Put("a", "1");
    DosHandle h = 0;
    int opened = 0;
    while (DosOpen("a", DosAccess::Read, h) == 0) ++opened;
    EXPECT_EQ(opened, 15);
    EXPECT_EQ(DosOpen("a", DosAccess::Read, h), 4);
}

TEST_F(DosFiles, WritingAReadOnlyFileOrFolderIsAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write read-only files";
    Put("locked.dat", "x");
    fs::permissions(dir_ / "locked.dat", fs::perms::owner_read);
    DosHandle h = 0;
    EXPECT_EQ(DosOpen("locked.dat", DosAccess::Write, h), 5);
    EXPECT_EQ(DosCreate("locked.dat", h), 5);
#ifndef _WIN32  // a read-only folder on Windows still takes new files
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(DosCreate("new.dat", h), 5);
#endif
}

TEST_F(DosFiles, ReplaceRenamesOverTheTargetAndDeleteRemoves) {
    Put("zelkaroo.001", "old");
    Put("zelkaroo.tmp", "new");
    EXPECT_EQ(DosReplace("zelkaroo.tmp", "zelkaroo.001"), 0);
    EXPECT_EQ(Get("zelkaroo.001"), "new");
    EXPECT_FALSE(fs::exists(dir_ / "zelkaroo.tmp"));
    EXPECT_EQ(DosReplace("missing", "zelkaroo.001"), 2);
    EXPECT_EQ(DosDelete("zelkaroo.001"), 0);
    EXPECT_EQ(DosDelete("zelkaroo.001"), 2);
    fs::create_directory(dir_ / "folder");
    EXPECT_EQ(DosDelete("folder"), 5);
}

TEST(DosErrors, HostErrorsMapToDosNumbersInOnePlace) {
    struct Case {
        int error;
        DosOperation operation;
        uint16_t dos;
    };
    const Case cases[] = {
        {ENOENT, DosOperation::Open, 2}, {ENOTDIR, DosOperation::Open, 3},
        {EMFILE, DosOperation::Open, 4}, {EACCES, DosOperation::Open, 5},
        {EPERM, DosOperation::Open, 5},  {EISDIR, DosOperation::Open, 5},
        {EROFS, DosOperation::Write, 5}, {EBADF, DosOperation::Read, 6},
        {EIO, DosOperation::Read, 100},  {ENOSPC, DosOperation::Write, 101},
        {EIO, DosOperation::Write, 101}, {EFBIG, DosOperation::Write, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(DosErrorFromErrno(c.error, c.operation), c.dos);
    }
}

// A full disk is a file-size limit, named pipes and symbolic links are
// POSIX's: these tests are POSIX's alone (a pipe is no file in a folder on
// Windows, and a link needs privileges there).
#ifndef _WIN32
TEST_F(DosFiles, AFullDiskIsAWriteError) {
    DosHandle h = 0;
    ASSERT_EQ(DosCreate("full", h), 0);
    uint32_t n = 0;
    {
        SizeLimit limit(2);
        EXPECT_EQ(DosWrite(h, "abc", 3, n), 101);
    }
    EXPECT_EQ(n, 2u);
    DosClose(h);
}

// What is not a regular file in the data folder: a named pipe (which would
// block an open until a writer came), a device, a link to one. The game is
// told it cannot open them, at once, and nothing replaces them.
TEST_F(DosFiles, WhatIsNotAFileCannotBeOpenedOrCreatedOver) {
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir_ / "zero");
    fs::create_symlink("pipe", dir_ / "to-pipe");
    testing::internal::CaptureStderr();
    for (const char* name : {"pipe", "zero", "to-pipe"}) {
        SCOPED_TRACE(name);
        DosHandle h = 0;
        EXPECT_EQ(DosOpen(name, DosAccess::Read, h), 5);
        EXPECT_EQ(DosOpen(name, DosAccess::Write, h), 5);
        EXPECT_EQ(DosOpen(name, DosAccess::ReadWrite, h), 5);
    }
    DosHandle h = 0;
    EXPECT_EQ(DosCreate("pipe", h), 5);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
    EXPECT_NE(said.find("zelkaroo: pipe is not a regular file; the game cannot open it\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << "one line a name: " << said;
}

// A link where the game creates its temporary file is never written
// through: the link goes, a new file takes its place, its target stays.
TEST_F(DosFiles, CreateReplacesALinkInsteadOfWritingThroughIt) {
    Put("victim", "keep");
    fs::create_symlink(dir_ / "victim", dir_ / "zelkaroo.tmp");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling.tmp");
    for (const char* name : {"zelkaroo.tmp", "dangling.tmp"}) {
        SCOPED_TRACE(name);
        DosHandle h = 0;
        ASSERT_EQ(DosCreate(name, h), 0);
        uint32_t n = 0;
        EXPECT_EQ(DosWrite(h, "table", 5, n), 0);
        DosClose(h);
        EXPECT_FALSE(fs::is_symlink(dir_ / name));
        EXPECT_EQ(Get(name), "table");
    }
    EXPECT_EQ(Get("victim"), "keep");
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    // An existing file is emptied, as DOS does.
    Put("old.dat", "old content");
    DosHandle h = 0;
    ASSERT_EQ(DosCreate("old.dat", h), 0);
    DosClose(h);
    EXPECT_EQ(Get("old.dat"), "");
}

// A table kept elsewhere through a link (a shared drive): the save replaces
// the file the link points to, in its own folder, and the link stays.
TEST_F(DosFiles, ReplaceOverALinkReplacesItsTarget) {
    fs::create_directory(dir_ / "shared");
    Put("shared/scores", "old");
    fs::create_symlink("shared/scores", dir_ / "zelkaroo.001");
    Put("zelkaroo.tmp", "new");
    EXPECT_EQ(DosReplace("zelkaroo.tmp", "zelkaroo.001"), 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "zelkaroo.001"));
    EXPECT_EQ(Get("shared/scores"), "new");
    EXPECT_FALSE(fs::exists(dir_ / "zelkaroo.tmp"));
    EXPECT_FALSE(fs::exists(dir_ / "shared/scores.part"));
    // A link to what is not a file is refused; the link and the new file stay.
    fs::remove(dir_ / "zelkaroo.001");
    fs::create_symlink("/dev/null", dir_ / "zelkaroo.001");
    Put("zelkaroo.tmp", "newer");
    EXPECT_EQ(DosReplace("zelkaroo.tmp", "zelkaroo.001"), 5);
    EXPECT_TRUE(fs::is_symlink(dir_ / "zelkaroo.001"));
    EXPECT_EQ(Get("zelkaroo.tmp"), "newer");
}

#endif

TEST_F(DosFiles, AShortReadIsNamedForTheReportOfADiskReadError) {
    Put("zelkaroo.001", std::string(40, 'x'));
    DosHandle h = 0;
    ASSERT_EQ(DosOpen("zelkaroo.001", DosAccess::Read, h), 0);
    char buffer[1500];
    uint32_t got = 0;
    ASSERT_EQ(DosRead(h, buffer, 30, got), 0);
    EXPECT_EQ(LastShortRead().name, "");
    ASSERT_EQ(DosRead(h, buffer, 1500, got), 0);
    EXPECT_EQ(got, 10u);
    const ShortRead read = LastShortRead();
    EXPECT_EQ(read.name, "zelkaroo.001");
    EXPECT_EQ(read.size, 40u);
    EXPECT_EQ(read.asked, 1500u);
    DosClose(h);
}

// ---------------------------------------------------------------------------

TEST_F(PlatformMachine, TheCommandLineIsTheWordsThatAreNotOptions) {
    MachineOptions o;
    o.gameArguments = {"zwirl!", "more"};
    Start(o);
    EXPECT_EQ(DosArgumentCount(), 2);
    EXPECT_EQ(DosArgument(1), "zwirl!");
    EXPECT_EQ(DosArgument(2), "more");
    EXPECT_EQ(DosArgument(3), "");
    EXPECT_EQ(DosArgument(0), "");
}

TEST_F(PlatformMachine, SeedReplacesTheTimeOfDay) {
    MachineOptions o;
    o.seed = 12345;
    Start(o);
    EXPECT_EQ(DosTimeOfDaySeed(), 12345u);
    MachineStop();
    Start();
    uint32_t seed = DosTimeOfDaySeed();
    EXPECT_LT(seed >> 24, 24u);           // hours
    EXPECT_LT((seed >> 16) & 0xFF, 60u);  // minutes
    EXPECT_LE((seed >> 8) & 0xFF, 60u);   // seconds (a leap second is 60)
    EXPECT_LT(seed & 0xFF, 100u);         // hundredths
}

}  // namespace

namespace {

// An installed game keeps its title picture and font in its own data folder;
// a player's folder without them still gets them, for reading only, and
// never anything else from there.
TEST_F(DosFiles, TheShippedPictureAndFontAreFoundWhenTheFolderHasNone) {
    fs::path shipped = dir_ / "shipped";
    fs::create_directory(shipped);
    fs::create_directory(dir_ / "player");
    for (const char* name : {"zelkaroo.002", "zelkaroo.003", "zelkaroo.001"})
        std::ofstream(shipped / name) << "shipped";
    std::ofstream(dir_ / "player" / "zelkaroo.003") << "own";
    std::unique_ptr<DosFolder> folder = OpenHostFolder((dir_ / "player").string(), shipped.string(),
                                                       {"zelkaroo.002", "zelkaroo.003"});
    ASSERT_TRUE(folder);
    MountFolder(std::move(folder));

    auto read = [](const char* name, DosAccess access, std::string& text) -> uint16_t {
        DosHandle handle = 0;
        if (uint16_t error = DosOpen(name, access, handle)) return error;
        char buffer[16] = {};
        uint32_t got = 0;
        DosRead(handle, buffer, sizeof buffer, got);
        DosClose(handle);
        text.assign(buffer, got);
        return 0;
    };
    std::string text;
    EXPECT_EQ(read("zelkaroo.002", DosAccess::Read, text), 0);
    EXPECT_EQ(text, "shipped");
    EXPECT_EQ(read("zelkaroo.003", DosAccess::Read, text), 0);
    EXPECT_EQ(text, "own");
    EXPECT_EQ(read("zelkaroo.001", DosAccess::Read, text), 2);  // high scores are the player's
    EXPECT_EQ(read("zelkaroo.002", DosAccess::ReadWrite, text), 2);
}

#ifdef _WIN32
// The zip and the installer put the title picture and font beside the
// program: the program's own folder, however it was started.
TEST(ShippedFilesFolder, IsTheProgramsOwnFolderOnWindows) {
    const fs::path folder = ShippedFilesFolder();
    EXPECT_TRUE(folder.is_absolute()) << folder;
    EXPECT_TRUE(fs::exists(folder / "zelkaroo_tests.exe")) << folder;
}
#endif

}  // namespace

namespace {

// A folder that only counts what it is asked: DOS answers bad names and
// bad handles itself, the same for every folder.
class CountingFolder final : public DosFolder {
  public:
    int asked = 0;
    uint16_t Open(std::string_view, DosAccess, std::unique_ptr<DosFile>&) override {
        ++asked;
        return FileNotFound;
    }
    uint16_t Create(std::string_view, std::unique_ptr<DosFile>&) override {
        ++asked;
        return FileAccessDenied;
    }
    uint16_t CreateUnique(std::string_view, std::string&, std::unique_ptr<DosFile>&) override {
        ++asked;
        return FileAccessDenied;
    }
    uint16_t Replace(std::string_view, std::string_view) override {
        ++asked;
        return 0;
    }
    uint16_t Delete(std::string_view) override {
        ++asked;
        return 0;
    }
};

TEST(DosFolder, NamesAreCheckedOnceForEveryFolder) {
    auto owned = std::make_unique<CountingFolder>();
    CountingFolder* folder = owned.get();
    MountFolder(std::move(owned));
    DosHandle h = 0;
    struct Case {
        const char* name;
        uint16_t error;
    };
    for (const Case& c : {Case{"", 2}, Case{"a/b", 3}, Case{"..", 3}, Case{"C:x", 3}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DosOpen(c.name, DosAccess::Read, h), c.error);
        EXPECT_EQ(DosCreate(c.name, h), c.error);
        std::string made;
        EXPECT_EQ(DosCreateUnique(c.name, made, h), c.error);
        EXPECT_EQ(DosDelete(c.name), c.error);
        EXPECT_EQ(DosReplace(c.name, "x"), c.error);
        EXPECT_EQ(DosReplace("x", c.name), c.error);
    }
    EXPECT_EQ(folder->asked, 0);
    EXPECT_EQ(DosOpen("x", DosAccess::Read, h), 2);
    EXPECT_EQ(DosCreate("x", h), 5);
    EXPECT_EQ(folder->asked, 2);
    char c = 0;
    uint32_t n = 0;
    EXPECT_EQ(DosRead(5, &c, 1, n), 6) << "nothing was opened";
    MountFolder(nullptr);
    EXPECT_EQ(DosOpen("x", DosAccess::Read, h), 3) << "no folder: the path does not exist";
}

}  // namespace
