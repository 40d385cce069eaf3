#pragma once

#include <array>

#include "core/panel_state.h"
#include "measure/circuits.h"

namespace record {

// The words the readouts are scaled with: per circuit (index n-1) the current
// and voltage factors and offsets, and circuit 3's Gain.
struct Calibration {
    std::array<float, measure::kCircuitCount> currentFactor{};
    std::array<float, measure::kCircuitCount> voltageFactor{};
    std::array<float, measure::kCircuitCount> currentOffset{};
    std::array<float, measure::kCircuitCount> voltageOffset{};
    float gain = 0;

    static Calibration fromPanel(const core::PanelState& s);
    void applyTo(core::PanelState& s) const;

    friend bool operator==(const Calibration& a, const Calibration& b);
    friend bool operator!=(const Calibration& a, const Calibration& b) { return !(a == b); }
};

}  // namespace record
