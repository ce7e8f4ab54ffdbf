// SPDX-License-Identifier: MIT
// A bare emulated PC for the tests of the machine itself: started on virtual
// time with no host (or a headless one), its console mirror caught in a
// string, stopped after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc/bus/clock.h"
#include "pc/bus/interrupts.h"
#include "pc/bus/keys.h"
#include "pc/bus/memory.h"
#include "pc/bus/ports.h"
#include "pc/dos/process.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/video/console.h"
#include "pc/video/video.h"

class PlatformMachine : public ::testing::Test {
  protected:
    void SetUp() override { ConsoleMirrorTo(&mirror_, false); }
    void TearDown() override {
        if (MachineRunning()) MachineStop();
        ConsoleMirrorTo(nullptr, false);
    }

    void Start(const MachineOptions& options = {}) { MachineStart(options, nullptr); }

    // Runs a program to its end on a host-less machine; answers the exit code.
    int Run(ProgramEntry program, const MachineOptions& options = {}) {
        return RunProgram(options, nullptr, program);
    }

    std::string mirror_;
};
