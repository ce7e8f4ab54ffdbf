// SPDX-License-Identifier: MIT
// A headless PC set up the way the game has it during play: the graphics
// mode, the three off-screen buffers, the text module, the per-game state at
// its start values. For the tests of the worm, the pills, the frame and the
// playfield.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "host/headless/headless.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "program/game/frame.h"
#include "program/game/game.h"
#include "program/game/pills.h"
#include "program/game/startup.h"
#include "program/game/worm.h"
#include "program/keyboard/keyboard.h"
#include "program/text/text.h"
#include "program/vga/vga.h"

class PlayMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        MachineOptions options;
        options.frameCostMs = 0;
        std::string error;
        auto host = CreateHeadlessHost(HostOptions{}, error);
        ASSERT_TRUE(host) << error;
        MachineStart(options, WrapHost(std::move(host)));
        InitGraphics();
        InitText();
        DrawBuffer = 0;
        AllocDrawBuffer();
        BackdropBuffer = HeapAllocate(PictureBytes);
        WaveBuffer = HeapAllocate(PictureBytes);
        SetGraphicsMode();
        ClearBuffer(DrawBuffer, 0);
        ClearBuffer(BackdropBuffer, 0);
        ClearBuffer(WaveBuffer, 0);
        for (auto& k : KeyState) k = 0;
        WaveMode = false;
        UseFontFile = false;
        WavePhase = 0;
        SetColorRamp(0);
        RandomSeed(12345);
        ResetWorm();
    }
    void TearDown() override { MachineStop(); }
    // A test may put its own recording host around the headless one.
    virtual std::unique_ptr<Host> WrapHost(std::unique_ptr<Host> host) { return host; }

    // The start values of a game.
    static void ResetWorm() {
        WormX = Real48::Store(160.0_ext);
        WormY = Real48::Store(100.0_ext);
        WormLength = 0;
        TargetLength = 20;
        Confusion = Real48{};
        for (auto& p : Trail) p = TrailPoint{160, 100};
        Heading = 0.0f;
        Crashed = false;
        SteerLeftHeld = SteerRightHeld = false;
    }

    static uint8_t* Pixels(BufferSegment buffer) { return BufferBytes(buffer); }
    static uint8_t& At(BufferSegment buffer, int x, int y) {
        return BufferBytes(buffer)[y * 320 + x];
    }

    static std::array<uint8_t, 3> Dac(int index) {
        const uint8_t* d = DacTable() + 3 * index;
        return {d[0], d[1], d[2]};
    }
};
