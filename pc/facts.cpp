// SPDX-License-Identifier: MIT
// What the machine was told of the program it runs.
#include "pc/machine.h"

namespace {

ProgramFacts& Facts() {
    static ProgramFacts facts;  // may be set during static start-up (the tests)
    return facts;
}

}  // namespace

void SetProgramFacts(ProgramFacts facts) {
    Facts() = std::move(facts);
}

const ProgramFacts& CurrentProgramFacts() {
    return Facts();
}
