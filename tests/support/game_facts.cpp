// SPDX-License-Identifier: MIT
// Every test runs the machine as the game does: with the game's files, quit
// chord and start speed.
#include <gtest/gtest.h>

#include "app/zelkaroo.h"

namespace {

class GameFacts : public ::testing::Environment {
  public:
    void SetUp() override { SetProgramFacts(ZelkarooFacts()); }
};

[[maybe_unused]] ::testing::Environment* const Facts =
    ::testing::AddGlobalTestEnvironment(new GameFacts);

}  // namespace
