// SPDX-License-Identifier: MIT
// The play record: the CSV line of a game state and the file it goes to.
#include "program/game/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "pc/machine.h"
#include "pc/trace.h"
#include "program/game/frame.h"
#include "program/game/pills.h"
#include "program/game/worm.h"

namespace {

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    return fields;
}

void SetState() {
    WormX = Real48::Store(160.0_ext);
    WormY = Real48::Store(100.0_ext);
    Confusion = Real48{};
    Heading = 1.5f;
    WormLength = 0;
    TargetLength = 20;
    PillX = 30;
    PillY = 159;
    PillKind = 7;
    Crashed = false;
}

TEST(TraceLine, HeaderNamesEveryColumnInOrder) {
    EXPECT_EQ(TraceHeader,
              "game,frame,WormX_hex,WormX,WormY_hex,WormY,Confusion_hex,Confusion,Heading_hex,"
              "Heading,WormLength,TargetLength,PillX,PillY,PillKind,Crashed,Left,Right");
}

TEST(TraceLine, StartStateReadsAsTheGameHoldsIt) {
    SetState();
    EXPECT_EQ(
        FormatTraceLine(1, 0, true, false),
        "1,0,880000000020,160,870000000048,100,000000000000,0,3fc00000,1.5,0,20,30,159,7,0,1,0");
    Crashed = true;
    WormLength = -1;  // signed, as the game keeps it
    TargetLength = 65535;
    EXPECT_EQ(FormatTraceLine(12, 3456, false, true),
              "12,3456,880000000020,160,870000000048,100,000000000000,0,3fc00000,1.5,-1,65535,30,"
              "159,7,1,0,1");
}

// The decimal columns must read back as exactly the stored values, and the
// hex columns must be the bytes in memory order.
TEST(TraceLine, DecimalColumnsReadBackExactly) {
    SetState();
    for (int i = 1; i < 500; ++i) {
        const auto h = static_cast<float>(i) * 0.731f;
        WormX = Real48::Store(160.0_ext + Sin(Extended(h)) * i / 7);
        WormY = Real48::Store(100.0_ext - Cos(Extended(h)) * i / 9);
        Confusion = Real48::Store(0.005_ext * i);
        Heading = -h;
        const std::vector<std::string> f = Fields(FormatTraceLine(1, i, false, false));
        ASSERT_EQ(f.size(), 18u);
        SCOPED_TRACE(f[3]);
        EXPECT_EQ(std::strtod(f[3].c_str(), nullptr), static_cast<double>(WormX.Value()));
        EXPECT_EQ(std::strtod(f[5].c_str(), nullptr), static_cast<double>(WormY.Value()));
        EXPECT_EQ(std::strtod(f[7].c_str(), nullptr), static_cast<double>(Confusion.Value()));
        EXPECT_EQ(std::strtof(f[9].c_str(), nullptr), Heading);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%02x", WormX.bytes[0]);
        EXPECT_EQ(f[2].substr(0, 2), hex);
        std::snprintf(hex, sizeof hex, "%02x", WormX.bytes[5]);
        EXPECT_EQ(f[2].substr(10, 2), hex);
        uint32_t bits = 0;
        std::memcpy(&bits, &Heading, 4);
        EXPECT_EQ(std::strtoul(f[8].c_str(), nullptr, 16), bits);
    }
}

// The file of --trace: the header once, then each game from frame 0 on.
// (The record is opened once per run, so this is the one test that writes
// through the machine's options.)
TEST(TraceFile, HoldsTheHeaderThenOneLinePerFrameOfEachGame) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("zelkaroo-trace-" + std::to_string(::getpid()) + ".csv");
    MachineOptions options;
    options.tracePath = path.string();
    std::string error;
    auto host = CreateHeadlessHost(HostOptions{}, error);
    ASSERT_TRUE(host) << error;
    MachineStart(options, std::move(host));
    SetState();
    TraceGameStart();
    SteerLeftHeld = true;
    TraceFrame();
    SteerLeftHeld = false;
    SteerRightHeld = true;
    TraceFrame();
    TraceGameStart();
    TraceFrame();
    TraceClose();
    MachineStop();

    std::vector<std::string> lines;
    {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }  // closed before it goes: Windows deletes no open file
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], TraceHeader);
    const std::pair<const char*, const char*> expected[] = {
        {"1,0,", ",0,0"}, {"1,1,", ",1,0"}, {"1,2,", ",0,1"}, {"2,0,", ",0,0"}, {"2,1,", ",0,1"}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(lines[i + 1]);
        EXPECT_EQ(lines[i + 1].rfind(expected[i].first, 0), 0u);
        EXPECT_EQ(lines[i + 1].substr(lines[i + 1].size() - 4), expected[i].second);
    }
}

}  // namespace
