// SPDX-License-Identifier: MIT
// The game's own files against the port's outputs, by every kind of path
// that leads to them (tests/e2e/cli_own_files.sh runs the whole command
// line, links and all).
#include "app/outputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(OwnFiles, AnOutputLeadingToAGamesFileIsFoundByAnyPath) {
    const std::string base = (fs::temp_directory_path() / "zelkaroo-own-XXXXXX").string();
    std::string dir = base;
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    fs::create_directories(fs::path(dir) / "data" / "sub");
    fs::create_directories(fs::path(dir) / "other");
    std::ofstream(fs::path(dir) / "data" / "zelkaroo.001") << "table";
    const std::string data = dir + "/data";
    const OwnFiles own{{data}, {"zelkaroo.001", "zelkaroo.002", "zelkaroo.003"}};
    struct Case {
        std::string path;
        bool own;
    };
    const Case cases[] = {
        {data + "/zelkaroo.001", true},
        {data + "/sub/../zelkaroo.001", true},
        {data + "/./ZELKAROO.001", true},
        {data + "/zelkaroo.003", true},  // not there yet: the output would make it
        {data + "/zelkaroo.004", false},
        {data + "/sub/zelkaroo.001", false},
        {dir + "/other/zelkaroo.001", false},
        {data, false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(!OwnFileAt(c.path, own).empty(), c.own);
    }
    // A relative name, from the data folder itself.
    const fs::path was = fs::current_path();
    fs::current_path(data);
    // (The file is named with the host's own separator.)
    EXPECT_EQ(OwnFileAt("zelkaroo.002", OwnFiles{{"."}, own.names}),
              (fs::path(".") / "zelkaroo.002").string());
    EXPECT_EQ(OwnFileAt("zelkaroo.002", own), (fs::path(data) / "zelkaroo.002").string());
    fs::current_path(was);
    fs::remove_all(dir);
}

}  // namespace
