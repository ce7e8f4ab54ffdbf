// SPDX-License-Identifier: MIT
// The player's folders: where the game's files, its config and the
// screenshots go for every state of the XDG variables (and of Windows' own
// folders), and the data folder made on first start.
#include "app/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32  // Windows' own folders are below
// Pins down how folder paths are derived from a FolderEnvironment, a plain record of variables and
// known folders, so the tables can try any state without touching the real environment. The rules
// shared by the cases are that only absolute paths count, that a missing or relative one falls
// through to the next source, and that an empty string means no folder was found. Unix and Windows
// builds compile different tables, since their sources differ. The FolderFiles tests at the end
// work on a real temporary directory, because creating folders and reading user-dirs.dirs need the
// disk.
TEST(DefaultDataFolder, FollowsXdgDataHomeOrTheHomeFolderAndHeadlessTheCurrentOne) {
    struct Case {
        const char* label;
        FolderEnvironment env;
        bool headless;
        const char* folder;
    };
    // The initialisers fill data, config, pictures and home in that order. A relative home yields
    // an empty result, not a path that would depend on the current folder.
    const Case cases[] = {
        {"XDG_DATA_HOME set", {"/data", "", "", "/home/ann"}, false, "/data/zelkaroo"},
        {"with a trailing slash", {"/data/", "", "", "/home/ann"}, false, "/data/zelkaroo"},
        {"XDG_DATA_HOME unset",
         {"", "", "", "/home/ann"},
         false,
         "/home/ann/.local/share/zelkaroo"},
        {"XDG_DATA_HOME relative: ignored",
         {"data", "", "", "/home/ann"},
         false,
         "/home/ann/.local/share/zelkaroo"},
        {"no home at all", {"", "", "", ""}, false, ""},
        {"relative home only", {"", "", "", "ann"}, false, ""},
        {"no home, but XDG_DATA_HOME", {"/data", "", "", ""}, false, "/data/zelkaroo"},
        {"headless", {"/data", "", "", "/home/ann"}, true, "."},
        {"headless without a home", {"", "", "", ""}, true, "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DefaultDataFolder(c.env, c.headless), c.folder);
    }
}

TEST(DefaultConfigFile, FollowsXdgConfigHomeOrTheHomeFolder) {
    EXPECT_EQ(DefaultConfigFile({"", "/cfg", "", "/home/ann"}), "/cfg/zelkaroo/zelkaroo.conf");
    EXPECT_EQ(DefaultConfigFile({"", "", "", "/home/ann"}),
              "/home/ann/.config/zelkaroo/zelkaroo.conf");
    EXPECT_EQ(DefaultConfigFile({"", "cfg", "", "/home/ann"}),
              "/home/ann/.config/zelkaroo/zelkaroo.conf")
        << "a relative XDG_CONFIG_HOME is ignored";
    EXPECT_EQ(DefaultConfigFile({"", "", "", ""}), "");
}

TEST(PicturesFolder, FromTheVariableOrUserDirsElseTheDataFolder) {
    // The comment line and the desktop entry come first, so the reader must pick its key out of
    // other lines. With home /home/ann, the $HOME/Bilder value becomes /home/ann/Bilder, and the
    // program's own subfolder is appended.
    const std::string userDirs =
        "# written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    struct Case {
        const char* label;
        std::string picturesVariable, userDirs, folder;
    };
    // Sources are tried in order: variable, user-dirs text, data folder. The last is returned as
    // it stands, /data with no subfolder added. A value equal to the home folder counts as no
    // pictures folder, and an unquoted value is not accepted.
    const Case cases[] = {
        {"variable", "/pics", userDirs, "/pics/zelkaroo"},
        {"user-dirs.dirs", "", userDirs, "/home/ann/Bilder/zelkaroo"},
        {"relative variable: user-dirs.dirs", "pics", userDirs, "/home/ann/Bilder/zelkaroo"},
        {"absolute in user-dirs.dirs", "", "XDG_PICTURES_DIR=\"/srv/p\"\n", "/srv/p/zelkaroo"},
        {"disabled: the home folder itself", "", "XDG_PICTURES_DIR=\"$HOME/\"\n", "/data"},
        {"no pictures folder", "", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/data"},
        {"malformed line", "", "XDG_PICTURES_DIR=$HOME/P\n", "/data"},
        {"nothing", "", "", "/data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FolderEnvironment env{"", "", c.picturesVariable, "/home/ann"};
        EXPECT_EQ(PicturesFolder(env, c.userDirs, "/data"), c.folder);
    }
}
#else
// Wine hands the Unix XDG variables on to a Windows program: they must not
// count, or a Windows build would keep its files on a Unix path.
TEST(WindowsFolders, DataConfigAndScreenshotsFromTheKnownFoldersNeverFromXdg) {
    struct Case {
        const char* label;
        FolderEnvironment env;
        const char *data, *config, *pictures;
    };
    // Rows with only four values leave the two Windows folders empty, which is how the XDG-only
    // case proves that nothing falls back to XDG or home. C:roaming names a folder relative to the
    // current one on drive C, so it is refused like any relative path.
    const Case cases[] = {
        {"known folders",
         {"/xdg/data", "/xdg/config", "/xdg/pictures", "C:\\Users\\ann",
          "C:\\Users\\ann\\AppData\\Roaming", "C:\\Users\\ann\\Pictures"},
         "C:\\Users\\ann\\AppData\\Roaming\\Zelkaroo",
         "C:\\Users\\ann\\AppData\\Roaming\\Zelkaroo\\zelkaroo.conf",
         "C:\\Users\\ann\\Pictures\\Zelkaroo"},
        {"with trailing backslashes",
         {"", "", "", "", "D:\\roaming\\", "D:\\pics\\"},
         "D:\\roaming\\Zelkaroo",
         "D:\\roaming\\Zelkaroo\\zelkaroo.conf",
         "D:\\pics\\Zelkaroo"},
        {"only XDG: no data folder, screenshots beside the data",
         {"/xdg/data", "/xdg/config", "/xdg/pictures", "/home/ann"},
         "",
         "",
         "E:\\data"},
        {"a drive without its root: relative",
         {"", "", "", "", "C:roaming", "C:pics"},
         "",
         "",
         "E:\\data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DefaultDataFolder(c.env, false), c.data);
        EXPECT_EQ(DefaultDataFolder(c.env, true), ".");
        EXPECT_EQ(DefaultConfigFile(c.env), c.config);
        // The user-dirs text holds a well-formed absolute entry, so a result of /p would show that
        // Windows had read it.
        EXPECT_EQ(PicturesFolder(c.env, "XDG_PICTURES_DIR=\"/p\"\n", "E:\\data"), c.pictures);
    }
}

TEST(WindowsFolders, TheCurrentOnesComeFromWindows) {
    // (The test program's own folders, support/test_folders.cpp, set aside.)
    const std::optional<FolderEnvironment> tests = OverrideFolderEnvironment(std::nullopt);
    // Set on purpose: without a value here, the later check that xdgDataHome is empty would prove
    // little.
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    const FolderEnvironment env = CurrentFolderEnvironment();
    unsetenv("XDG_DATA_HOME");
    // Restored before the first check, because a failing ASSERT returns from the test at once and
    // would leave the override off for later tests.
    OverrideFolderEnvironment(tests);
    EXPECT_TRUE(env.xdgDataHome.empty());
    ASSERT_TRUE(IsAbsolutePath(env.appData)) << env.appData;
    EXPECT_TRUE(IsAbsolutePath(env.windowsPictures)) << env.windowsPictures;
    EXPECT_TRUE(IsAbsolutePath(env.home)) << env.home;
    EXPECT_TRUE(fs::is_directory(env.appData));
    EXPECT_EQ(DefaultDataFolder(env, false), env.appData + "\\Zelkaroo");
}
#endif

class FolderFiles : public testing::Test {
  protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X characters in place with the name it
        // made.
        char name[] = "/tmp/zelkaroo-folders-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FolderFiles, MakeFoldersMakesTheMissingOnesPrivate) {
    std::string error;
    // Neither share nor its child exists yet, so one call has to create both levels.
    const fs::path data = dir_ / "share" / "zelkaroo";
    ASSERT_TRUE(MakeFolders(data.string(), error)) << error;
    ASSERT_TRUE(fs::is_directory(data));
#ifndef _WIN32  // Windows has no mode bits; a folder there is as private as its parent
    struct stat st;
    ASSERT_EQ(stat(data.string().c_str(), &st), 0);
    // The mask drops the file type bits. Folders made with mode 0777 under the common umask 022
    // would show 0755 here and fail.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
    EXPECT_TRUE(MakeFolders(data.string(), error)) << "an existing folder is fine";
#ifdef _WIN32  // from the root of a drive, either slash
    // fs::absolute supplies the drive that /tmp lacks, and the literal a/b keeps a forward slash
    // among the backslashes.
    const fs::path onDrive = fs::absolute(dir_) / "drive" / "a/b";
    ASSERT_TRUE(MakeFolders(onDrive.string(), error)) << error;
    EXPECT_TRUE(fs::is_directory(dir_ / "drive" / "a" / "b"));
#endif
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // next call meets it in the middle of a path.
    std::ofstream(dir_ / "file") << "x";
    EXPECT_FALSE(MakeFolders((dir_ / "file" / "zelkaroo").string(), error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

#ifndef _WIN32
TEST_F(FolderFiles, UserDirsFileIsReadFromTheConfigFolder) {
    fs::create_directories(dir_ / "config");
    std::ofstream(dir_ / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"/p\"\n";
    // The home given here does not exist, so the text can only have come from the config folder.
    EXPECT_EQ(ReadUserDirsFile({"", (dir_ / "config").string(), "", "/nohome"}),
              "XDG_PICTURES_DIR=\"/p\"\n");
    fs::create_directories(dir_ / ".config");
    std::ofstream(dir_ / ".config" / "user-dirs.dirs") << "home";
    EXPECT_EQ(ReadUserDirsFile({"", "", "", dir_.string()}), "home");
    // A missing file reads as empty text, which PicturesFolder treats as having no entry.
    EXPECT_EQ(ReadUserDirsFile({"", "", "", (dir_ / "none").string()}), "");
}
#endif

}  // namespace
