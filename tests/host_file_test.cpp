// SPDX-License-Identifier: MIT
// Whole host files: only regular files are read or replaced, a write goes
// through a temporary file beside its target, links keep pointing where
// they pointed, and a failed write leaves the old file as it was.
#include "pc/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/size_limit.h"

namespace fs = std::filesystem;

namespace {

// Checks reading, replacing and the writability test of host files against a real directory under
// /tmp, made afresh for each test and deleted after it. Put lays down the starting files, the call
// under test gets a full path from Path, and Get or a filesystem query then looks at the disk, so
// a result is not judged by the return value alone. The directory's contents are the only state
// the helpers share. Checks that need pipes, links, mode bits or a size limit are compiled out on
// Windows.
class HostFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelkaroo-hostfile-XXXXXX";
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable array and
        // not a literal. dir_ is set only after success, so TearDown never removes a path that was
        // not made here.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // Takes a name inside dir_, while Get takes a full path. The stream is a temporary, so the
    // file is flushed and closed by the end of the statement, before the code under test opens it.
    void Put(const char* name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // A file that cannot be opened gives an empty string, so Get cannot tell a missing file from
    // an empty one.
    std::string Get(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::vector<uint8_t> Bytes(const std::string& text) {
        return {text.begin(), text.end()};
    }

    fs::path dir_;
};

TEST_F(HostFiles, OnlyARegularFileWithinTheLimitIsRead) {
    Put("small", "wait 5\n");
    // One byte over the limit of 100 passed below.
    Put("big", std::string(101, 'x'));
#ifndef _WIN32
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
#endif
    fs::create_directory(dir_ / "folder");
    struct Case {
        std::string path;
        const char* error;  // after "PATH: "; nullptr: read
    };
    // The pipe has no writer, so a plain blocking open would hang the test. /dev/zero never ends
    // and would be refused for its size if it were read, so the expected text shows that the kind
    // of file decides.
    const Case cases[] = {
        {Path("small"), nullptr},
        {Path("big"), "is larger than 100 bytes"},
        {Path("folder"), "is not a regular file"},
#ifdef _WIN32
        {"NUL", "is not a regular file"},
#else
        {Path("pipe"), "is not a regular file"},  // at once, not waiting for a writer
        {"/dev/zero", "is not a regular file"},
#endif
        {Path("missing"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string bytes, error;
        // Success is expected exactly where the case has no error text.
        EXPECT_EQ(ReadHostFile(c.path, 100, bytes, error), c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(error, c.path + ": " + c.error);
        } else {
            EXPECT_EQ(bytes, "wait 5\n");
        }
    }
}

TEST_F(HostFiles, AWriteReplacesTheFileWholeAndKeepsItsPermissions) {
    Put("demo", "old");
    // 0640 differs from the 0644 or 0600 that new files commonly get, so a replacement that lost
    // the old mode would show.
    chmod(Path("demo").c_str(), 0640);
    std::string error;
    ASSERT_TRUE(WriteHostFile(Path("demo"), Bytes("new content"), error)) << error;
    EXPECT_EQ(Get(Path("demo")), "new content");
#ifndef _WIN32  // mode bits are POSIX's
    EXPECT_EQ(fs::status(dir_ / "demo").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    EXPECT_FALSE(fs::exists(dir_ / "demo.part"));
    // An empty write must still create the file. file_size throws if there is none, which Get
    // would not reveal.
    ASSERT_TRUE(WriteHostFile(Path("fresh"), Bytes(""), error)) << error;
    EXPECT_EQ(fs::file_size(dir_ / "fresh"), 0u);
}

// Named pipes and symbolic links as POSIX has them: on Windows a pipe is no
// file in a folder and a link needs privileges, so these are POSIX's alone.
#ifndef _WIN32
TEST_F(HostFiles, WhatIsNotARegularFileIsNeverReplaced) {
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder");
    // The relative target is resolved from the link's own directory, so this reaches the pipe made
    // above.
    fs::create_symlink("pipe", dir_ / "link-to-pipe");
    for (const char* name : {"pipe", "folder", "link-to-pipe"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(WriteHostFile(Path(name), Bytes("x"), error));
        // The message names the path as it was passed: for the link that is the link, not the pipe
        // behind it.
        EXPECT_EQ(error, Path(name) + ": is not a regular file");
        EXPECT_FALSE(CheckHostFileWritable(Path(name), 10, error));
    }
    EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link-to-pipe"));
}

TEST_F(HostFiles, ALinkKeepsPointingAndItsTargetIsReplaced) {
    fs::create_directory(dir_ / "shared");
    Put("shared/scores.png", "old");
    fs::create_symlink("shared/scores.png", dir_ / "relative");
    // A chain of two: this absolute link leads to the relative one, which leads to
    // shared/scores.png. Both links must survive a write through either.
    fs::create_symlink(dir_ / "relative", dir_ / "absolute-to-link");
    // The folder shared exists but new.png does not, so a write through this link has to create
    // the target.
    fs::create_symlink("shared/new.png", dir_ / "dangling");
    const char* names[] = {"relative", "absolute-to-link"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string error;
        // The link's own name is the content, so the second write cannot pass on what the first
        // one left.
        ASSERT_TRUE(WriteHostFile(Path(name), Bytes(name), error)) << error;
        EXPECT_TRUE(fs::is_symlink(dir_ / name));
        EXPECT_EQ(Get(Path("shared/scores.png")), name);
    }
    std::string error;
    ASSERT_TRUE(WriteHostFile(Path("dangling"), Bytes("made"), error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
    EXPECT_EQ(Get(Path("shared/new.png")), "made");
    // Looks beside the final target, in shared, since that is where the temporary file belongs
    // when a link is written through.
    EXPECT_FALSE(fs::exists(dir_ / "shared/scores.png.part"));
}

#endif

TEST_F(HostFiles, APlantedTemporaryIsRemovedNeverWrittenThrough) {
    Put("victim", "keep me");
#ifndef _WIN32
    // Opening demo.part for writing without removing it first would follow this link and overwrite
    // victim.
    fs::create_symlink(dir_ / "victim", dir_ / "demo.part");
#endif
    // Longer than the four bytes written to shot, so reusing it without truncation would leave a
    // tail.
    Put("shot.part", "stale from a crash");
    std::string error;
    ASSERT_TRUE(WriteHostFile(Path("demo"), Bytes("demo"), error)) << error;
    ASSERT_TRUE(WriteHostFile(Path("shot"), Bytes("shot"), error)) << error;
    EXPECT_EQ(Get(Path("victim")), "keep me");
    EXPECT_EQ(Get(Path("demo")), "demo");
    EXPECT_EQ(Get(Path("shot")), "shot");
    EXPECT_FALSE(fs::exists(dir_ / "demo.part"));
    EXPECT_FALSE(fs::exists(dir_ / "shot.part"));
}

#ifndef _WIN32  // the full disk is a file-size limit, which only POSIX has
TEST_F(HostFiles, AFailedWriteLeavesTheOldFileAndNothingElse) {
    Put("demo", "the old demo");
    std::string error;
    {
        SizeLimit limit(1000);
        // 5000 bytes pass the limit of 1000, so the write fails on size; the check below refuses
        // 5000 for the same reason and accepts 500.
        EXPECT_FALSE(WriteHostFile(Path("demo"), std::vector<uint8_t>(5000, 7), error));
        EXPECT_EQ(error, Path("demo") + ": File too large");
        EXPECT_FALSE(CheckHostFileWritable(Path("new"), 5000, error));
        EXPECT_TRUE(CheckHostFileWritable(Path("new"), 500, error)) << error;
    }
    EXPECT_EQ(Get(Path("demo")), "the old demo");
    // One entry means only demo is left: no demo.part from the failed write and no file named new
    // from the two checks.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}
#endif

}  // namespace
