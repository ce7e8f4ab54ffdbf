// SPDX-License-Identifier: MIT
// The DAC colour table, its saved copy and the fades.
//
// VGA DAC ports:
//   3C8h  write index: the entry the next three data writes go to
//   3C7h  read index: the entry the next three data reads come from
//   3C9h  data: red, green, blue in turn, 6 bits each
// Every access writes its own index first; nothing leans on the DAC's
// automatic advance to the next entry.
#include <cstdint>

#include "pc/pc.h"
#include "program/vga/vga.h"

uint8_t SavedPalette[768];

namespace {

constexpr uint16_t DacReadIndexPort = 0x3C7;
constexpr uint16_t DacWriteIndexPort = 0x3C8;
constexpr uint16_t DacDataPort = 0x3C9;

// One fade step: the saved byte times the step, an unsigned 16-bit product
// (at most 255 * 64), divided by 64 as a signed 16-bit division; only the
// low byte of the quotient reaches the port.
uint8_t Scaled(uint8_t value, uint16_t step) {
    const auto product = static_cast<uint16_t>(value * step);
    const auto quotient = static_cast<int16_t>(static_cast<int16_t>(product) / 64);
    return static_cast<uint8_t>(quotient & 0xFF);
}

void WriteFadeStep(uint16_t step) {
    for (int e = 0; e < 256; ++e) {
        const uint8_t* saved = &SavedPalette[3 * e];
        SetDacEntry(static_cast<uint8_t>(e), Scaled(saved[0], step), Scaled(saved[1], step),
                    Scaled(saved[2], step));
    }
}

}  // namespace

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    PortOut(DacWriteIndexPort, index);
    PortOut(DacDataPort, red);
    PortOut(DacDataPort, green);
    PortOut(DacDataPort, blue);
}

void GetDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
    PortOut(DacReadIndexPort, index);
    red = PortIn(DacDataPort);
    green = PortIn(DacDataPort);
    blue = PortIn(DacDataPort);
}

void SavePalette() {
    for (int e = 0; e < 256; ++e) {
        GetDacEntry(static_cast<uint8_t>(e), SavedPalette[3 * e], SavedPalette[3 * e + 1],
                    SavedPalette[3 * e + 2]);
    }
}

// Snap to black at the start of a retrace, so the change never tears a
// picture half-way down the screen.
void BlackPalette() {
    WaitRetrace();
    for (int e = 0; e < 256; ++e) SetDacEntry(static_cast<uint8_t>(e), 0, 0, 0);
}

// 65 steps, 0/64 up to 64/64: the first is black, the last the saved colours
// exactly. The delay comes before each step, the first included.
void FadeIn(uint8_t delay) {
    for (uint16_t step = 0; step <= 64; ++step) {
        Delay(delay);
        WriteFadeStep(step);
    }
}

// 64 steps, 63/64 down to 0/64: full intensity is never written, so a saved 1
// is already dark in the first step.
void FadeOut(uint8_t delay) {
    for (int step = 63; step >= 0; --step) {
        Delay(delay);
        WriteFadeStep(static_cast<uint16_t>(step));
    }
}
