// SPDX-License-Identifier: MIT
// The worm: growth, the trail, the move along the heading, steering and the
// confusion jitter (frame steps 8 to 12).
//
// Every step is formed in extended precision and stored back into the
// variable's own format: Real48 for the position and the confusion, a 32-bit
// float for the heading. Keeping those narrow stores is what keeps the worm's
// path the one the game always took.
#include "program/game/worm.h"

#include <cstring>

#include "pc/pc.h"
#include "program/keyboard/keyboard.h"

Real48 WormX, WormY;
float Heading = 0.0f;
Real48 Confusion;
int16_t WormLength = 0;
uint16_t TargetLength = 0;
TrailPoint Trail[TrailPoints];
bool SteerLeftHeld = false, SteerRightHeld = false;

namespace {

constexpr Extended TurnStep = 0.07_ext;

// The last heading's sine and cosine: a worm that goes straight (no arrow,
// no confusion) keeps its heading for many frames, and the correctly
// rounded pair costs more than the rest of its step.
struct StepMemo {
    bool valid = false;
    uint32_t headingBits = 0;
    SineCosine step;
};
StepMemo LastStep;

SineCosine HeadingStep(float heading) {
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof heading);
    std::memcpy(&bits, &heading, sizeof bits);
    if (!LastStep.valid || LastStep.headingBits != bits) {
        LastStep.step = SinCos(heading);
        LastStep.headingBits = bits;
        LastStep.valid = true;
    }
    return LastStep.step;
}

}  // namespace

void WormLoad() {
    LastStep.valid = false;
}

void AdvanceWorm() {
    // Both sides widened to 32 bits: TargetLength is unsigned, WormLength
    // signed. The trail holds 1500 points and the shift below writes up to
    // Trail[WormLength + 1], so growth stops at MaxWormLength whatever the
    // target says; the worm simply stays that long.
    if (int32_t{WormLength} < int32_t{TargetLength} && WormLength < MaxWormLength) ++WormLength;

    std::memmove(&Trail[1], &Trail[0], sizeof(TrailPoint) * (WormLength + 1));
    Trail[0].x = static_cast<uint16_t>(RoundToInt(WormX.Value()));
    Trail[0].y = static_cast<uint8_t>(RoundToInt(WormY.Value()));

    const SineCosine step = HeadingStep(Heading);
    WormX = Real48::Store(WormX.Value() + step.sine);
    WormY = Real48::Store(WormY.Value() + step.cosine);
}

void SteerWorm() {
    // Heading 0 points down and grows toward +x, so adding turns the worm to
    // its own left. With both arrows held the two turns cancel, each stored
    // as a float on the way.
    SteerLeftHeld = KeyHeld(Scan::Left);
    if (SteerLeftHeld) Heading = StoreSingle(TurnStep + Heading);
    SteerRightHeld = KeyHeld(Scan::Right);
    if (SteerRightHeld) Heading = StoreSingle(Heading - TurnStep);

    // +Confusion, 0 or -Confusion, one third each; drawn even when the
    // confusion is 0 so the sequence of draws never depends on it.
    const Extended r = Random(3);
    const Extended confusion = Confusion.Value();
    Heading = StoreSingle((Heading + confusion) - r * confusion);
}
