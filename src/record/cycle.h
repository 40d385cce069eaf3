#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "measure/circuits.h"
#include "record/calibration.h"

namespace record {

// Every input read afresh (bit k: step k's input).
constexpr uint16_t kAllInputs = (1U << core::kInputCount) - 1;

// One circuit's readout values in a cycle: the Singles the readout boxes
// compute, and the text colours (measure::kGreen / kYellow / kRed) they get.
struct Load {
    float current = 0;  // A
    float voltage = 0;  // V
    uint32_t currentColour = 0;
    uint32_t voltageColour = 0;
    // A value is missing when an input it is computed from was not read
    // afresh in this cycle (its reply failed): it is no measurement, so it is
    // recorded as an empty field and kept out of statistics and plots.
    bool currentMissing = false;
    bool voltageMissing = false;
};

// What one full scan cycle (all thirteen inputs refreshed) produced. A plain
// value: it crosses from the collect path to history, statistics, recording
// and plots without any of them knowing the window.
struct Cycle {
    std::chrono::system_clock::time_point utc;
    std::chrono::steady_clock::time_point steady;
    // A new run begins at the first START after a RESET (first run: 1).
    uint32_t run = 0;
    // A new stretch begins at every START, so a PAUSE gap lies between two
    // stretches of the same run: nothing is drawn or integrated across it.
    uint32_t stretch = 0;
    // The thirteen input volts in scan-step order (step 0's input first).
    std::array<double, core::kInputCount> inputs{};
    // Bit k set: step k's reply in this cycle was good (a 7-byte reply).
    uint16_t freshInputs = 0;
    // Bit n-1 set: circuit n was chosen at START.
    uint8_t chosen = 0;
    // Index n-1 = circuit n; meaningful where chosen.
    std::array<Load, measure::kCircuitCount> loads{};
    // The calibration and Gain the loads were computed with.
    Calibration calibration;

    bool isChosen(int circuit) const {
        return circuit >= 1 && circuit <= measure::kCircuitCount && ((chosen >> (circuit - 1)) & 1U) != 0;
    }
    const Load& load(int circuit) const { return loads[static_cast<std::size_t>(circuit - 1)]; }
};

}  // namespace record
