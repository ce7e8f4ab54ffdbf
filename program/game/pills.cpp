// SPDX-License-Identifier: MIT
// The pill: its capsule, its two colour ramps, the catch box and what eating
// it does (frame steps 3 and 4, and the placement at game setup).
#include "program/game/pills.h"

#include <array>
#include <cstring>

#include "numeric/real48.h"
#include "pc/pc.h"
#include "program/game/game.h"
#include "program/game/worm.h"

uint16_t PillX = 0, PillY = 0;
uint8_t PillKind = 0;

namespace {

// 0 nothing, 1 upper half, 2 lower half.
constexpr uint8_t PillPattern[10][5] = {
    {0, 1, 1, 1, 0}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1},
    {2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}, {0, 2, 2, 2, 0},
};
constexpr int PillWidth = 5, PillHeight = 10;

// Kept in the order the game stores them: green, red, cyan, magenta.
constexpr PillColour PillColours[4] = {{0, 63, 0}, {63, 0, 0}, {0, 63, 63}, {63, 0, 63}};
// The record of each kind: 0..3 cyan, 4..5 red, 6..7 magenta, 8..9 green.
constexpr uint8_t KindColour[10] = {2, 2, 2, 2, 1, 1, 3, 3, 0, 0};

constexpr uint8_t RampEntry = 128, GreyEntry = 136;

// Catch box, relative to the capsule's top-left cell, inclusive.
constexpr Extended CatchLeft = -2.0_ext, CatchRight = 7.0_ext, CatchTop = -2.0_ext,
                   CatchBottom = 12.0_ext;

constexpr Extended MildConfusion = 0.005_ext, StrongConfusion = 0.025_ext, GreenRelief = 0.01_ext;

void RampComponent(uint8_t component, uint8_t& base, uint8_t& step) {
    base = component / 2;
    step = static_cast<uint8_t>(RoundToInt(Extended(component - base) / 8.0_ext));
}

void EraseEatenPill() {
    for (uint16_t r = 0; r < PillHeight; ++r) {
        const auto at = static_cast<uint16_t>(RowOffset[PillY + r] + PillX);
        CopyBytes(BackdropBuffer, DrawBuffer, at, PillWidth);
    }
}

void ApplyPillEffect() {
    const bool longPill = PillKind == 6 || PillKind == 7;
    TargetLength = static_cast<uint16_t>(TargetLength + 5 * Random(3) + (longPill ? 60 : 30));

    const Extended confusion = Confusion.Value();
    if (PillKind <= 3 || longPill) {
        Confusion = Real48::Store(confusion + MildConfusion);
    } else if (PillKind <= 5) {
        Confusion = Real48::Store(confusion + StrongConfusion);
    } else if (confusion <= GreenRelief) {
        // Confusion never goes negative: a small one is cured outright.
        Confusion = Real48{};
    } else {
        Confusion = Real48::Store(confusion - GreenRelief);
    }
}

}  // namespace

// Each half brightest at its top left: the upper half runs 143 down to 137,
// the lower half 134 down to 129. The capsule's cells do not overlap, so the
// order they are written in does not matter: a row's cells go out as one
// move of its run of cells.
namespace {

struct PillRow {
    int first = 0, count = 0;
    uint8_t colour[PillWidth] = {};
};

constexpr std::array<PillRow, PillHeight> PillRows = [] {
    std::array<PillRow, PillHeight> rows{};
    for (int r = 0; r < PillHeight; ++r) {
        PillRow& row = rows[static_cast<size_t>(r)];
        row.first = -1;
        for (int c = 0; c < PillWidth; ++c) {
            const uint8_t v = PillPattern[r][c];
            if (v == 0) continue;
            if (row.first < 0) row.first = c;
            row.count = c - row.first + 1;
            row.colour[c] = static_cast<uint8_t>(v == 1 ? 143 - c - r / 2 : 135 - c - r / 4);
        }
        if (row.first < 0) row.first = 0;
    }
    return rows;
}();

// Every row's cells form one run, as the moves above need.
constexpr bool PillRowsAreRuns() {
    int cells = 0;
    for (int r = 0; r < PillHeight; ++r) {
        const PillRow& row = PillRows[static_cast<size_t>(r)];
        for (int c = 0; c < PillWidth; ++c) {
            const bool inRun = c >= row.first && c < row.first + row.count;
            if (inRun != (PillPattern[r][c] != 0)) return false;
            cells += inRun ? 1 : 0;
        }
    }
    return cells > 0;
}
static_assert(PillRowsAreRuns());

}  // namespace

void DrawPill(uint16_t x, uint16_t y, BufferSegment buffer) {
    uint8_t* picture = BufferBytes(buffer);
    uint32_t written = 0;
    for (int r = 0; r < PillHeight; ++r) {
        const PillRow& row = PillRows[static_cast<size_t>(r)];
        const auto start = static_cast<uint16_t>(RowOffset[y + r] + x + row.first);
        if (start + row.count <= 0x10000) {
            std::memcpy(picture + start, row.colour + row.first, static_cast<size_t>(row.count));
        } else {
            for (int c = 0; c < row.count; ++c)
                picture[static_cast<uint16_t>(start + c)] = row.colour[row.first + c];
        }
        written += static_cast<uint32_t>(row.count);
    }
    if (buffer == VgaScreen) DisplayWritten(written);
}

void SetPillColours(uint8_t kind) {
    if (kind > 9) return;
    SetPillRamp(PillColours[KindColour[kind]]);
}

// One half of the capsule gets the kind's colour as an 8-step ramp from half
// its intensity, the other a grey ramp; a coin decides which half.
void SetPillRamp(PillColour colour) {
    uint8_t baseR, stepR, baseG, stepG, baseB, stepB;
    RampComponent(colour.red, baseR, stepR);
    RampComponent(colour.green, baseG, stepG);
    RampComponent(colour.blue, baseB, stepB);
    const uint32_t side = Random(2);
    const uint8_t rampEntry = side == 0 ? RampEntry : GreyEntry;
    const uint8_t greyEntry = side == 0 ? GreyEntry : RampEntry;
    for (uint8_t i = 0; i < 8; ++i) {
        const auto grey = static_cast<uint8_t>(4 * i + 31);
        SetDacEntry(static_cast<uint8_t>(rampEntry + i), static_cast<uint8_t>(baseR + i * stepR),
                    static_cast<uint8_t>(baseG + i * stepG),
                    static_cast<uint8_t>(baseB + i * stepB));
        SetDacEntry(static_cast<uint8_t>(greyEntry + i), grey, grey, grey);
    }
}

// Only the left part of the playfield is used (x 30..184, y 30..159), as the
// game always did.
void PlaceNewPill() {
    PillX = static_cast<uint16_t>(30 + Random(155));
    PillY = static_cast<uint16_t>(30 + Random(130));
    PillKind = static_cast<uint8_t>(Random(10));
    SetPillColours(PillKind);
}

void PillPickup() {
    const Extended dx = WormX.Value() - PillX;
    const Extended dy = WormY.Value() - PillY;
    if (dx < CatchLeft || dx > CatchRight || dy < CatchTop || dy > CatchBottom) return;
    EraseEatenPill();
    ApplyPillEffect();
    PlaceNewPill();
}
